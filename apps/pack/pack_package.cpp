// apps/pack/pack_package.cpp
#include <cstdio>

#include "apps/pack/commands.h"

namespace orlith::pack {

int RunPackage(const PackageOptions&) {
  std::fputs("pack package: not available in this build\n", stderr);
  return 2;
}

int RunList(const std::string&) {
  std::fputs("pack list: not available in this build\n", stderr);
  return 2;
}

}  // namespace orlith::pack
