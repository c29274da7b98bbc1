// game/effects/hero_shield_effect.h
#pragma once
// HeroShieldEffect: clips the texture of a hero's shield bar. Hooked on the bar
// sprite's post-fill callback (from Start until destroyed), it narrows the u of
// the sprite's vertices to the part its draw region keeps, so a shortened bar
// shows a cut-off picture rather than a squeezed one. Main thread only.

#include <cstdint>

#include "platform/engine/behaviour.h"
#include "platform/toolkit/sprites.h"

namespace orlith {

class HeroShieldEffect : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(HeroShieldEffect, engine::ScriptBehaviour)

 public:
  HeroShieldEffect() = default;

  engine::Ref<toolkit::Sprite> proShield;

  void OnShieldPos(toolkit::Widget* widget, toolkit::UIGeometry* geometry, int32_t bufferOffset,
                   int32_t indicesOffset);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  int hook_ = 0;  // the post-fill id on proShield, 0 when none
};

}  // namespace orlith
