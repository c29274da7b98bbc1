#include "apps/devserver/byte_ranges.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace orlith::devserver {

namespace {

constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

struct Spec {
  uint64_t first = kNone;  // kNone: a suffix range
  uint64_t last = kNone;   // kNone: to the end (or the suffix length is in `suffix`)
  uint64_t suffix = 0;
};

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Decimal digits; a value past 64 bits stays at the largest one, which no file reaches.
std::optional<uint64_t> Number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    v = v > (kNone - digit) / 10 ? kNone - 1 : v * 10 + digit;
  }
  return v;
}

// "bytes=a-b, -n, c-": the range specs, or none when the header is not that.
std::optional<std::vector<Spec>> Parse(std::string_view header) {
  size_t eq = header.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view unit = Trim(header.substr(0, eq));
  constexpr std::string_view kBytes = "bytes";
  if (unit.size() != kBytes.size() ||
      !std::equal(unit.begin(), unit.end(), kBytes.begin(), [](char a, char b) { return (a | 0x20) == b; })) {
    return std::nullopt;
  }
  std::vector<Spec> specs;
  std::string_view rest = header.substr(eq + 1);
  while (true) {
    size_t comma = rest.find(',');
    std::string_view item = Trim(rest.substr(0, comma));
    if (!item.empty()) {  // empty list elements are allowed and ignored
      size_t dash = item.find('-');
      if (dash == std::string_view::npos) return std::nullopt;
      std::string_view a = item.substr(0, dash), b = item.substr(dash + 1);
      Spec spec;
      if (a.empty()) {
        auto n = Number(b);
        if (!n) return std::nullopt;
        spec.suffix = *n;
      } else {
        auto first = Number(a);
        if (!first) return std::nullopt;
        spec.first = *first;
        if (!b.empty()) {
          auto last = Number(b);
          if (!last || *last < *first) return std::nullopt;
          spec.last = *last;
        }
      }
      specs.push_back(spec);
    }
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  if (specs.empty()) return std::nullopt;
  return specs;
}

// If-Range holds: its entity tag is the file's, compared strongly, or its date is
// exactly the file's Last-Modified.
bool IfRangeHolds(std::string_view ifRange, std::string_view etag, std::string_view lastModified) {
  ifRange = Trim(ifRange);
  if (ifRange.starts_with("W/")) return false;
  if (ifRange.starts_with('"')) return !etag.starts_with("W/") && ifRange == etag;
  return ifRange == lastModified;
}

}  // namespace

RangePlan PlanRanges(const RangeRequest& request, uint64_t size) {
  using Kind = RangePlan::Kind;
  if (Trim(request.range).empty()) return {};
  if (!Trim(request.ifRange).empty() && !IfRangeHolds(request.ifRange, request.etag, request.lastModified)) return {};
  auto specs = Parse(request.range);
  if (!specs || size == 0) return {};

  RangePlan plan{Kind::Parts, {}};
  for (const Spec& spec : *specs) {
    if (spec.first == kNone) {
      if (spec.suffix == 0) continue;
      plan.parts.push_back({size - std::min(spec.suffix, size), size - 1});
    } else if (spec.first < size) {
      plan.parts.push_back({spec.first, std::min(spec.last, size - 1)});
    }
  }
  if (plan.parts.empty()) return {Kind::Unsatisfiable, {}};
  if (plan.parts.size() == 1) return plan;

  // Parts that do not overlap lie side by side within the file, so together they
  // never hold more than it: checking the overlap bounds the answer too.
  std::vector<ByteSpan> sorted = plan.parts;
  std::sort(sorted.begin(), sorted.end(), [](const ByteSpan& a, const ByteSpan& b) { return a.first < b.first; });
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i].first <= sorted[i - 1].last) return {};
  }
  return plan;
}

}  // namespace orlith::devserver
