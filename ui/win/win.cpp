// Win's state machine: opening, the opening and closing routines, closing,
// disposal, destruction and the instance properties. The class-wide registry is in
// win_registry.cpp, stacking and visibility in win_stack.cpp.

#include "ui/win/win.h"

#include <exception>
#include <string>

#include "assets/core/asset_manager.h"
#include "core/timer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "ui/anim/animation_adapter.h"
#include "ui/win/detail/win_class.h"
#include "ui/win/page_manager.h"
#include "ui/win/win_root.h"

namespace orlith {

ENGINE_DEFINE_ENUM(Win::WinLevel, "Orlith.Win+WinLevel", "Orlith.UI", {"Float", Win::WinLevel::Float},
                   {"Pop", Win::WinLevel::Pop}, {"General", Win::WinLevel::General},
                   {"FullScreen", Win::WinLevel::FullScreen})
ENGINE_DEFINE_ENUM(Win::WinState, "Orlith.Win+WinState", "Orlith.UI", {"Closed", Win::WinState::Closed},
                   {"Closing", Win::WinState::Closing}, {"Init", Win::WinState::Init},
                   {"Opening", Win::WinState::Opening}, {"Opened", Win::WinState::Opened})

ENGINE_DEFINE_TYPE(Win, "Orlith.Win", "Orlith.UI")

ENGINE_REFLECT(Win) {
  // These are the fields a window template sets; run-time state such as mState and mCoroutine
  // stays out of reflection.
  r.Field("mLevel", &Win::mLevel, engine::Visibility::Protected);
  r.Field("mOpaque", &Win::mOpaque, engine::Visibility::Protected);
  r.Field("mSortOrder", &Win::mSortOrder, engine::Visibility::Protected);
  r.Field("mCacheTime", &Win::mCacheTime, engine::Visibility::Protected);
  r.Field("group", &Win::group);
  r.Field("mPageRoot", &Win::mPageRoot, engine::Visibility::Protected);
}

namespace {

// Frames at or above this unscaled length count as a hitch that opening waits out.
constexpr float kHitch = 0.034f;
// Upper limit on the extra frames OnOpening waits, so a steadily slow machine still gets its
// window.
constexpr int kHitchFrames = 10;

// Closing does not count as open: a window playing its closing routine is already skipped by
// Get(name, false) and by the Close walks.
bool IsLive(Win::WinState s) {
  return s == Win::WinState::Init || s == Win::WinState::Opening || s == Win::WinState::Opened;
}

// Stops a routine when the frame holding it goes, so that stopping an opening or
// closing routine also stops the hook's routine it waits on.
struct StopOnExit {
  engine::RoutineHandle handle;
  ~StopOnExit() { Timer::StopCoroutine(handle); }
};

}  // namespace

void LogWithContext(const std::exception& e, const engine::Object* where) {
  engine::Log::Exception(e, where ? "  at " + where->ToString() : std::string());
}

Win::Win() = default;
Win::~Win() = default;

bool Win::IsAlive() const { return !destroyed() && IsLive(mState); }

// CheckVisible() only hands back the callback; the pass itself runs later from the Timer, not
// inside the state change that asked for it.
void Win::QueueVisible() const { Timer::CallLater(CheckVisible()); }

void Win::Open(engine::Value arg) {
  if (!Root()) {
    engine::Log::Warning("win root invalid");
    return;
  }
  if (destroyed() || !gameObject() || gameObject()->destroyed()) {
    Win::Open(name(), engine::Value());
    return;
  }
  // Init lasts while OnInit runs for a window that was Closed or Closing, so an OnInit that opens
  // its own window is turned away here.
  if (mState == WinState::Init) {
    engine::Log::Warning("can not ope win recursion");
    return;
  }
  const WinState was = mState;
  if (was == WinState::Closed) {
    mState = WinState::Init;
  } else {
    OnDispose();  // ends the previous initialisation; a throw reaches the caller
    // OnDispose may itself close or reopen the window; whatever it started takes over and this
    // call gives up.
    if (mState != was) return;
    if (was == WinState::Closing) mState = WinState::Init;
  }
  // The state OnInit is expected to leave untouched: Init after Closed or Closing, otherwise still
  // Opening or Opened. If an Opened window's OnInit calls Close, the state becomes Closing and the
  // check after the hook returns.
  const WinState recorded = mState;
  AddToRoot();
  try {
    OnInit(arg);
  } catch (const std::exception& e) {
    LogWithContext(e, this);
    Dispose();
    return;
  }
  if (mState != recorded) return;
  // Cancels the delayed destruction a previous Dispose may have queued; without this a reopened
  // window would be destroyed when its old cache time ran out.
  Timer::Clear(DestroyCall());
  // An Opened window has now taken the new argument through OnInit; its open routine is not played
  // again.
  if (was == WinState::Opened) return;
  // A window still opening keeps its routine, unless that routine no longer runs.
  if (was == WinState::Opening && mCoroutine.running()) return;
  // Coming from Closing, this ends the closing routine, which would otherwise run on beside the
  // opening one. The state is set before the start because OnOpening leaves at once unless it
  // reads Opening.
  Timer::StopCoroutine(mCoroutine);
  mState = WinState::Opening;
  mCoroutine = Timer::StartCoroutine(OnOpening());
}

engine::Routine Win::RunHook(engine::Routine (Win::*hook)(), const char* what, bool* ok) {
  engine::Ref<Win> self(this);
  // Compared after the hook call to detect a hook that changed the state. After the longer wait on
  // its routine only the window's life is checked here, so OnOpening and OnClosing test mState
  // again themselves.
  const WinState state = mState;
  engine::Routine routine;
  try {
    routine = (this->*hook)();
  } catch (const std::exception& e) {
    LogWithContext(e, this);
    Dispose();
    co_return;
  }
  if (!self.Live() || mState != state) co_return;  // the hook opened, closed or destroyed it
  if (routine.valid()) {
    // Under its own handle: a throw in it ends it alone, and we see that it failed.
    StopOnExit inner{Timer::StartCoroutine(std::move(routine))};
    co_await inner.handle;
    if (!self.Live()) co_return;
    if (inner.handle.failed()) {
      engine::Log::Error(std::string("win ") + what + " routine failed : " + ToString());
      Dispose();
      co_return;
    }
  }
  *ok = true;
}

engine::Routine Win::OnOpening() {
  engine::Ref<Win> self(this);
  if (mState != WinState::Opening) co_return;
  co_await engine::NextFrame{};
  if (engine::Time::unscaledDeltaTime() > kHitch) {
    engine::Log::Warning(name() + " hight delay " + engine::Value(engine::Time::unscaledDeltaTime()).ToString());
    // The first test reads the same frame that gave the warning. After a frame of 0.05 s it waits
    // one more; if that one takes 0.02 s the loop ends, and if frames stay slow it ends after ten.
    for (int i = 0; i < kHitchFrames && engine::Time::unscaledDeltaTime() >= kHitch; ++i) {
      co_await engine::NextFrame{};
    }
  }
  if (!self.Live() || mState != WinState::Opening) co_return;
  // The object stays inactive until here, so nothing shows during the hitch wait and OnOpen starts
  // its animation on an active object.
  gameObject()->SetActive(true);
  bool ok = false;
  co_await RunHook(&Win::OnOpen, "open", &ok);
  if (ok && mState == WinState::Opening) {
    // Lets go of this routine's own handle without stopping it; an Opened window has no routine,
    // so a later Close finds nothing to stop.
    mCoroutine = {};
    mState = WinState::Opened;
    QueueVisible();
  }
}

engine::Routine Win::OnClosing() {
  if (mState != WinState::Closing) co_return;
  bool ok = false;
  co_await RunHook(&Win::OnClose, "close", &ok);
  // Disposes only if the hook finished without a throw and the window is still Closing; on a throw
  // RunHook has already disposed it.
  if (ok && mState == WinState::Closing) Dispose();
}

engine::Routine PlayAdapter(engine::GameObject* go, bool forward) {
  AnimationAdapter* anim = go ? go->GetComponent<AnimationAdapter>().Get() : nullptr;
  if (!anim) return {};
  if (forward) {
    anim->Play();
  } else {
    anim->PlayReverse();
  }
  // If nothing is playing after the start, the empty routine returned below makes RunHook finish
  // without waiting.
  if (anim->isPlaying()) return anim->WaitCoroutine();
  return {};
}

void Win::OnInit(const engine::Value& arg) { Report("OnInit", arg); }

engine::Routine Win::OnOpen() {
  Report("OnOpen");
  return PlayAdapter(gameObject(), true);
}

engine::Routine Win::OnClose() {
  Report("OnClose");
  return PlayAdapter(gameObject(), false);
}

void Win::OnFocus(bool focus) { Report("OnFocus", engine::Value(focus)); }

void Win::OnDispose() { Report("OnDispose"); }

void Win::SetEventSink(EventSink sink) { detail::TheWinClass().events = std::move(sink); }

const Win::EventSink& Win::GetEventSink() { return detail::TheWinClass().events; }

// A throw in the sink ends here, so a faulty handler does not dispose the window as a throw from
// the hook itself would in RunHook.
void Win::Report(std::string_view hook, const engine::Value& arg) {
  const EventSink sink = detail::TheWinClass().events;  // a copy: the handler may replace it
  if (!sink) return;
  try {
    sink(this, hook, arg);
  } catch (const std::exception& e) {
    LogWithContext(e, this);
  }
}

// Starts the closing routine, which leads to Dispose. A second call while that routine runs
// changes nothing; if the routine has ended without finishing the close, a new one is started.
void Win::Close() {
  switch (mState) {
    case WinState::Closed:
      return;
    case WinState::Closing:
      if (mCoroutine.running()) return;
      break;
    case WinState::Init:
      // Still inside OnInit: nothing has been shown yet, so the close routine is skipped. Open
      // then sees the changed state and stops.
      Dispose();
      return;
    default:
      Timer::StopCoroutine(mCoroutine);
      break;
  }
  mState = WinState::Closing;
  mCoroutine = Timer::StartCoroutine(OnClosing());
  // The closing routine may already have reached Dispose during the start, and EndRun has then
  // queued the pass itself.
  if (mState == WinState::Closing) QueueVisible();
}

void Win::Dispose() {
  if (mState == WinState::Closed) return;
  // Set before any page or hook code runs, so a Dispose called from inside them returns at once
  // instead of repeating the teardown.
  mState = WinState::Closed;
  try {
    if (mPageMgr) mPageMgr->Dispose();
  } catch (const std::exception& e) {
    LogWithContext(e, this);
  }
  if (gameObject()) gameObject()->SetActive(false);
  EndRun();
  if (mState != WinState::Closed) return;  // OnDispose opened it again
  // With the default of 30 the object is kept for 30 seconds and Open can reuse it by clearing
  // this call; with 0 it goes now; with -1 neither branch runs and it stays.
  if (mCacheTime > 0) {
    Timer::Once(DestroyCall(), mCacheTime, true);
  } else if (mCacheTime == 0) {
    Destroy();
  }
}

// Shared by Dispose and by OnDestroy for a window destroyed while not Closed. The throw is caught
// so that the caller's remaining steps, such as caching or unregistering, still happen.
void Win::EndRun() {
  QueueVisible();
  Timer::StopCoroutine(mCoroutine);
  mCoroutine = {};
  try {
    OnDispose();
  } catch (const std::exception& e) {
    LogWithContext(e, this);
  }
}

void Win::Destroy() {
  if (!destroyed() && gameObject()) engine::Destroy(gameObject());
}

void Win::OnDestroy() {
  try {
    if (mPageMgr) mPageMgr->Destroy();
  } catch (const std::exception& e) {
    LogWithContext(e, this);
  }
  // A window that went through Dispose has had its OnDispose already; this covers an object
  // destroyed from outside while open or closing.
  if (mState != WinState::Closed) EndRun();
  Unregister(this);
  if (mLevel == WinLevel::General || mLevel == WinLevel::FullScreen) AssetManager::ReleaseAsset(0);
  OnDestroyed();
}

void Win::ReleaseHeld() {
  mPageMgr.reset();  // it holds this window
  mPageRoot = nullptr;
  mCoroutine = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

void Win::set_Level(WinLevel level) {
  if (level == mLevel) return;
  mLevel = level;
  if (IsOpen()) QueueVisible();
}

void Win::set_Opaque(bool opaque) {
  if (opaque == mOpaque) return;
  mOpaque = opaque;
  if (IsOpen()) QueueVisible();
}

void Win::set_SortOrder(int32_t order) {
  if (order == mSortOrder) return;
  mSortOrder = order;
  AddToRoot();
}

// Without a page root of its own the window's transform serves, so pages always have a parent to
// fall back on.
engine::Transform* Win::PageRoot() const { return mPageRoot ? mPageRoot.Get() : transform(); }

void Win::set_PageRoot(engine::Transform* root) {
  if (root == PageRoot()) return;
  // Accepts the window's own transform or one below it. Null, a destroyed transform or one from
  // elsewhere only logs, and the previous root stays.
  if (root && !root->destroyed() && (root == transform() || root->IsChildOf(transform()))) {
    mPageRoot = engine::Ref<engine::Transform>(root);
    return;
  }
  engine::Log::Warning("win's page root must be it's child [" + name() + "][" + (root ? root->name() : "null") +
                       "]");
}

}  // namespace orlith
