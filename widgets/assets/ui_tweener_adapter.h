// widgets/assets/ui_tweener_adapter.h
#pragma once
// UITweenerAdapter: the animation adapter of windows and pages built with the
// toolkit. It drives the toolkit tweeners on its own scene object as one animation,
// forward for opening and in reverse for closing, and ends the play (onFinished)
// once none of them runs any more. Its time-out, on real time, only makes
// isPlaying false, which ends a caller's WaitCoroutine; the tweeners run on to
// their ends. The adapter is enabled only while a play is under way.
//
// A tweener's name is its object's, so Stop(name) resets all the tweeners or none.
//
// NUIPopupListAnim plays its tweeners forward while the toolkit's drop-down list it
// watches is open, and in reverse once it closes. Main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/controls/popup_list.h"
#include "platform/toolkit/tweeners/tweener.h"
#include "ui/anim/animation_adapter.h"

namespace orlith {

class UITweenerAdapter : public AnimationAdapter {
  ENGINE_SCRIPT(UITweenerAdapter, AnimationAdapter)

 public:
  // The tweeners driven; filled from the own object when enabled while empty.
  std::vector<engine::Ref<toolkit::Tweener>> mTweeners;
  bool mPlay = false;
  bool mPaused = false;
  int32_t mDirection = 1;  // 1 forward, -1 reverse
  engine::Ref<engine::GameObject> mGo;

  engine::GameObject* cacheGameObject();
  // The tweener at `index`, none outside the array.
  toolkit::Tweener* operator[](int32_t index) const;

  using AnimationAdapter::IsPause;
  using AnimationAdapter::IsPlaying;
  using AnimationAdapter::Pause;
  using AnimationAdapter::Play;
  using AnimationAdapter::Stop;

  bool isForward() const override { return mDirection == 1; }
  // Every tweener back where a play in the current direction begins; mPlay kept.
  void Reset() override;
  void Play() override;
  void PlayReverse() override;
  // One tweener, when it is not running; mPlay, mDirection and the adapter's state kept.
  void Play(int32_t index, bool forward) override;
  void Pause() override;
  // Ends the play at once: each running tweener rests at its direction's end.
  void Stop() override;
  void Stop(int32_t index) override;
  void Stop(std::string_view name) override;
  bool isPlaying() const override;
  bool IsPlaying(int32_t index) const override;
  bool isPause() const override { return mPaused; }
  bool IsPause(int32_t) const override { return mPaused; }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  // Play and PlayReverse: direction 1 or -1.
  void PlayIn(int32_t direction);
  bool InRange(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < mTweeners.size(); }
};

class NUIPopupListAnim : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(NUIPopupListAnim, engine::ScriptBehaviour)

 public:
  engine::Ref<toolkit::PopupList> mPopupList;  // the own object's when not preset
  std::vector<engine::Ref<toolkit::Tweener>> mTweeners;
  bool mIsOpen = false;

 protected:
  void Awake() override;
  void Update() override;
};

}  // namespace orlith
