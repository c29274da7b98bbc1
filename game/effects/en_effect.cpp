/*
 * Plays the whole effect as one coroutine, so the order of the waits is the timeline. The particle
 * systems are collected once at the start and used twice, for the render queue and much later for
 * the stop, which is why each reference is tested again there. A missing part costs only its own
 * step: the waits still run, so the remaining steps keep their times.
 */
#include "game/effects/en_effect.h"

#include <string>
#include <vector>

#include "core/engine_extend.h"
#include "game/effects/swirl.h"
#include "platform/engine/log.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/reflection.h"
#include "platform/engine/renderer.h"
#include "platform/engine/time.h"
#include "platform/toolkit/tweeners/tween_kinds.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(EnEffect, "EnEffect", "Game")

ENGINE_REFLECT(EnEffect) {
  r.Field("rune", &EnEffect::rune);
  r.Field("exp", &EnEffect::exp);
}

engine::Routine EnEffect::StartRoutine() {
  const std::vector<Ref<engine::ParticleSystem>> systems =
      EngineExtend::GetComponentsInAllChild<engine::ParticleSystem>(gameObject(), true);
  for (const Ref<engine::ParticleSystem>& system : systems) {
    Ref<engine::Renderer> renderer = system ? system->GetComponent<engine::Renderer>() : Ref<engine::Renderer>();
    if (!renderer) continue;
    if (Ref<engine::Material> own = renderer->material()) own->set_renderQueue(4000);
  }
  const Ref<ParticleSwirl> swirl = GetComponent<ParticleSwirl>();
  const Ref<TranSwirl> tranSwirl = GetComponent<TranSwirl>();
  std::string missing;
  for (const auto& [present, name] : {std::pair{static_cast<bool>(swirl), "ParticleSwirl"},
                                      std::pair{static_cast<bool>(tranSwirl), "TranSwirl"},
                                      std::pair{static_cast<bool>(rune), "rune"}, std::pair{static_cast<bool>(exp), "exp"}}) {
    // Joins the names into one text: with only the last two absent it reads "rune, exp".
    if (!present) missing += (missing.empty() ? "" : ", ") + std::string(name);
  }
  if (!missing.empty()) {
    engine::Log::Warning("EnEffect on " + gameObject()->name() + ": no " + missing + "; those steps are skipped");
  }
  co_await engine::WaitForSeconds(1.5f);

  if (swirl) swirl->set_enabled(true);
  float t = 0;
  co_await engine::NextFrame{};
  for (;;) {
    // The values are set before the test on t, so the frame that reaches 1 or passes it still
    // counts. If t ends at 1.02, range stays at 1.224, angularSpeed at 1.01 and suckSpeed at 2.02.
    t += engine::Time::deltaTime();
    if (swirl) {
      swirl->range = 1.2f * t;
      swirl->angularSpeed = 0.5f * t + 0.5f;
      swirl->suckSpeed = t + 1;
    }
    if (!(t < 1)) break;
    co_await engine::NextFrame{};
  }
  co_await engine::WaitForSeconds(0.5f);

  if (tranSwirl) tranSwirl->set_enabled(true);
  if (rune) {
    // Starts from the rune's present colour, so the tween changes its alpha and leaves the hue
    // alone.
    engine::Color lit = rune->color();
    lit.a = 1;
    toolkit::TweenColor::Begin(rune->gameObject(), 1, lit);
  }
  co_await engine::WaitForSeconds(1);

  for (const Ref<engine::ParticleSystem>& system : systems) {
    // The list already holds the systems below this object, so each is stopped by itself.
    // Particles already out live on, which the next wait gives them time for.
    if (system) system->Stop(false, engine::ParticleSystemStopBehavior::StopEmitting);
  }
  co_await engine::WaitForSeconds(1);

  if (rune) toolkit::TweenAlpha::Begin(rune->gameObject(), 0.5f, 0);
  if (exp) exp->SetActive(true);
  co_await engine::WaitForSeconds(1);
  engine::Destroy(gameObject());
}

}  // namespace orlith
