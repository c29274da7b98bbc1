/*
 * Runs one page through its states. Show finds the window, runs OnInit when the argument is new,
 * then OnShow, and activates the object; Hide starts the hide routine and DoHide completes it.
 * Hooks may call back into the page, so Show reads the state again after OnDispose and OnInit. The
 * Timer holds the delayed destruction of a hidden page, and the window's PageManager settles mutex
 * groups.
 */
#include "ui/win/page.h"

#include <exception>
#include <string>

#include "core/timer.h"
#include "core/ui_global_event.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "ui/anim/animation_adapter.h"
#include "ui/win/page_manager.h"
#include "ui/win/win.h"

namespace orlith {

ENGINE_DEFINE_ENUM(Page::PageState, "Orlith.Page+PageState", "Orlith.UI", {"Init", Page::PageState::Init},
                   {"Hided", Page::PageState::Hided}, {"Hiding", Page::PageState::Hiding},
                   {"Show", Page::PageState::Show})

ENGINE_DEFINE_TYPE(Page, "Orlith.Page", "Orlith.UI")

ENGINE_REFLECT(Page) {
  r.Field("mMutex", &Page::mMutex, engine::Visibility::Protected);
  r.Field("mCacheTime", &Page::mCacheTime, engine::Visibility::Protected);
  r.Field("mFloat", &Page::mFloat, engine::Visibility::Protected);
}

namespace {

std::string HookError(const char* what, const std::string& page, const std::exception& e) {
  return std::string(what) + page + "\n" + e.what();
}

}  // namespace

Win* Page::GetWin() const { return mWin.Get(); }

void Page::Watch(bool on) {
  if (on == watching_) return;
  watching_ = on;
  // Removal builds its callback anew from the same object and method, so the two must compare
  // equal; watching_ keeps adds and removes in pairs.
  const UIGlobalEvent::GlobalPointerDown listener(this, &Page::OnGlobalTouch);
  if (on) {
    UIGlobalEvent::AddOnGlobalPointerDown(listener);
  } else {
    UIGlobalEvent::RemoveOnGlobalPointerDown(listener);
  }
}

void Page::set_Mutex(int32_t mutex) {
  if (mutex == mMutex) return;
  mMutex = mutex;
  // A page that is not shown only keeps the number; it joins the group when Show calls MutexPage.
  if (IsShow() && mWin.Live() && mWin->IsAlive()) mWin->MutexPage(this);
}

void Page::set_IsFloat(bool on) {
  if (on == mFloat) return;
  mFloat = on;
  if (on) {
    if (IsShow()) Watch(true);
  } else {
    Watch(false);
  }
}

void Page::Show(engine::Value arg) {
  if (destroyed()) {
    mWin = nullptr;
    mState = PageState::Init;
    engine::Log::Error("show page already destroyed " + ToString());
    return;
  }
  if (!mWin.Live()) {
    FindWin();
    if (!mWin.Live()) {
      engine::Log::Error("show page need win " + ToString());
      return;
    }
  }
  if (mFloat) Watch(true);
  // An equal argument on an initialised page skips OnInit, so showing a hidden page again with the
  // same value runs only OnShow.
  const bool same = mState != PageState::Init && arg == mArg;
  if (!same) {
    if (mState != PageState::Init) {
      // Set before the hook, so that a Show called from inside OnDispose starts afresh, and the
      // test after it sees that the inner call has already settled the page.
      mState = PageState::Init;
      OnDispose();
      if (mState != PageState::Init) return;
    }
    mArg = std::move(arg);
    try {
      OnInit();
    } catch (const std::exception& e) {
      mArg = engine::Value();
      DoHide();
      engine::Log::Error(HookError("init page err : ", name(), e));
      return;
    }
    if (mState != PageState::Init) return;  // a nested show took over
  }
  // Cancels the destruction left by an earlier hide. With mCacheTime 30 and a new show after 10 s,
  // the page would otherwise be destroyed 20 s later while visible.
  Timer::Clear(DestroyCall());
  if (mState == PageState::Show) return;
  mState = PageState::Show;
  try {
    OnShow();
  } catch (const std::exception& e) {
    engine::Log::Error(HookError("show page err : ", name(), e));
  }
  transform()->SetAsFirstSibling();
  gameObject()->SetActive(true);
  if (mMutex != 0 && mWin.Live()) mWin->MutexPage(this);
}

void Page::Hide() {
  if (mState != PageState::Show) return;
  mState = PageState::Hiding;
  engine::Routine routine;
  try {
    routine = OnHide();
  } catch (const std::exception& e) {
    engine::Log::Error(HookError("hide page err : ", name(), e));
    DoHide();
    return;
  }
  if (!routine.valid()) {
    DoHide();
    return;
  }
  engine::RoutineHandle hide = StartCoroutine(std::move(routine));
  // Refused (the page is inactive) or already over: nothing would end the hide.
  if (!hide.running()) {
    if (mState == PageState::Hiding) DoHide();
    return;
  }
  StartCoroutine(DoHideAfter(hide));
}

engine::Routine Page::DoHideAfter(engine::RoutineHandle hide) {
  co_await hide;
  // A Show during the routine has moved the state on, and this late finish must not hide the page
  // then.
  if (mState == PageState::Hiding) DoHide();
}

void Page::OnDisable() {
  // Deactivation stops the hide routine; the hide still completes.
  if (mState == PageState::Hiding) DoHide();
}

void Page::DoHide() {
  if (mState == PageState::Hided) return;
  // Set before SetActive(false), because deactivation leads to OnDisable, which would call DoHide
  // again while the state is still Hiding.
  mState = PageState::Hided;
  Watch(false);
  if (gameObject()) gameObject()->SetActive(false);
  if (mCacheTime > 0 && !destroyed()) Timer::Once(DestroyCall(), mCacheTime, true);
}

void Page::Dispose() {
  if (mState == PageState::Init) return;
  DoHide();
  // The hook runs with the page already hidden but its argument still in place.
  OnDispose();
  mArg = engine::Value();
  mState = PageState::Init;
}

void Page::Destroy() {
  if (!destroyed() && gameObject()) engine::Destroy(gameObject());
}

void Page::OnGlobalTouch(engine::Ref<engine::Object> pressed) {
  if (mFloat && (mState == PageState::Hiding || mState == PageState::Show)) {
    engine::Object* o = pressed.Get();
    // The press may name a game object or a component, which is traced to its object. A press on
    // nothing leaves target null, fails the base OnFloatCheck and hides the page.
    engine::GameObject* target = engine::Cast<engine::GameObject>(o);
    if (!target) {
      if (auto* c = engine::Cast<engine::Component>(o)) target = c->gameObject();
    }
    if (!OnFloatCheck(target)) Hide();
    return;
  }
  Watch(false);
}

bool Page::OnFloatCheck(engine::GameObject* target) {
  if (!target) return false;
  return target == gameObject() || target->transform()->IsChildOf(transform());
}

bool Page::SetWin(Win* win) {
  // Raw alone could also match a destroyed window, so Live is asked too. A dead window may be
  // replaced, a live one may not.
  if (mWin.Raw() == win && mWin.Live()) return true;
  if (!mWin.Live()) {
    if (destroyed()) {
      engine::Log::Error("page destroyed " + name());
      return false;
    }
    mWin = engine::Ref<Win>(win);
    return true;
  }
  engine::Log::Error("page win already exists " + name());
  return false;
}

void Page::FindWin() {
  // The search starts at the parent, and the nearest window wins. mWin is set only if registration
  // gets as far as SetWin, so Show tests it again afterwards.
  for (engine::Transform* t = transform()->parent(); t; t = t->parent()) {
    if (Win* w = t->gameObject()->GetComponent<Win>().Get()) {
      w->RegisterPage(this);
      return;
    }
  }
}

void Page::OnShow() {
  if (AnimationAdapter* anim = gameObject()->GetComponent<AnimationAdapter>().Get()) anim->Play();
}

engine::Routine Page::OnHide() { return PlayAdapter(gameObject(), false); }

void Page::ReleaseHeld() {
  mWin = nullptr;
  mArg = engine::Value();
  engine::ScriptBehaviour::ReleaseHeld();
}

void Page::Awake() {
  if (!mWin.Live()) FindWin();
}

void Page::OnDestroy() {
  // Dispose comes first so that OnDispose can still reach the window.
  Dispose();
  mWin = nullptr;
}

}  // namespace orlith
