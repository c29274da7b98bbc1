// ui/win/page.h
#pragma once
// Page: a panel shown and hidden inside a window (Init, Hided, Hiding, Show), with
// initialise, show and hide hooks, an optional hide routine, an optional float
// behaviour (a press outside hides it), a cache time after which a hidden page is
// destroyed, and a mutex group (one shown page per group and window). A page either
// sits in its window from the start (it registers itself when it wakes) or is
// loaded by name through the window's PageManager. Main thread only.

#include <cstdint>
#include <string>

#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"
#include "platform/engine/value.h"

namespace orlith {

class Win;

class Page : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Page, engine::ScriptBehaviour)

 public:
  enum class PageState : int32_t { Init = 0, Hided = 1, Hiding = 2, Show = 3 };

  // ---- fields set in the page template
  int32_t mMutex = 0;      // 0: no group
  float mCacheTime = 0;    // seconds after hiding before destruction; 0 or less keeps it
  bool mFloat = false;     // a press outside hides it
  // ---- run-time state
  engine::Ref<Win> mWin;
  PageState mState = PageState::Init;
  engine::Value mArg;

  Win* GetWin() const;
  PageState State() const { return mState; }
  const engine::Value& ShowArg() const { return mArg; }
  bool IsShow() const { return mState == PageState::Show; }
  bool IsInit() const { return mState == PageState::Init; }
  float CacheTime() const { return mCacheTime; }
  void set_CacheTime(float seconds) { mCacheTime = seconds; }
  int32_t Mutex() const { return mMutex; }
  void set_Mutex(int32_t mutex);
  bool IsFloat() const { return mFloat; }
  void set_IsFloat(bool on);

  // "The same argument" is engine::Value equality: identity for objects and held
  // script values, none equal to none.
  void Show(engine::Value arg);
  void Hide();
  void DoHide();
  void Dispose();
  void Destroy();
  bool SetWin(Win* win);
  void FindWin();
  void OnGlobalTouch(engine::Ref<engine::Object> pressed);
  bool Watching() const { return watching_; }

  virtual void Refresh() {}
  virtual bool OnFloatCheck(engine::GameObject* target);

 protected:
  virtual void OnInit() {}
  virtual void OnDispose() {}
  virtual void OnShow();
  virtual engine::Routine OnHide();

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ReleaseHeld() override;

 private:
  engine::Routine DoHideAfter(engine::RoutineHandle hide);
  void Watch(bool on);
  Callback<void()> DestroyCall() { return Callback<void()>(this, &Page::Destroy); }
  bool watching_ = false;
};

ENGINE_DECLARE_ENUM(Page::PageState);

}  // namespace orlith
