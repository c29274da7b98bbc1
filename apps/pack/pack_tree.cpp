// apps/pack/pack_tree.cpp
#include <cstdio>

#include "apps/pack/commands.h"

namespace orlith::pack {

int AddToAssetTree(const std::string&, const std::string&) {
  std::fputs("pack package --tree: not available in this build\n", stderr);
  return 2;
}

}  // namespace orlith::pack
