#include "util/io/kpath.h"

namespace zorv::io {

std::string KPath::Concat(std::string_view left, std::string_view right) {
  if (left.empty()) return std::string(right);
  if (right.empty()) return std::string(left);
  const bool leftSep = IsDirSepChar(left.back());
  const bool rightSep = IsDirSepChar(right.front());
  std::string out(left);
  if (leftSep && rightSep) {
    out.append(right.substr(1));
  } else if (leftSep || rightSep) {
    out.append(right);
  } else {
    out += kDirectorySeparator;
    out.append(right);
  }
  return out;
}

}  // namespace zorv::io
