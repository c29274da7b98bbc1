/*
 * Attaches a one-shot component to an object, counts down frames and then time, and carries out
 * one action. The static calls all lead to Do, which fills in the component and acts at once when
 * there is no delay; otherwise Update runs the counters and calls Act. Act removes the component
 * afterwards, or the whole object for Destruct.
 */
#include "game/effects/do_after.h"

#include "core/engine_extend.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/toolkit/tweeners/motion_pass.h"
#include "ui/graphics/ui_particle.h"

namespace orlith {

using Work = DoAfter::Work;
using GoRef = engine::Ref<engine::GameObject>;

ENGINE_DEFINE_ENUM(DoAfter::Work, "DoAfter.Work", "Game", {"Destruct", Work::Destruct},
                   {"StopParticle", Work::StopParticle}, {"Active", Work::Active}, {"InActive", Work::InActive},
                   {"SendMessage", Work::SendMessage})

ENGINE_DEFINE_TYPE(DoAfter, "DoAfter", "Game")

ENGINE_REFLECT(DoAfter) {
  using D = DoAfter;
  r.Field("ignoreTimeScale", &D::ignoreTimeScale);
  r.Field("work", &D::work);
  r.Field("param", &D::param);
  r.Field("waitFrame", &D::waitFrame);
  r.Field("time", &D::time);
  // The script's default arguments, one overload per count.
  r.StaticMethod("Do", [](GoRef go, Work work) { D::Do(go, work); });
  r.StaticMethod("Do", [](GoRef go, Work work, float time) { D::Do(go, work, time); });
  r.StaticMethod("Do", [](GoRef go, Work work, float time, bool ignore) { D::Do(go, work, time, ignore); });
  r.StaticMethod("Destroy", [](GoRef go) { D::Destroy(go); });
  r.StaticMethod("Destroy", [](GoRef go, float time) { D::Destroy(go, time); });
  r.StaticMethod("Destroy", [](GoRef go, float time, bool ignore) { D::Destroy(go, time, ignore); });
  r.StaticMethod("StopParticle", [](GoRef go) { D::StopParticle(go); });
  r.StaticMethod("StopParticle", [](GoRef go, float time) { D::StopParticle(go, time); });
  r.StaticMethod("StopParticle", [](GoRef go, float time, bool ignore) { D::StopParticle(go, time, ignore); });
}

void DoAfter::Do(const GoRef& go, Work work, float time, bool ignoreTimeScale) {
  if (!go.Live()) return;
  // Each call adds its own component, so several delayed actions can wait on one object side by
  // side.
  engine::Ref<DoAfter> after = go->AddComponent<DoAfter>();
  if (!after.Live()) return;
  after->work = work;
  after->time = time;
  after->ignoreTimeScale = ignoreTimeScale;
  // Comes after the fields are set, because Act reads work.
  if (time <= 0) after->Act();
}

void DoAfter::Destroy(const GoRef& go, float time, bool ignoreTimeScale) {
  Do(go, Work::Destruct, time, ignoreTimeScale);
}

void DoAfter::StopParticle(const GoRef& go, float time, bool ignoreTimeScale) {
  Do(go, Work::StopParticle, time, ignoreTimeScale);
}

void DoAfter::Update() {
  if (acted_) return;  // gone at the frame end; the action must not run twice
  // The counters run one after the other. With waitFrame 2, time 1 and frames of 0.5 seconds,
  // updates 1 and 2 use up the frames, 3 and 4 the time, and update 5 acts.
  if (waitFrame > 0) {
    --waitFrame;
    return;
  }
  if (time > 0) {
    // Real time goes on while the game is paused; scaled time stops with it.
    time -= ignoreTimeScale ? toolkit::RealTime::deltaTime() : engine::Time::deltaTime();
    return;
  }
  Act();
}

void DoAfter::Act() {
  // Set ahead of the switch so that it also holds for Destruct, which returns early.
  acted_ = true;
  engine::GameObject* go = gameObject();
  switch (work) {
    case Work::Destruct:
      // The component goes with its object, so the removal at the end is not needed.
      engine::Destroy(go);
      return;
    case Work::StopParticle:
      // Engine particle systems and UI particles are separate component types, so each needs its
      // own search.
      for (const auto& system : EngineExtend::GetComponentsInAllChild<engine::ParticleSystem>(go, true)) {
        if (system.Live()) system->Stop(true);
      }
      for (const auto& emitter : EngineExtend::GetComponentsInAllChild<UIParticle>(go, true)) {
        if (emitter.Live()) emitter->Stop(true);
      }
      break;
    case Work::Active:
      go->SetActive(true);
      break;
    case Work::InActive:
      go->SetActive(false);
      break;
    case Work::SendMessage:
      // With an empty name nothing is sent, but the component is still removed.
      if (!param.empty()) go->SendMessage(param);
      break;
  }
  engine::Destroy(this);
}

}  // namespace orlith
