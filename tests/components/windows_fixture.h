// tests/components/windows_fixture.h
#pragma once
// The components' host fixture with the scripts' rectangle module packed beside the
// entry script, and a concrete animation adapter for the lookups.

#include <string>
#include <string_view>

#include "tests/components/components_fixture.h"
#include "tests/support/rect_module.h"
#include "ui/anim/animation_adapter.h"

namespace orlith::test {

// Plays nothing: enough for the windows' lookups.
class StillAdapter : public AnimationAdapter {
  ENGINE_SCRIPT(StillAdapter, AnimationAdapter)

 public:
  bool isForward() const override { return true; }
  void Reset() override {}
  void Play() override {}
  void Pause() override {}
  void Stop() override {}
  bool isPlaying() const override { return false; }
  bool isPause() const override { return false; }
};

class WindowsTest : public ComponentsTest {
 protected:
  void StartWithRect(std::string_view entry) {
    tree_.Write("src/Rect.lua", kRectModule);
    Start(entry);
  }
  int Top() { return lua_gettop(L()); }
};

}  // namespace orlith::test
