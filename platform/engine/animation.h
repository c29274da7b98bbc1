// platform/engine/animation.h
#pragma once
// Animation: the legacy animation component. It keeps named clips with their
// lengths and plays one at a time, stepped in the Update pass on scaled time; nothing
// is sampled, only each clip's time moves. A clip's speed may be negative, which
// plays it backwards. Main thread only.
//
//   anim->AddClip("open", 0.5f);
//   anim->Play("open");     // false for a clip it does not have
//   ... frames ...          // isPlaying() until the time reaches the clip's end

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"

namespace engine {

// One clip and where its play stands.
struct AnimationState {
  std::string name;
  float length = 0;  // seconds
  float speed = 1;   // negative: backwards
  float time = 0;    // 0..length
  bool playing = false;
};

class Animation final : public ScriptBehaviour {
  ENGINE_SCRIPT(Animation, ScriptBehaviour)

 public:
  Animation() = default;

  // Adds a clip, or sets the length of the one of that name (negative counts as 0).
  void AddClip(std::string name, float length);
  // Null for a clip it does not have; valid until the next AddClip.
  AnimationState* GetState(std::string_view name);
  const AnimationState* GetState(std::string_view name) const;
  int32_t clipCount() const { return static_cast<int32_t>(states_.size()); }
  const std::vector<AnimationState>& states() const { return states_; }

  // Plays the clip alone (the others stop where they are). A clip at its end for the
  // way its speed points starts again from the other end. False, and nothing
  // changes, for a clip it does not have.
  bool Play(std::string_view name);
  // Stops every clip and rewinds it to 0.
  void Stop();
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;

 protected:
  void Update() override;

 private:
  std::vector<AnimationState> states_;
};

}  // namespace engine
