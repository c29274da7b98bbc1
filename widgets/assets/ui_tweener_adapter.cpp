/*
 * Runs a list of tweeners as one play and ends them together. PlayIn records the direction, starts
 * the tweeners and enables the adapter; Update then polls them, and once none is active and
 * enabled it calls Stop, which settles what is left and reports through onFinished. mPlay,
 * mPaused, mDirection and mEndTime are the state these steps share, and Stop does nothing unless
 * mPlay is set. The drop-down class keeps no such state and reacts only to a change of its list.
 */
#include "widgets/assets/ui_tweener_adapter.h"

#include <algorithm>

#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(UITweenerAdapter, "Orlith.UITweenerAdapter", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIPopupListAnim, "Orlith.NUIPopupListAnim", "Orlith.Widgets")

ENGINE_REFLECT(UITweenerAdapter) {
  using engine::Visibility;
  r.Field("mTweeners", &UITweenerAdapter::mTweeners, Visibility::NonPublic);
  const engine::FieldOptions runtime{.visibility = Visibility::NonPublic, .serialized = false};
  r.Field("mPlay", &UITweenerAdapter::mPlay, runtime);
  r.Field("mPaused", &UITweenerAdapter::mPaused, runtime);
  r.Field("mDirection", &UITweenerAdapter::mDirection, runtime);
  r.Field("mGo", &UITweenerAdapter::mGo, runtime);
}

ENGINE_REFLECT(NUIPopupListAnim) {
  using engine::Visibility;
  r.Field("mPopupList", &NUIPopupListAnim::mPopupList, Visibility::NonPublic);
  r.Field("mTweeners", &NUIPopupListAnim::mTweeners, Visibility::NonPublic);
  r.Field("mIsOpen", &NUIPopupListAnim::mIsOpen, {.visibility = Visibility::NonPublic, .serialized = false});
}

namespace {

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

template <class F>
void EachTweener(const std::vector<Ref<toolkit::Tweener>>& tweeners, F&& f) {
  for (const Ref<toolkit::Tweener>& t : tweeners) {
    if (toolkit::Tweener* live = t.Get()) f(*live);
  }
}

}  // namespace

engine::GameObject* UITweenerAdapter::cacheGameObject() {
  if (!mGo.Live()) mGo = Ref<engine::GameObject>(gameObject());
  return mGo.Get();
}

toolkit::Tweener* UITweenerAdapter::operator[](int32_t index) const {
  return InRange(index) ? mTweeners[static_cast<size_t>(index)].Get() : nullptr;
}

void UITweenerAdapter::OnEnable() {
  if (mTweeners.empty()) gameObject()->GetComponents<toolkit::Tweener>(mTweeners);
  if (mTweeners.empty()) set_enabled(false);
}

void UITweenerAdapter::PlayIn(int32_t direction) {
  // A repeat of the running direction is ignored. A paused play, or a turn to the other direction,
  // goes on below and gets a fresh time-out.
  if (!mPlay) {
    mEndTime = 0;
  } else if (!mPaused && mDirection == direction) {
    return;
  }
  mDirection = direction;
  mPlay = true;
  const bool forward = direction == 1;
  // Activation precedes the check of mTweeners, so that an OnEnable it sets off can still fill an
  // empty list.
  if (forward && playActive()) cacheGameObject()->SetActive(true);
  if (!mTweeners.empty() && (forward ? canForward() : canReverse())) {
    mPaused = false;
    mEndTime = Now() + mTimeOut;
    set_enabled(true);
    EachTweener(mTweeners, [&](toolkit::Tweener& t) { t.Play(forward); });
    // On an inactive object Update would not run to end the play, so Stop settles it at once. Stop
    // also ends a play without tweeners or one that is not allowed; mPlay is already set, so
    // onFinished still comes.
    if (isActiveAndEnabled()) return;
  }
  Stop();
}

void UITweenerAdapter::Play() { PlayIn(1); }
void UITweenerAdapter::PlayReverse() { PlayIn(-1); }

void UITweenerAdapter::Play(int32_t index, bool forward) {
  if (mPaused || !InRange(index) || !(forward ? canForward() : canReverse())) return;
  toolkit::Tweener* t = (*this)[index];
  if (!t || t->enabled()) return;
  // A tweener started alone shows in IsPlaying(index) through this time; isPlaying() also needs
  // mPlay, which is not set here.
  mEndTime = Now() + mTimeOut;
  t->Play(forward);
}

void UITweenerAdapter::Pause() {
  if (!mPlay || mPaused) return;
  mPaused = true;
  set_enabled(false);
  EachTweener(mTweeners, [](toolkit::Tweener& t) { t.set_enabled(false); });
}

void UITweenerAdapter::Stop() {
  if (!mPlay) return;
  mEndTime = 0;
  // Cleared before the calls below that can run other code, so that a nested Stop returns at once.
  mPlay = false;
  mPaused = false;
  set_enabled(false);
  if (reverseInactive() && mDirection == -1) cacheGameObject()->SetActive(false);
  const float end = mDirection == -1 ? 0.0f : 1.0f;
  EachTweener(mTweeners, [&](toolkit::Tweener& t) {
    if (!t.enabled()) return;
    t.set_tweenFactor(end);
    t.Sample(end, false);
    t.set_enabled(false);
  });
  // Comes last, so that a play started by the callback is not undone by the steps above.
  if (onFinished) onFinished(this);
}

void UITweenerAdapter::Stop(int32_t index) {
  if (mPaused) return;
  toolkit::Tweener* t = (*this)[index];
  if (t && t->enabled()) t->ResetToBeginning();
}

void UITweenerAdapter::Stop(std::string_view name) {
  if (mPaused) return;
  EachTweener(mTweeners, [&](toolkit::Tweener& t) {
    if (!t.enabled() || t.name() != name) return;
    ToolkitExtend::ResetToInit(&t, true);
    t.set_enabled(false);
  });
}

void UITweenerAdapter::Reset() {
  mEndTime = 0;
  const bool fromStart = mDirection != -1;
  EachTweener(mTweeners, [&](toolkit::Tweener& t) { ToolkitExtend::ResetToInit(&t, fromStart); });
}

bool UITweenerAdapter::isPlaying() const {
  if (!mPlay) return false;
  // A paused play counts as playing however long the pause lasts; the time-out is not consulted.
  return mPaused || mEndTime > Now();
}

bool UITweenerAdapter::IsPlaying(int32_t index) const {
  if (!InRange(index) || mEndTime <= Now()) return false;
  const toolkit::Tweener* t = (*this)[index];
  return t && t->enabled();
}

void UITweenerAdapter::Update() {
  if (!mPlay) {
    mPaused = false;
    set_enabled(false);
    return;
  }
  if (mPaused) return;
  // A destroyed tweener, or one on an inactive object, counts as finished and cannot hold the play
  // open.
  const bool running = std::any_of(mTweeners.begin(), mTweeners.end(),
                                   [](const Ref<toolkit::Tweener>& t) { return t.Live() && t->isActiveAndEnabled(); });
  if (!running) Stop();
}

// ---- NUIPopupListAnim

void NUIPopupListAnim::Awake() {
  if (!mPopupList.Live()) mPopupList = gameObject()->GetComponent<toolkit::PopupList>();
  if (!mPopupList.Live()) set_enabled(false);
}

void NUIPopupListAnim::Update() {
  // current and isOpen are static, so an open list must also be the watched one.
  const bool open = mPopupList.Live() && toolkit::PopupList::current == mPopupList.Get() && toolkit::PopupList::isOpen;
  if (open == mIsOpen) return;
  mIsOpen = open;
  EachTweener(mTweeners, [&](toolkit::Tweener& t) { t.Play(open); });
}

}  // namespace orlith
