// widgets/effects/sprite_timer.h
#pragma once
// NUISpriteTimer: a cooldown over a toolkit sprite. A dimmed copy of the sprite
// ("sprite_timer") lies over it and runs down on real time: a radial wipe over
// simple and filled sprites, a fade over sliced, tiled and advanced ones. A button
// on the sprite's object is disabled for the time, its disabled look borrowed by
// the overlay so the button itself looks normal underneath; the end restores it.
// NUIWinButton: the window button whose refresh cooldown shows as such a sweep on
// its own sprite. Main thread only.

#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/color.h"
#include "platform/script/lua.h"
#include "platform/toolkit/controls/button.h"
#include "platform/toolkit/sprites.h"
#include "ui/buttons/win_button.h"

namespace orlith {

class NUISpriteTimer final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(NUISpriteTimer, engine::ScriptBehaviour)

 public:
  engine::Ref<toolkit::Sprite> target;
  float time = 1;
  engine::Ref<toolkit::Sprite> timer;
  engine::Ref<toolkit::Button> enabelBtn;
  std::string btnDisabledSprite;
  engine::Color btnDisabledColor{0, 0, 0, 0};
  float beginTime = 0;  // real time, seconds since start-up
  float intValue = 1;   // full fill amount, or full alpha in fade mode

  // Nothing without a sprite or when `passTime` reaches `time`. A new timer
  // counts from now less `passTime` too.
  static void Begin(toolkit::Sprite* sprite, float time, float passTime);
  static void End(engine::Component* component);
  // Restores the button, destroys the overlay and the timer.
  void End();

  // The script class "UISpriteTimer": the static Begin and End.
  static void Register(lua_State* L);

 protected:
  void Start() override;
  void Update() override;

 private:
  void SetUp();
  void RestoreButton();
  bool begun_ = false;  // Begin has set beginTime
  bool ended_ = false;
};

class NUIWinButton final : public WinButton {
  ENGINE_SCRIPT(NUIWinButton, WinButton)

 public:
  // A sweep of `refreshCD` seconds on the object's own sprite, when both are there.
  void OnRefreshCD() override;
};

}  // namespace orlith
