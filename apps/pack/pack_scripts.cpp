// apps/pack/pack_scripts.cpp
#include <cstdio>

#include "apps/pack/commands.h"

namespace orlith::pack {

int RunScripts(const ScriptsOptions&) {
  std::fputs("pack scripts: not available in this build\n", stderr);
  return 2;
}

}  // namespace orlith::pack
