// ui/win/win_open.h
#pragma once
// Opening a window by name, for the parts of the window framework that stand below
// its window manager. The manager fills the hook when it starts; while it is empty an
// open by name does nothing. Main thread only.

#include <functional>
#include <string_view>

#include "platform/engine/value.h"

namespace orlith {

struct WinOpen {
  using Hook = std::function<void(std::string_view name, const engine::Value& arg)>;
  static Hook& hook();
  static void Open(std::string_view name, const engine::Value& arg);
};

}  // namespace orlith
