// util/io/kpath.h
#pragma once
// Joining two path pieces with exactly one separator; '/' and '\' both count.

#include <string>
#include <string_view>

namespace zorv::io {

struct KPath {
  static constexpr char DirSepChar[] = {'/', '\\'};
  static constexpr char kDirectorySeparator = '/';

  static bool IsDirSepChar(char c) { return c == '/' || c == '\\'; }
  static std::string Concat(std::string_view left, std::string_view right);
};

}  // namespace zorv::io
