/*
 * Keeps a particle emitter under a finger, reading the touch input afresh every frame. Start fills
 * in the references that Update needs, and Update moves the transform before it starts the
 * emitter, so that play begins at the new place.
 */
#include "game/effects/press_effect.h"

#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/input/event_camera.h"

namespace orlith {

ENGINE_DEFINE_TYPE(PressEffect, "PressEffect", "Game")

ENGINE_REFLECT(PressEffect) {
  r.Field("cam", &PressEffect::cam);
  r.Field("pressTrans", &PressEffect::pressTrans);
  r.Field("pressPartical", &PressEffect::pressPartical);
}

void PressEffect::Start() {
  if (!pressTrans.Live()) pressTrans = engine::Ref<engine::Transform>(transform());
  // Marks the root, so that the whole hierarchy around the followed transform outlives a scene
  // load.
  engine::DontDestroyOnLoad(pressTrans->root()->gameObject());
  if (!cam.Live()) {
    if (toolkit::EventCamera* eventCamera = toolkit::EventCamera::FindCameraForLayer(gameObject()->layer())) {
      cam = engine::Ref<engine::Camera>(eventCamera->cachedCamera());
    }
  }
}

NUIParticle* PressEffect::Emitter() {
  if (pressPartical.Live()) return pressPartical.Get();
  if (!emitterLogged_) {
    emitterLogged_ = true;
    engine::Log::Warning("PressEffect on " + gameObject()->name() + ": no particle effect to play");
  }
  return nullptr;
}

void PressEffect::Update() {
  // Fetched even without a touch, so a missing emitter is reported before the first one.
  NUIParticle* emitter = Emitter();
  if (engine::Input::touchCount() > 0) {
    if (cam.Live() && pressTrans.Live()) {
      const engine::Vector2 screen = engine::Input::GetTouch(0).position;
      engine::Vector3 viewport = cam->ScreenToViewportPoint(engine::Vector3(screen.x, screen.y, 0));
      viewport.z = 0;
      const engine::Vector3 world = cam->ViewportToWorldPoint(viewport);
      // A touch at world (1.2, -0.4, -10) puts a transform at z 5 to (1.2, -0.4, 5).
      pressTrans->set_position(engine::Vector3(world.x, world.y, pressTrans->position().z));
    } else if (!cameraLogged_) {
      cameraLogged_ = true;
      engine::Log::Warning("PressEffect on " + gameObject()->name() + ": no camera or transform to follow the touch");
    }
    // The check keeps a held touch from calling Play on every frame. Without a camera the emitter
    // still plays, where it stands.
    if (emitter && !emitter->isPlaying()) emitter->Play(true);
  } else if (emitter && emitter->isPlaying()) {
    emitter->Stop(true);
  }
}

void PressEffect::OnDisable() {
  // Update does not run while disabled, so nothing else would stop it. The field is read directly
  // to avoid the warning in Emitter.
  if (pressPartical.Live()) pressPartical->Stop(true);
}

}  // namespace orlith
