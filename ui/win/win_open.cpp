/*
 * Passes an open by name to one shared, replaceable hook, or drops it while that is empty.
 */
#include "ui/win/win_open.h"

namespace orlith {

WinOpen::Hook& WinOpen::hook() {
  static Hook h;
  return h;
}

void WinOpen::Open(std::string_view name, const engine::Value& arg) {
  if (hook()) hook()(name, arg);
}

}  // namespace orlith
