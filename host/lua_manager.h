// host/lua_manager.h
#pragma once
// LuaManager: the script host, the module that owns the main Lua state. One frame
// after it is created it installs the script loader, opens the state, registers the
// bindings (bind_list.h), defines the globals, publishes itself as "LUA_M" and runs
// the script "entry"; from then on it runs the state's beats every frame and
// forwards application, scene and screen events to the callbacks scripts store on
// "LUA_M". Destroying it, quitting, or disposing its state from anywhere tears the
// host down once: OnLuaStateDispose is raised, the scripts' "OnDispose" runs, the
// state is disposed. On quit the host calls "OnQuit" in its own notice and tears
// down after every component has had its notice, so theirs still reach the state.
//
// Script errors inside a beat or a callback leave as script::ScriptError to the
// engine callback that made the call (the engine logs it) with the Lua stack as it
// was before. A failing "entry" leaves the state running without the scene and
// screen subscriptions; one that never loaded leaves its reason in entryLoadError.
//
// Main thread only; LuaFileLoader (lua_file_loader.h) serves other threads' states.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/core_module.h"
#include "platform/engine/event.h"
#include "platform/engine/input.h"
#include "platform/engine/screen.h"
#include "platform/engine/value.h"
#include "platform/script/reference.h"
#include "platform/script/state.h"

namespace orlith {

class LuaManager : public CoreModule<LuaManager> {
  ENGINE_SCRIPT(LuaManager, CoreModule<LuaManager>)

 public:
  static constexpr std::string_view LUA_Entry = "entry";

  // Raised once per start with the state, after the bindings and globals and before
  // the state is started.
  engine::Event<script::LuaState&> OnLuaStatePerStart;
  // Raised once per teardown with the state while it still runs, before the scripts'
  // "OnDispose": what holds script tables (the game-server session) finishes with
  // them here. A listener's exception is logged and the teardown goes on.
  engine::Event<script::LuaState&> OnLuaStateDispose;

  std::shared_ptr<script::LuaState> mLuaState;
  // The script-side asset loader component, made on first request.
  engine::Ref<engine::Component> mAssetLoader;

  // Callback slots: registry references of functions, 0 for none.
  int mOnPressEscape = 0, mOnLocal = 0, mOnFocus = 0, mOnPause = 0, mOnMemoryWarning = 0, mDoString = 0,
      mOnSceneLoaded = 0, mOnActiveSceneChanged = 0, mOnHandleError = 0, mOnTopError = 0, mOnScreenResize = 0,
      mOnScreenRotation = 0, mOnDeviceRotation = 0, mOnDispose = 0, mOnQuit = 0;

  // Kept for the scripts across host restarts within one process; the host never
  // reads them.
  inline static bool _IsReboot = false;
  inline static bool _IsEmgReboot = false;

  // ---- class-wide, on the current instance
  // The instance's state; null without a live instance.
  static std::shared_ptr<script::LuaState> mainState();
  static bool isStart();
  // Releases queued references, then a full collection.
  static void GC();
  // The platform's low-memory notice with its level text.
  static void OnMemoryWarning(std::string_view level);
  // The globals every state gets (EN_SKIP, the platform flags, ULog and its kin).
  static void PushGlobl(lua_State* L);
  // "__eq" of the framework's classes: same engine object, a destroyed one equal to nil.
  static int op_Equality(lua_State* L);

  // ---- calls into Lua
  // Calls the slot's function with zero, one or two values. A second value without
  // a first passes nil first. No-op for an empty slot or no state.
  void CallFunction(int funcRef, std::optional<engine::Value> first = std::nullopt,
                    std::optional<engine::Value> second = std::nullopt);
  static void DoString(std::string_view chunk, std::string_view chunkName);
  static void HandleError(std::string_view text, int code);
  // The localisation fallback: the scripts' "OnLocal" answer when it is a string,
  // else the key.
  static std::string GetLocal(std::string_view key);
  // The given reference when alive, else the function at the dotted name (stored
  // into function); false when none.
  static bool GetFunction(std::string_view fullName, script::LuaFunctionPtr& function);
  // Calls the named function once (no argument, or one); false when none.
  static bool CallFunction(std::string_view fullName);
  static bool CallFunction(std::string_view fullName, std::string_view arg);
  static bool CallFunction(std::string_view fullName, int arg);
  // Drops one hold of the reference now, or one frame later while a call of it runs.
  static void SafeDisposeFunction(const script::LuaFunctionPtr& function);
  static void SafeDisposeFunction(const script::LuaFunctionPtr& function, int generation);

  // Why the entry script did not load (not found, refused or not compiling); empty
  // before the start tried it and once it loaded, however its run went.
  const std::string& entryLoadError() const { return entryLoadError_; }

  // Makes the "assetLoader" component on the manager's object; until the script
  // asset loader exists nothing is made and scripts read nil.
  using AssetLoaderFactory = std::function<engine::Ref<engine::Component>(engine::GameObject&)>;
  static AssetLoaderFactory& MakeAssetLoader();

  // Registers the class "LuaManager" in the open module.
  static void Register(lua_State* L);

 protected:
  virtual void OnLoadLibs(script::LuaState& state);
  virtual void OnBind(script::LuaState& state);

  engine::Routine StartRoutine() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnApplicationFocus(bool focus) override;
  void OnApplicationPause(bool pause) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  friend struct LuaManagerAccess;

  bool HasState() const { return mLuaState && mLuaState->IsOpen(); }
  void Teardown();
  void Subscribe();
  void Unsubscribe();
  void ListenToRotation();
  void OnAssetRelease(int level);
  void OnScreenResize();
  void OnScreenRotation(engine::ScreenOrientation orientation);
  void OnDeviceRotation(engine::DeviceOrientation orientation);

  int destroyedHandler_ = 0;
  int sceneLoadedHandler_ = 0;
  int activeSceneHandler_ = 0;
  int assetReleaseHandler_ = 0;
  int localFallback_ = 0;
  std::string entryLoadError_;
  int quitHandler_ = 0;
  bool quitHeard_ = false;
  // The closed state stays readable (as none) until the manager goes: a teardown run
  // from the state's own destroyed event must not free the state under it.
  std::shared_ptr<script::LuaState> closed_;
};

}  // namespace orlith
