#include "apps/devserver/preconditions.h"

namespace orlith::devserver {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// A character of an entity tag between its quotes: visible, not a quote, or obs-text.
bool IsTagChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u == 0x21 || (u >= 0x23 && u <= 0x7E) || u >= 0x80;
}

// Whether the list ("*", or entity tags separated by commas; empty elements allowed)
// names `etag`. Strong: only two strong tags that are the same match; weak: the W/
// of either is set aside.
bool Names(std::string_view list, std::string_view etag, bool strong) {
  const bool etagWeak = etag.starts_with("W/");
  const std::string_view etagOpaque = etagWeak ? etag.substr(2) : etag;
  size_t at = 0;
  while (true) {
    while (at < list.size() && (IsSpace(list[at]) || list[at] == ',')) ++at;
    if (at == list.size()) return false;
    size_t end = at;
    bool weak = false, any = false;
    std::string_view opaque;
    if (list[at] == '*') {
      any = true;
      end = at + 1;
    } else {
      if (list.substr(at).starts_with("W/")) {
        weak = true;
        at += 2;
      }
      if (at == list.size() || list[at] != '"') return false;
      end = at + 1;
      while (end < list.size() && IsTagChar(list[end])) ++end;
      if (end == list.size() || list[end] != '"') return false;
      ++end;
      opaque = list.substr(at, end - at);
    }
    // The element ends at a comma or the end of the list.
    size_t next = end;
    while (next < list.size() && IsSpace(list[next])) ++next;
    if (next < list.size() && list[next] != ',') return false;
    if (any || (opaque == etagOpaque && !(strong && (weak || etagWeak)))) return true;
    at = next;
  }
}

bool Blank(std::string_view s) {
  for (char c : s) {
    if (!IsSpace(c)) return false;
  }
  return true;
}

}  // namespace

Precondition CheckPreconditions(const ConditionalRequest& request) {
  if (!Blank(request.ifMatch) && !Names(request.ifMatch, request.etag, true)) return Precondition::Failed;
  if (!Blank(request.ifNoneMatch) && Names(request.ifNoneMatch, request.etag, false)) {
    return Precondition::NotModified;
  }
  return Precondition::Proceed;
}

}  // namespace orlith::devserver
