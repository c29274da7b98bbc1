/*
 * Splits JSON text into a tree of named raw-text nodes and writes such a tree back. The
 * constructor peels off a quoted name, picks the kind from the first character and, for a
 * container, calls ReadChildren, which looks for commas at its own level and builds a child from
 * each piece. Every child runs the same constructor on its slice, so nested text is scanned again
 * at each level.
 */
#include "util/json/json_object.h"

#include "util/errors.h"
#include "util/string_util.h"

namespace zorv::json {
namespace {

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The position of the first non-white-space character at or after i, or npos.
size_t SkipWhiteSpace(std::string_view s, size_t i) {
  while (i < s.size()) {
    // The width is in bytes, with 0 for no white space, so a multi-byte space is stepped over
    // whole.
    const size_t w = util::WhiteSpaceAt(s, i);
    if (w == 0) return i;
    i += w;
  }
  return std::string_view::npos;
}

}  // namespace

JsonObject::JsonObject(std::string_view text, bool checkName) {
  text = util::TrimWhiteSpace(text);
  // An empty piece, such as the middle of [1,,2], stays UnKnown with an empty name and value.
  if (text.empty()) {
    mName.emplace();
    mValue.emplace();
    return;
  }
  if (checkName && IsQuote(text[0])) {
    const size_t close = text.find(text[0], 1);
    if (close != std::string_view::npos) {
      const size_t colon = SkipWhiteSpace(text, close + 1);
      if (colon != std::string_view::npos && text[colon] == ':') {
        mName.emplace(text.substr(1, close - 1));
        const size_t rest = SkipWhiteSpace(text, colon + 1);
        if (rest != std::string_view::npos) text = text.substr(rest);
      }
    }
  }
  const char first = text[0];
  if (first == '{' || first == '[') {
    mType = first == '{' ? Type::Object : Type::Array;
    hasList_ = true;
    mList.reserve(4);
    ReadChildren(text);
  } else if (IsQuote(first)) {
    mType = Type::String;
    std::string_view inner = text.substr(1);
    // The size test stops a lone quote from counting as both ends, which would shrink an empty
    // view.
    if (text.size() >= 2 && IsQuote(text.back())) inner.remove_suffix(1);
    std::string v;
    v.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
      if (inner[i] == '\\' && i + 1 < inner.size() && inner[i + 1] == '"') {
        v += '"';
        ++i;
      } else {
        v += inner[i];
      }
    }
    mValue = std::move(v);
  } else {
    mType = Type::Value;
    mValue.emplace(text);
  }
}

void JsonObject::ReadChildren(std::string_view text) {
  const size_t n = text.size();
  if (n < 2) return;
  const bool childNames = mType == Type::Object;
  int depth = 0;
  char quote = 0;
  bool empty = true;
  size_t mark = 0;
  // A member lies between mark (the opening bracket or the last comma) and i: in [1,22] the comma
  // at 2 yields 1 and the bracket at 5 yields 22.
  auto emit = [&](size_t i) { mList.emplace_back(text.substr(mark + 1, i - mark - 1), childNames); };
  for (size_t i = 1; i < n; ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '[' || c == '{') {
      // A child is built only after its whole nesting has been counted, so the limit also bounds
      // the constructor's recursion.
      if (++depth > kMaxDepth) {
        throw util::StackOverflowError("jsonobject just allow " + std::to_string(kMaxDepth) + " depth!");
      }
    }
    if (depth != 0) {
      empty = false;
      if (c == ']' || c == '}') --depth;
      continue;
    }
    if (c == ']' || c == '}') {
      if (!empty) emit(i);
      return;  // the container is closed; what follows is ignored
    }
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
        empty = false;
      }
    } else if (IsQuote(c)) {
      quote = c;
      empty = false;
    } else if (c == ',') {
      emit(i);
      // After a comma the container counts as non-empty, so [1,] gets a second, empty child while
      // [ ] gets none.
      empty = false;
      mark = i;
    } else if (empty && util::WhiteSpaceAt(text, i) == 0) {
      empty = false;
    }
  }
}

// The pointer leads into mList, so it lives no longer than this node.
const JsonObject* JsonObject::GetChild(int32_t index) const {
  if (!hasList_ || index < 0 || index >= childCount()) return nullptr;
  return &mList[static_cast<size_t>(index)];
}

void JsonObject::ToString(std::string& builder, bool name) const {
  if (name && mName && !mName->empty()) {
    builder += '"';
    builder += *mName;
    builder += "\":";
  }
  if (hasList_) {
    builder += mType == Type::Array ? '[' : '{';
    for (const JsonObject& child : mList) {
      child.ToString(builder, true);
      builder += ',';
    }
    if (!mList.empty()) builder.pop_back();
    builder += mType == Type::Array ? ']' : '}';
  } else if (mType == Type::String) {
    builder += '"';
    for (char c : *mValue) {
      // Reverses the constructor's unescaping, which touches only this pair.
      if (c == '"') builder += '\\';
      builder += c;
    }
    builder += '"';
  } else if (mValue) {
    builder += *mValue;
  }
}

std::string JsonObject::ToString() const {
  std::string builder;
  builder.reserve(64);
  ToString(builder, true);
  return builder;
}

}  // namespace zorv::json
