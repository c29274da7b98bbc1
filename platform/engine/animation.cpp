/*
 * Moves a time value for named clips. Play marks one clip as playing and clears the others, and
 * Update steps what is marked by the frame's scaled time. AtFarEnd, which depends on the sign of
 * the speed, decides both when a clip stops and when Play must rewind it.
 */
#include "platform/engine/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace engine {

ENGINE_DEFINE_TYPE(Animation, "Engine.Animation", "Engine.CoreModule")

ENGINE_REFLECT(Animation) {
  r.Property("isPlaying", &Animation::isPlaying);
  r.Property("clipCount", &Animation::clipCount);
  r.Method("Stop", &Animation::Stop);
}

namespace {

// Where a play that way ends.
bool AtFarEnd(const AnimationState& s) { return s.speed < 0 ? s.time <= 0 : s.time >= s.length; }

}  // namespace

void Animation::AddClip(std::string name, float length) {
  const float l = length > 0 ? length : 0;  // NaN too
  if (AnimationState* s = GetState(name)) {
    s->length = l;
    // A clip at 0.8 cut to a length of 0.5 moves to 0.5; its speed and playing flag stay.
    s->time = std::clamp(s->time, 0.0f, l);
    return;
  }
  states_.push_back({std::move(name), l});
}

AnimationState* Animation::GetState(std::string_view name) {
  auto it = std::find_if(states_.begin(), states_.end(), [name](const AnimationState& s) { return s.name == name; });
  return it == states_.end() ? nullptr : &*it;
}

const AnimationState* Animation::GetState(std::string_view name) const {
  return const_cast<Animation*>(this)->GetState(name);
}

bool Animation::Play(std::string_view name) {
  AnimationState* target = GetState(name);
  if (!target) return false;
  for (AnimationState& s : states_) s.playing = false;
  // With length 2 and speed -1, time 0 is the end, so play restarts from 2. A clip stopped midway
  // goes on from there.
  if (AtFarEnd(*target)) target->time = target->speed < 0 ? target->length : 0;
  target->playing = true;
  return true;
}

void Animation::Stop() {
  for (AnimationState& s : states_) {
    s.playing = false;
    s.time = 0;
  }
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const AnimationState& s) { return s.playing; });
}

bool Animation::IsPlaying(std::string_view name) const {
  const AnimationState* s = GetState(name);
  return s && s->playing;
}

void Animation::Update() {
  const float dt = Time::deltaTime();
  for (AnimationState& s : states_) {
    if (!s.playing) continue;
    // An infinite or NaN speed counts as 0, which keeps NaN out of the time.
    const float speed = std::isfinite(s.speed) ? s.speed : 0;
    s.time = std::clamp(s.time + dt * speed, 0.0f, s.length);
    // The clamp lands exactly on the end: 0.4 plus 0.2 in a clip of 0.5 gives 0.5. A clip of
    // length 0 stops at its first update.
    if (AtFarEnd(s)) s.playing = false;
  }
}

}  // namespace engine
