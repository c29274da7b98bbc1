/*
 * Starts a clip or animator state forward or backward and watches it until it ends. Both Play
 * overloads check their target first, let Prepare gate on the object's activity and set up the
 * player component, then set the sign of the speed and start the engine's own playback. From then
 * on LateUpdate polls isPlaying, and at the end switches the player off and may deactivate the
 * object. A player follows one target at a time, either animation_ or animator_.
 */
#include "platform/toolkit/tweeners/animation_player.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(AnimationPlayer, "Toolkit.AnimationPlayer", "Toolkit")

ENGINE_REFLECT(AnimationPlayer) { r.Property("isPlaying", &AnimationPlayer::isPlaying); }

namespace {

// Toggle would count as forward, but Prepare resolves it before storing, so direction_ holds just
// Forward or Reverse.
bool Forward(AnimationPlayer::Direction d) { return d != AnimationPlayer::Direction::Reverse; }

}  // namespace

AnimationPlayer* AnimationPlayer::Prepare(engine::GameObject* go, std::string_view clip, Direction direction,
                                          EnableCondition enableCondition, DisableCondition disableCondition) {
  if (!go || go->destroyed()) return nullptr;
  if (!go->activeInHierarchy()) {
    if (enableCondition == EnableCondition::ActivateFirst) go->SetActive(true);
    // Asked again after SetActive, because an inactive parent still keeps the object inactive in
    // the hierarchy.
    if (!go->activeInHierarchy() && enableCondition != EnableCondition::PlayWhileInactive) return nullptr;
  }
  engine::Ref<AnimationPlayer> player = go->GetComponent<AnimationPlayer>();
  if (!player.Live()) player = go->AddComponent<AnimationPlayer>();
  if (!player.Live()) return nullptr;
  // A fresh player holds Reverse, so Toggle gives Forward, then Reverse on the next call.
  if (direction == Direction::Toggle) direction = Forward(player->direction_) ? Direction::Reverse : Direction::Forward;
  player->direction_ = direction;
  player->clip_ = std::string(clip);
  player->disable_ = disableCondition;
  // Both targets are dropped so that a player reused for the other kind doesn't go on watching the
  // old one; the caller stores the new target after starting it.
  player->animation_ = nullptr;
  player->animator_ = nullptr;
  player->set_enabled(true);
  return player.Get();
}

AnimationPlayer* AnimationPlayer::Play(engine::Animation* animation, std::string_view clip, Direction direction,
                                       EnableCondition enableCondition, DisableCondition disableCondition) {
  if (!animation || animation->destroyed()) return nullptr;
  if (clip.empty() && !animation->states().empty()) clip = animation->states().front().name;
  // Looked up before Prepare, so an unknown clip neither activates the object nor adds a player.
  engine::AnimationState* state = animation->GetState(clip);
  if (!state) return nullptr;
  AnimationPlayer* player = Prepare(animation->gameObject(), clip, direction, enableCondition, disableCondition);
  if (!player) return nullptr;
  // Only the sign follows the direction: a state at speed -2 played forward runs at 2, and played
  // in reverse again at -2.
  state->speed = std::fabs(state->speed) * (Forward(player->direction_) ? 1.0f : -1.0f);
  animation->Play(clip);
  player->animation_ = engine::Ref<engine::Animation>(animation);
  return player;
}

AnimationPlayer* AnimationPlayer::Play(engine::Animator* animator, std::string_view clip, Direction direction,
                                       EnableCondition enableCondition, DisableCondition disableCondition) {
  if (!animator || animator->destroyed() || !animator->HasState(clip)) return nullptr;
  AnimationPlayer* player = Prepare(animator->gameObject(), clip, direction, enableCondition, disableCondition);
  if (!player) return nullptr;
  const bool forward = Forward(player->direction_);
  // The same state part-way goes on from where it is; otherwise from its near end.
  const engine::AnimatorStateInfo now = animator->GetCurrentAnimatorStateInfo(0);
  float start = forward ? 0.0f : 1.0f;
  // A state at 0.3 that is reversed runs back from 0.3. One standing at exactly 0 or 1 starts
  // afresh, so a finished forward play replays from 0.
  if (now.name == clip && now.normalizedTime > 0 && now.normalizedTime < 1) start = now.normalizedTime;
  animator->set_speed(std::fabs(animator->speed()) * (forward ? 1.0f : -1.0f));
  animator->Play(clip, 0, start);
  player->animator_ = engine::Ref<engine::Animator>(animator);
  return player;
}

bool AnimationPlayer::isPlaying() const {
  if (!enabled()) return false;
  if (animation_.Live()) {
    const engine::AnimationState* s = animation_->GetState(clip_);
    return s && s->playing;
  }
  if (animator_.Live()) {
    const engine::AnimatorStateInfo s = animator_->GetCurrentAnimatorStateInfo(0);
    // Another state having taken over counts as the end of this play.
    if (s.name != clip_) return false;
    // A looping state has no end of its own, so the player stays on until the state changes or the
    // player is disabled.
    if (s.loop) return true;
    return Forward(direction_) ? s.normalizedTime < 1 : s.normalizedTime > 0;
  }
  return false;
}

// A target destroyed during the play also makes isPlaying false, so it ends here and the disable
// condition still applies.
void AnimationPlayer::LateUpdate() {
  if (isPlaying()) return;
  const bool hide = (disable_ == DisableCondition::HideAfterForward && Forward(direction_)) ||
                    (disable_ == DisableCondition::HideAfterReverse && !Forward(direction_));
  // Switching off stops the polling, so each play is ended once; the next Prepare switches the
  // player on again.
  set_enabled(false);
  if (hide) gameObject()->SetActive(false);
}

void AnimationPlayer::ReleaseHeld() {
  animation_ = nullptr;
  animator_ = nullptr;
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace toolkit
