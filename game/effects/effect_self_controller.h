// game/effects/effect_self_controller.h
#pragma once
// EffectSelfController: ends an effect by itself. Some time after its object is
// enabled it plays the object's closing tween (the first toolkit tweener: an
// alpha tween fades to 0, a scale tween shrinks to nothing, from what they show
// then), waits the tween's duration and destroys or deactivates the object.
// Enabling again starts the countdown anew; the old one never fires. The waits
// use scaled time. Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/engine/routine.h"

namespace orlith {

class EffectSelfController final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(EffectSelfController, engine::ScriptBehaviour)

 public:
  float delayDestroyTime = 0;  // above 0: destroy the object this long after enabling
  float delayHideTime = 0;     // above 0: deactivate it this long after enabling

  engine::RoutineHandle IEdestroy;
  engine::RoutineHandle IEhide;

 protected:
  void OnEnable() override;

 private:
  // Waits `delay`, plays the closing tween, waits its duration, then destroys the
  // object or deactivates it.
  engine::Routine Close(float delay, bool destroy);
};

}  // namespace orlith
