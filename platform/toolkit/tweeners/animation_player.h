// platform/toolkit/tweeners/animation_player.h
#pragma once
// AnimationPlayer: plays a clip of a legacy animation (engine::Animation) or a state
// of an animator (engine::Animator) one way, and acts on the object when the play
// ends. Play adds the player to the target's object (or takes the one there) and
// returns it; `isPlaying` is true while that clip runs the chosen way. The end is
// seen in the LateUpdate pass, after the Update pass stepped the clip. Main thread
// only.
//
//   direction        Reverse -1, Toggle 0 (the other way than this player's last
//                    play; forward the first time), Forward 1
//   enableCondition  0 an object inactive in the hierarchy is not played (null);
//                    1 the object is activated first (null if still inactive);
//                    2 played even while inactive (it steps once active)
//   disableCondition -1 the object is deactivated when a reverse play ends;
//                    0 it is left as it is; 1 it is deactivated when a forward
//                    play ends

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/animation.h"
#include "platform/engine/animator.h"
#include "platform/engine/behaviour.h"
#include "platform/toolkit/tweeners/tweener.h"

namespace toolkit {

class AnimationPlayer final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(AnimationPlayer, engine::ScriptBehaviour)

 public:
  enum class EnableCondition : int32_t { PlayIfActive = 0, ActivateFirst = 1, PlayWhileInactive = 2 };
  enum class DisableCondition : int32_t { HideAfterReverse = -1, Keep = 0, HideAfterForward = 1 };
  using Direction = Tweener::Direction;

  AnimationPlayer() = default;

  // The player, or null when nothing plays: no target, an unknown clip or state,
  // or an object left inactive (enableCondition). An empty clip name plays a legacy
  // animation's first clip.
  static AnimationPlayer* Play(engine::Animation* animation, std::string_view clip, Direction direction,
                               EnableCondition enableCondition, DisableCondition disableCondition);
  static AnimationPlayer* Play(engine::Animator* animator, std::string_view clip, Direction direction,
                               EnableCondition enableCondition, DisableCondition disableCondition);

  bool isPlaying() const;
  const std::string& clip() const { return clip_; }
  // Forward or Reverse: the way of the last play.
  Direction direction() const { return direction_; }

 protected:
  void LateUpdate() override;
  void ReleaseHeld() override;

 private:
  // The player on the object, set to play `clip` the way `direction` resolves to.
  static AnimationPlayer* Prepare(engine::GameObject* go, std::string_view clip, Direction direction,
                                  EnableCondition enableCondition, DisableCondition disableCondition);

  engine::Ref<engine::Animation> animation_;
  engine::Ref<engine::Animator> animator_;
  std::string clip_;
  Direction direction_ = Direction::Reverse;  // so the first toggle plays forward
  DisableCondition disable_ = DisableCondition::Keep;
};

}  // namespace toolkit
