// game/effects/hit_words.h
#pragma once
// Short-lived text and pulsing hints.
// HitWordEffect: the floating combat text over a unit. Begin adds an outlined,
// gradient "HitWord" label beside the unit (under the unit's parent); the effect
// pops it in from 1.5 times its scale over 0.3 s, waits until 0.5 s, lets it rise
// 60 and fade over 0.7 s, and destroys it at 1.3 s. Disabling it destroys it.
// PopItemTip: a stackable pop-up tip. Tips form a list in order of creation
// (`_Last` the newest); each rises from -300 with an elastic ease, pushes the
// older ones up so they never overlap, and dismisses itself after `showTime` or
// when its background is clicked, fading over `fadeTime`.
// TipEffect: makes its widget brighten and grow, leaves a fading copy behind,
// drops back, rests 0.3 s and starts over. Main thread only.

#include <cstdint>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/color.h"
#include "platform/engine/routine.h"
#include "platform/engine/transform.h"
#include "platform/script/lua.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class HitWordEffect final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(HitWordEffect, engine::ScriptBehaviour)

 public:
  // None when the unit is not live or has no parent to hold the label (logged).
  static engine::Ref<HitWordEffect> Begin(engine::Transform* unit, const std::string& text, engine::Color bottom,
                                          engine::Color top, int32_t headDepth, int32_t size = 40);

  // The script class "HitWordEffect" with the static "Begin" (five or six
  // arguments). Called by the game's binding step.
  static void Register(lua_State* L);

 protected:
  engine::Routine StartRoutine() override;
  void OnDisable() override;
};

class PopItemTip final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(PopItemTip, engine::ScriptBehaviour)

 public:
  static engine::Ref<PopItemTip> _Last;

  engine::Ref<toolkit::Sprite> mBg;
  engine::Ref<toolkit::Label> mLbl;
  float showTime = 3;
  float fadeTime = 1;
  engine::Ref<PopItemTip> mPrev;
  engine::Ref<PopItemTip> mNext;

  engine::Transform* cacheTranform();
  void OnClick();

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Transform* mTrans = nullptr;
  bool ready_ = false;  // background and label were there at Start
};

class TipEffect final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(TipEffect, engine::ScriptBehaviour)

 public:
  float strength = 8;
  float scale = 0.3f;
  engine::Ref<toolkit::Widget> mWidget;
  int32_t iw = 0;
  int32_t ih = 0;
  float time = 0;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace orlith
