// ui/win/win.h
#pragma once
// Win: the window manager of the canvas UI. A window is a scene object with a Win
// component, loaded by name from the asset system, instantiated once under the one
// WinRoot, kept in a class-wide registry under that name and driven through a small
// state machine (Closed, Closing, Init, Opening, Opened) with overridable hooks and
// optional open and close routines. Closed windows stay cached for CacheTime before
// they are destroyed. The stacking and visibility pass (win_stack.cpp) decides which
// open windows show, which one has the focus, and closes float windows on a press
// outside them. Windows host pages (page_manager.h).
//
// Hooks may open, close or dispose windows re-entrantly: every walk of the registry
// runs over a snapshot and every hook is followed by a fresh look at the state.
// Routines run on the Timer's host, so deactivating a window never stops them.
// Main thread only. Scripts see the class "Win" (win_script.cpp): open and close by
// name, template or window, and the hooks of plain windows reported to one handler.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/routine.h"
#include "platform/engine/transform.h"
#include "platform/engine/value.h"
#include "platform/script/lua.h"
#include "ui/win/iwin.h"

namespace orlith {

class Asset;
class Page;
class PageManager;
class WinRoot;

class Win : public engine::ScriptBehaviour, public IWin {
  ENGINE_SCRIPT(Win, engine::ScriptBehaviour)

 public:
  enum class WinLevel : int32_t { Float = 0, Pop = 1, General = 2, FullScreen = 3 };
  enum class WinState : int32_t { Closed = 0, Closing = 1, Init = 2, Opening = 3, Opened = 4 };
  // True: the name (or group) is banned at this moment.
  using BanCheck = std::function<bool(const std::string& name)>;
  // Hears the hooks of plain windows (those that keep Win's own OnInit, OnOpen,
  // OnClose, OnFocus and OnDispose): the hook's name and its argument (OnInit's
  // argument, OnFocus's flag, else none). A throw is logged with the window.
  using EventSink = std::function<void(Win* win, std::string_view hook, const engine::Value& arg)>;

  // The one loader of window assets: a component on the Timer's hidden object.
  class WinLoader final : public engine::ScriptBehaviour, public IAssetLoader {
    ENGINE_SCRIPT(WinLoader, engine::ScriptBehaviour)

   public:
    void Load(const std::string& winName, const engine::Value& initArg);
    void OnAssetAdd(Asset*) override {}
    void OnAssetComplete(Asset* asset) override;
    bool Contains(const Asset* asset) const override;
    engine::Object* LoaderObject() override { return this; }
    // The assets still wanted, with the argument to open their window with (none
    // once opened).
    struct Pending {
      engine::Ref<Asset> asset;
      engine::Value arg;
    };
    std::vector<Pending> mWinAssets;

   protected:
    void ReleaseHeld() override;

   private:
    void Forget(Asset* asset);
  };

  // ---- fields set in the window template
  WinLevel mLevel = WinLevel::General;
  bool mOpaque = true;
  int32_t mSortOrder = 0;
  float mCacheTime = 30;  // seconds; 0 destroys on close, below 0 keeps for good
  std::string group;
  engine::Ref<engine::Transform> mPageRoot;
  // ---- run-time state
  WinState mState = WinState::Closed;
  std::unique_ptr<PageManager> mPageMgr;
  engine::RoutineHandle mCoroutine;

  Win();
  ~Win() override;

  // ---- class-wide
  static void Open(std::string_view winName, const engine::Value& initArg);
  template <class T>
  static void Open(const engine::Value& initArg) {
    Open(T::StaticType().Name(), initArg);
  }
  static void Close(std::string_view winName);
  template <class T>
  static void Close();
  static void CloseGroup(std::string_view group);
  static void CloseAll();
  static Win* Get(std::string_view winName, bool includeClosed);
  template <class T>
  static T* Get(bool includeClosed);
  static void Ban(const std::string& winName, BanCheck checker);
  static void BanGroup(const std::string& group, BanCheck checker);
  static void CreateWin(const std::string& winName, const engine::Value& initArg, engine::GameObject* prefab);

  static WinRoot* Root();
  static bool SetRoot(WinRoot* root);
  // The registered windows in registry (insertion) order.
  static std::vector<engine::Ref<Win>> Wins();
  static Win* Focus();
  static void set_Focus(Win* win);
  static WinLoader* Loader();
  // The visibility pass and the press handler (win_stack.cpp).
  static void SetEventSink(EventSink sink);
  static const EventSink& GetEventSink();
  static const Callback<void()>& CheckVisible();
  static void OnGlobalPress(engine::Ref<engine::Object> pressed);
  static bool NoFloat();
  // The script class "Win" (win_script.cpp).
  static void Register(lua_State* L);
  // Back to the start: no root, no registry, no bans, no focus, no sink. Tests.
  static void ResetForTests();

  // ---- instance
  void Open(engine::Value arg) override;
  void Close() override;
  void Return() override {}
  void Refresh() override {}
  void Help() override {}
  virtual bool IsAlive() const;
  void Dispose();
  void Destroy();
  void AddToRoot();

  WinLevel Level() const { return mLevel; }
  void set_Level(WinLevel level);
  bool Opaque() const { return mOpaque; }
  void set_Opaque(bool opaque);
  int32_t SortOrder() const { return mSortOrder; }
  void set_SortOrder(int32_t order);
  float CacheTime() const { return mCacheTime; }
  void set_CacheTime(float seconds) { mCacheTime = seconds; }
  engine::Transform* PageRoot() const;
  void set_PageRoot(engine::Transform* root);
  bool IsOpen() const { return IsAlive(); }
  WinState State() const { return mState; }
  bool IsFocus() const { return Focus() == this; }

  // ---- pages (page_manager.h)
  void ShowPage(const std::string& pageName, const engine::Value& arg = engine::Value(),
                engine::Transform* parent = nullptr, const std::string& assetName = {});
  void RegisterPage(Page* page);
  void RefreshAllPage();
  void HideAllPage();
  void MutexPage(Page* page);
  PageManager* PageMgr() const { return mPageMgr.get(); }
  template <class T>
  T* GetPage(int32_t mutex, bool includeHide);
  template <class T>
  T* GetPage(const std::string& pageName, bool includeHide);
  template <class T>
  T* HidePage(const std::string& pageName);

 protected:
  virtual void OnInit(const engine::Value& arg);
  virtual engine::Routine OnOpen();
  virtual engine::Routine OnClose();
  virtual void OnFocus(bool focus);
  virtual void OnDispose();
  virtual void OnDestroyed() {}

  void OnDestroy() override;
  void ReleaseHeld() override;

 private:
  friend class WinRoot;
  engine::Routine OnOpening();
  engine::Routine OnClosing();
  // Calls OnOpen or OnClose and waits for the routine it returned. *ok stays false
  // when the hook or its routine threw (the window is then disposed) or when the
  // hook changed the window's state.
  engine::Routine RunHook(engine::Routine (Win::*hook)(), const char* what, bool* ok);
  void QueueVisible() const;
  // Tells the event sink, if any, of a hook.
  void Report(std::string_view hook, const engine::Value& arg = engine::Value());
  // The end of an open or close: the visibility pass queued, the routine stopped,
  // OnDispose (a throw logged).
  void EndRun();
  static void Unregister(Win* win);
  // The key of the delayed destruction. Made on each use, never stored: a callback
  // on this window pins it, and the window holding its own would never be freed.
  Callback<void()> DestroyCall() { return Callback<void()>(this, &Win::Destroy); }
};

ENGINE_DECLARE_ENUM(Win::WinLevel);
ENGINE_DECLARE_ENUM(Win::WinState);

// Plays the object's animation adapter forwards or in reverse and gives the
// adapter's wait while it plays; none without an adapter or once it stopped.
engine::Routine PlayAdapter(engine::GameObject* go, bool forward);

// Logs a hook's failure with the window (or page) as context.
void LogWithContext(const std::exception& e, const engine::Object* where);

template <class T>
void Win::Close() {
  Win* named = Get(T::StaticType().Name(), false);
  if (named && named->template IsA<T>()) {
    named->Close();
    return;
  }
  for (const engine::Ref<Win>& w : Wins()) {
    if (w.Live() && w->template IsA<T>() && w->IsOpen()) w->Close();
  }
}

template <class T>
T* Win::Get(bool includeClosed) {
  if (Win* named = Get(T::StaticType().Name(), true); named && named->template IsA<T>()) {
    return includeClosed || named->IsOpen() ? static_cast<T*>(named) : nullptr;
  }
  for (const engine::Ref<Win>& w : Wins()) {
    if (w.Live() && w->template IsA<T>() && (includeClosed || w->IsOpen())) return static_cast<T*>(w.Get());
  }
  return nullptr;
}

}  // namespace orlith
