/*
 * Supplies the half of an adapter that does not depend on what drives it: reflected settings, the
 * wait routine and the bridge from onFinished to a Lua function. SetLuaFinished manages the
 * function handle together with the callback that calls it, and both teardown paths go through it.
 * The index and name overloads are inert defaults for a concrete adapter to override.
 */
#include "ui/anim/animation_adapter.h"

#include <exception>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/script/delegate.h"

namespace orlith {

// The values combine as bits: the default tag 3 is CanForward plus CanReverse.
ENGINE_DEFINE_FLAGS_ENUM(AnimationAdapter::PlayTag, "Orlith.AnimationAdapter.PlayTag", "Orlith.UI",
                         {"None", AnimationAdapter::PlayTag::None},
                         {"CanForward", AnimationAdapter::PlayTag::CanForward},
                         {"CanReverse", AnimationAdapter::PlayTag::CanReverse},
                         {"PlayActive", AnimationAdapter::PlayTag::PlayActive},
                         {"ReverseInactive", AnimationAdapter::PlayTag::ReverseInactive})

ENGINE_DEFINE_ABSTRACT_TYPE(AnimationAdapter, "Orlith.AnimationAdapter", "Orlith.UI")

ENGINE_REFLECT(AnimationAdapter) {
  r.Field("mPlayTag", &AnimationAdapter::mPlayTag, engine::Visibility::Protected);
  r.Field("mTimeOut", &AnimationAdapter::mTimeOut, engine::Visibility::Protected);
  // Not serialized, because a reading of the time since start-up means nothing in another run.
  r.Field("mEndTime", &AnimationAdapter::mEndTime,
          engine::FieldOptions{.visibility = engine::Visibility::Protected, .serialized = false});
  // Writing through the property runs the setter, which raises 0.2 to 1; the mTimeOut field has no
  // such check of its own.
  r.Property("timeout", &AnimationAdapter::timeout, &AnimationAdapter::set_timeout);
  r.Property("canForward", &AnimationAdapter::canForward, &AnimationAdapter::set_canForward);
  r.Property("canReverse", &AnimationAdapter::canReverse, &AnimationAdapter::set_canReverse);
  r.Property("playActive", &AnimationAdapter::playActive, &AnimationAdapter::set_playActive);
  r.Property("reverseInactive", &AnimationAdapter::reverseInactive, &AnimationAdapter::set_reverseInactive);
}

engine::Routine AnimationAdapter::WaitCoroutine() {
  // The routine can outlast the adapter, so it keeps a Ref and tests Live before each isPlaying
  // call; swapping the two tests would call into a destroyed object.
  const engine::Ref<AnimationAdapter> self(this);
  while (self.Live() && self->isPlaying()) co_await engine::NextFrame{};
}

void AnimationAdapter::SetLuaFinished(script::LuaFunctionPtr function) {
  if (luaFinished_) luaFinished_->Dispose();
  luaFinished_ = std::move(function);
  if (!luaFinished_) {
    onFinished = {};
    return;
  }
  // This replaces whatever handler onFinished held before, including one set from C++.
  onFinished = Callback<void(AnimationAdapter*)>(this, [this](AnimationAdapter* adapter) {
    if (!luaFinished_) return;
    // Hold the handle: the function may replace itself while it runs.
    const script::LuaFunctionPtr held = luaFinished_;
    const script::Delegate<void(AnimationAdapter*)> call(held);
    call(adapter);
  });
}

void AnimationAdapter::OnDestroy() { SetLuaFinished(nullptr); }

void AnimationAdapter::ReleaseHeld() {
  // Clears the Lua function here too, so the release does not depend on OnDestroy having run; a
  // second call finds no handle and only empties the callback again.
  SetLuaFinished(nullptr);
  onFinished = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

// An adapter that does not override these ignores requests by index or name and answers false to
// both queries.
void AnimationAdapter::Play(int32_t, bool) {}
void AnimationAdapter::Play(std::string_view, bool) {}
void AnimationAdapter::Pause(int32_t) {}
void AnimationAdapter::Pause(std::string_view) {}
void AnimationAdapter::Stop(int32_t) {}
void AnimationAdapter::Stop(std::string_view) {}
bool AnimationAdapter::IsPlaying(int32_t) const { return false; }
bool AnimationAdapter::IsPlaying(std::string_view) const { return false; }
bool AnimationAdapter::IsPause(int32_t) const { return false; }
bool AnimationAdapter::IsPause(std::string_view) const { return false; }

}  // namespace orlith
