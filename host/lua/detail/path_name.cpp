/*
 * Splits, joins and matches "/"-separated names as plain text; the extension queries first cut the
 * path to its last name with FileName, so a "." in a directory part does not count.
 */
#include "host/lua/detail/path_name.h"

#include <vector>

namespace orlith::detail {

std::string FileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Extension(std::string_view path) {
  const std::string name = FileName(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return {};
  return name.substr(dot);
}

bool HasExtension(std::string_view path) { return !Extension(path).empty(); }

std::string NameWithoutExtension(std::string_view path) {
  const std::string name = FileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string PathCombine(std::string_view a, std::string_view b) {
  if (a.empty() || (!b.empty() && b.front() == '/')) return std::string(b);
  if (b.empty()) return std::string(a);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Iterative wildcard match with one back-tracking point per "*": linear in practice.
  size_t n = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last "*" takes one more character and matching resumes behind it;
      // earlier ones need no retry. For "a.b.lua" and "*.lua" the "*" first takes "a", fails at
      // "b" against "l", then grows to "a.b" and the rest matches.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace orlith::detail
