// ui/win/detail/win_class.h
#pragma once
// The class-wide state of Win, shared by its registry and its stacking code.
// Main thread only.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ui/win/win.h"
#include "ui/win/win_root.h"

namespace orlith::detail {

struct WinClass {
  engine::Ref<WinRoot> root;
  engine::Ref<Win::WinLoader> loader;
  engine::Ref<Win> focus;
  // The registry in insertion order: walks see windows in the order they came.
  std::vector<std::pair<std::string, engine::Ref<Win>>> wins;
  std::map<std::string, Win::BanCheck, std::less<>> banMap;
  std::map<std::string, Win::BanCheck, std::less<>> banGroup;
  bool noFloat = true;
  Win::EventSink events;
};

WinClass& TheWinClass();

}  // namespace orlith::detail
