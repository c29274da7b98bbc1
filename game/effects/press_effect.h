// game/effects/press_effect.h
#pragma once
// PressEffect: a particle effect that follows the first touch on the screen while
// the screen is touched. Each touched frame moves `pressTrans` under the touch
// (the camera's world point at depth 0, its own world z kept) and plays the
// emitter with its children when it is not playing; an untouched frame stops a
// playing emitter, and so does disabling. Missing scene parts are completed
// before the first frame where they can be (the own transform, the camera that
// draws the object's layer); a part still missing is logged once and its work
// skipped. Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/transform.h"
#include "widgets/effects/particle.h"

namespace orlith {

class PressEffect final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(PressEffect, engine::ScriptBehaviour)

 public:
  engine::Ref<engine::Camera> cam;
  engine::Ref<engine::Transform> pressTrans;
  engine::Ref<NUIParticle> pressPartical;

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  // The emitter, or null after logging its absence once.
  NUIParticle* Emitter();

  bool emitterLogged_ = false;
  bool cameraLogged_ = false;
};

}  // namespace orlith
