/*
 * Turns the parsed options into one PackScriptFolder call, reading the signing key into memory
 * first, and reports the outcome as text and an exit code. An unreadable key ends the run before
 * that call, and without a key path signKeyPem stays empty.
 */
#include <cstdio>
#include <string>

#include "apps/pack/commands.h"
#include "host/script_pack.h"
#include "platform/script/loader.h"

namespace orlith::pack {

int RunScripts(const ScriptsOptions& options) {
  PackScriptsOptions pack{options.src, options.data, options.builtin, {}};
  if (!options.signKey.empty()) {
    std::optional<std::string> pem = script::ReadWholeFile(options.signKey);
    if (!pem) {
      std::fprintf(stderr, "pack scripts: cannot read the signing key %s\n", options.signKey.c_str());
      return 1;
    }
    pack.signKeyPem = std::move(*pem);
  }
  PackScriptsResult result = PackScriptFolder(pack);
  // An empty error string is the sign of success; the script count is printed only then.
  if (!result.error.empty()) {
    std::fprintf(stderr, "pack scripts: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("packed %zu scripts into %s/crc%s%s\n", result.scripts.size(), options.data.c_str(),
              options.builtin.empty() ? "" : " and ", options.builtin.empty() ? "" : (options.builtin + "/Lua").c_str());
  if (!options.signKey.empty()) std::printf("signed manifest: %s/crc/scripts.manifest\n", options.data.c_str());
  return 0;
}

}  // namespace orlith::pack
