// game/effects/en_effect.h
#pragma once
// EnEffect: the enchant effect, one routine from its first frame to its end. Its
// particle systems (on its object and below, inactive ones too) draw in render
// queue 4000; after 1.5 s the object's ParticleSwirl comes on and tightens over
// 1 s, then 0.5 s later its TranSwirl comes on and the rune lights up over 1 s;
// the particles stop emitting, a second later the rune fades out over 0.5 s and
// the explosion object comes on, and a second after that the effect object is
// destroyed: about 6 s in all. Parts the scene left out are skipped (one warning).
// Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class EnEffect final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(EnEffect, engine::ScriptBehaviour)

 public:
  engine::Ref<toolkit::Widget> rune;
  engine::Ref<engine::GameObject> exp;  // inactive until the end

 protected:
  engine::Routine StartRoutine() override;
};

}  // namespace orlith
