// ui/graphics/ui_particle_play.cpp
// UIParticle's playback: the controls, the late-frame step, birth and the relative
// space. The arithmetic of a step is ui_particle_sim.h's.

#include <algorithm>
#include <limits>

#include "core/math_ex.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/time.h"
#include "ui/graphics/ui_particle.h"

namespace orlith {

using engine::Ref;

namespace {

// The enabled emitters, stepped late in the frame (after the updates, before the
// canvas rebuild that draws them).
std::vector<Ref<UIParticle>>& Enabled() {
  // Built on first use, so an emitter can register whatever the order of static initialisation.
  static std::vector<Ref<UIParticle>> emitters;
  return emitters;
}

void LateStepAll() {
  const std::vector<Ref<UIParticle>> emitters = Enabled();  // a step may disable one
  for (const Ref<UIParticle>& e : emitters) {
    // Stepping one emitter can disable or destroy another that the copied list still holds, so
    // each is tested again just before its call, liveness first because the second test goes
    // through the pointer.
    if (e.Live() && e->isActiveAndEnabled()) e->LateUpdate();
  }
}

float FrameDelta(bool unscaled) { return unscaled ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime(); }

}  // namespace

void UIParticle::OnEnable() {
  ResetMove(*transform(), Relative());
  RichGraphic::OnEnable();
  // One hook serves every emitter: the first enable constructs it, and each later enable only
  // calls Ensure on it.
  static engine::PlayerHook hook(engine::Player::Stage::LateAfterUpdate, LateStepAll);
  hook.Ensure();
  Enabled().emplace_back(this);
}

void UIParticle::OnDisable() {
  RichGraphic::OnDisable();
  std::erase_if(Enabled(), [this](const Ref<UIParticle>& e) { return e.Raw() == this; });
}

void UIParticle::ReleaseHeld() {
  mTex = {};
  mMesh = {};
  mRelative = {};
  RichGraphic::ReleaseHeld();
}

void UIParticle::Start() {
  mUVLength = -1;
  if (mPlayOnAwake) Play(true);
}

void UIParticle::LateUpdate() {
  if (!started_) {
    // The first late step stands for Start, which runs before the first update.
    started_ = true;
    Start();
  }
  CheckMove();
  // Children are left out because each enabled one has its own entry in the list and steps itself.
  if (!mPause) Simulate(FrameDelta(ignoreTimeScale), false);
}

void UIParticle::CheckMove() { Emitter::CheckMove(*transform(), Relative()); }

void UIParticle::set_Relative(engine::Transform* value) {
  if (mRelative.Raw() == value) return;
  // Read before the overwrite, since CarryTo needs both the space being left and the one being
  // entered.
  engine::Transform* old = Relative();
  mRelative = Ref<engine::Transform>(value);
  CarryTo(*transform(), old, value);
}

void UIParticle::Play(bool withChildren) {
  PlayState();
  // Passing true on carries the call further down the tree; the other controls recurse the same
  // way.
  if (withChildren) EachChild([](UIParticle& e) { e.Play(true); });
}

void UIParticle::Pause(bool withChildren) {
  PauseState();
  if (withChildren) EachChild([](UIParticle& e) { e.Pause(true); });
}

void UIParticle::Stop(bool withChildren) {
  StopState();
  if (withChildren) EachChild([](UIParticle& e) { e.Stop(true); });
}

void UIParticle::Replay(bool withChildren) {
  ReplayState();
  if (withChildren) EachChild([](UIParticle& e) { e.Replay(true); });
}

void UIParticle::Clear(bool withChildren) {
  ClearState();
  if (withChildren) EachChild([](UIParticle& e) { e.Clear(true); });
}

void UIParticle::Emit(int32_t count, bool withChildren) {
  const float t = FrameDelta(ignoreTimeScale);
  // From here count is what EmitNow returned, not what the caller asked for, and children get
  // that: if 10 are requested and EmitNow returns 6, each child is asked for 6.
  count = particle::WithSharedRandom([&](engine::Xorshift128& rng) { return EmitNow(count, t, rng); });
  if (withChildren) EachChild([count](UIParticle& e) { e.Emit(count, true); });
}

UIParticle::Particle UIParticle::GenParticle(float t) {
  return particle::WithSharedRandom([&](engine::Xorshift128& rng) { return GenParticle(t, rng); });
}

void UIParticle::Simulate(float t, bool withChildren) {
  const int32_t frame = engine::Time::frameCount();
  // One step per frame, whoever asks first. A manual call during the updates makes that frame's
  // late step return here, and a second call's t is dropped, not added. The test precedes the
  // recursion, so a repeated call does not reach the children either.
  if (frame == mLastSimulateFrame) return;
  mLastSimulateFrame = frame;
  if (withChildren) EachChild([t](UIParticle& e) { e.Simulate(t, true); });
  const StepResult r = particle::WithSharedRandom(
      [&](engine::Xorshift128& rng) { return Step(t, rng, particle::OwnRandom()); });
  if (r.finished && mAutoDestroy) engine::Destroy(gameObject());
  if (r.updated) MarkVerticesDirty();
}

}  // namespace orlith
