// host/lua/detail/path_name.h
#pragma once
// Path names as "File" sees them: "/" is the only separator, and the extension is
// the part of the last name from its last "." on, when that "." is not the name's
// last character (".bashrc" has the extension ".bashrc", "a.tar.gz" ".gz", "file."
// and "d.x/f" none). Also the join of "File.PathCombine" and "File.DirFiles" and the
// file-name pattern of "DirFiles" ("*" any run, "?" one character). Pure text.

#include <string>
#include <string_view>

namespace orlith::detail {

std::string FileName(std::string_view path);
std::string Extension(std::string_view path);
bool HasExtension(std::string_view path);
std::string NameWithoutExtension(std::string_view path);
// b when it is absolute or a is empty; else a and b with one "/" between.
std::string PathCombine(std::string_view a, std::string_view b);
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace orlith::detail
