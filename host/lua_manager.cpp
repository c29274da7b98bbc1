/*
 * Hosts one Lua state inside an engine component: builds it, runs the entry script, beats it with
 * the frame callbacks, passes engine events to script callbacks and takes it down. Scripts hand in
 * their callbacks as properties of the manager; an int field holds the Lua registry reference,
 * with 0 for none, and CallFunction turns such a reference into a protected call. StartRoutine
 * depends on its order: loader, state, libraries, bindings, globals, entry script, then the event
 * subscriptions. Teardown undoes this and can be reached from OnDestroy, from quit or from the
 * state's own destruction. The static calls into Lua find the manager through Instance() and cope
 * with there being none.
 */
#include "host/lua_manager.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <exception>
#include <utility>

#include "assets/core/asset_manager.h"
#include "core/log_rec.h"
#include "util/security/scramble_step.h"
#include "core/screen_event.h"
#include "core/engine_extend.h"
#include "host/bind_list.h"
#include "host/localization.h"
#include "host/lua_file_loader.h"
#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"
#include "platform/script/any.h"
#include "platform/script/checks.h"
#include "platform/script/coroutine_waits.h"
#include "platform/script/guard.h"
#include "platform/script/native_modules.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"
#include "platform/script/universe_lock.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaManager, "Orlith.LuaManager", "Orlith.Host")

namespace {

// Restores a Lua stack height on every way out of a scope.
class TopGuard {
 public:
  explicit TopGuard(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~TopGuard() {
    if (L_) lua_settop(L_, top_);
  }
  TopGuard(const TopGuard&) = delete;
  TopGuard& operator=(const TopGuard&) = delete;
  // The height before the guarded scope pushed anything, so top() + 1 is the index of the first
  // value pushed after the guard was made.
  int top() const { return top_; }

 private:
  lua_State* L_;
  int top_;
};

// ---------------------------------------------------------------------------
// Script log lines

std::string Address(std::string_view kind, const void* p) {
  // A pointer of 0x1f40 with the kind "table" gives "table:0x1f40".
  return fmt::format("{}:0x{:x}", kind, reinterpret_cast<uintptr_t>(p));
}

// Turns one argument into log text by its Lua type. Tables show their address and their __tostring
// is not called; userdata goes through its native object instead.
std::string ValueText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNONE: return "none";
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? "True" : "False";
    // Read as a number on purpose: lua_tolstring would turn the stack slot itself into a string.
    case LUA_TNUMBER: return engine::Value(lua_tonumber(L, index)).ToString();
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      // Built with the length, so a string with zero bytes inside is kept whole.
      return std::string(s, len);
    }
    case LUA_TTABLE: return Address("table", lua_topointer(L, index));
    case LUA_TFUNCTION: return Address("function", lua_topointer(L, index));
    case LUA_TTHREAD: return Address("thread", lua_topointer(L, index));
    case LUA_TLIGHTUSERDATA: return Address("lightuserdata", lua_touserdata(L, index));
    case LUA_TUSERDATA: return script::ToAny(L, index).value.ToString();
    default: return {};
  }
}

// Joins the arguments with four spaces, so ULog("a", nil, true) writes "a    nil    True". The log
// type is a template argument because a plain Lua C function has no other place to carry it.
template <engine::LogType Type>
int ScriptLog(lua_State* L) {
  // A failure while building the text is logged here, so a log call does not break the script that
  // made it.
  try {
    std::string line;
    int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
      if (i > 1) line += "    ";
      line += ValueText(L, i);
    }
    engine::Log::Write(Type, line);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Callback slots as script properties

struct SlotInfo {
  std::string_view luaName;
  // A pointer to member, so one getter and one setter template can serve every row; the field it
  // names holds a registry reference, or 0.
  int LuaManager::*field;
  // Used for the text of the wrong-argument error in SetSlot.
  std::string_view setter;
};

// A row's position is the template argument of its GetSlot and SetSlot. Teardown walks the same
// table to zero the fields, so a new callback field needs a row here both to be reachable as a
// property and to be cleared at the end.
constexpr SlotInfo kSlots[] = {
    {"DoString", &LuaManager::mDoString, "set_doString"},
    {"OnLocal", &LuaManager::mOnLocal, "set_onLocal"},
    {"OnPressEscape", &LuaManager::mOnPressEscape, "set_onPressEscape"},
    {"OnFocus", &LuaManager::mOnFocus, "set_onFocus"},
    {"OnPause", &LuaManager::mOnPause, "set_onPause"},
    {"OnMemoryWarning", &LuaManager::mOnMemoryWarning, "set_onMemoryWarning"},
    {"OnSceneLoaded", &LuaManager::mOnSceneLoaded, "set_onSceneLoaded"},
    {"OnActiveSceneChanged", &LuaManager::mOnActiveSceneChanged, "set_onActiveSceneChanged"},
    {"OnHandleError", &LuaManager::mOnHandleError, "set_onHandleError"},
    {"OnTopError", &LuaManager::mOnTopError, "set_onTopError"},
    {"OnScreenResize", &LuaManager::mOnScreenResize, "set_onScreenResize"},
    {"OnScreenRotation", &LuaManager::mOnScreenRotation, "set_onScreenRotation"},
    {"OnDeviceRotation", &LuaManager::mOnDeviceRotation, "set_onDeviceRotation"},
    {"OnDispose", &LuaManager::mOnDispose, "set_onDispose"},
    {"OnQuit", &LuaManager::mOnQuit, "set_onQuit"},
};

// Callers use the result without a null test, so they count on TypeError not returning.
LuaManager* CheckManager(lua_State* L) {
  LuaManager* m = script::CheckObject<LuaManager>(L, 1);
  if (!m) script::TypeError(L, 1, "LuaManager");
  return m;
}

template <size_t I>
int GetSlot(lua_State* L) {
  LuaManager* m = CheckManager(L);
  int id = m->*kSlots[I].field;
  if (id > 0) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, id);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

}  // namespace

// Reaches the manager's private rotation handlers from the slot setters.
struct LuaManagerAccess {
  static void ListenToRotation(LuaManager& m) { m.ListenToRotation(); }
};

namespace {

// The argument is checked before anything changes, so a wrong type leaves the old callback in
// place. Assigning nil clears the slot.
template <size_t I>
int SetSlot(lua_State* L) {
  script::CheckCount(L, 2);
  LuaManager* m = CheckManager(L);
  int& id = m->*kSlots[I].field;
  int type = lua_type(L, 2);
  if (type != LUA_TNIL && type != LUA_TFUNCTION) {
    script::RaiseError(L, "LuaMain." + std::string(kSlots[I].setter) +
                              "(LuaMain main, LuaFunction func = nil), the arg 2 must be LuaFunction or nil");
  }
  if (id > 0) luaL_unref(L, LUA_REGISTRYINDEX, id);
  // Zeroed before the new reference is made: luaL_ref can raise an error, and the field must not
  // then keep a number that was already released and may be given out again.
  id = 0;
  if (type == LUA_TFUNCTION) {
    // luaL_ref pops the value it stores, hence the copy. For a function it returns a positive
    // number, which is what lets 0 mean an empty slot.
    lua_pushvalue(L, 2);
    id = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  // These two slots decide whether the manager listens for rotation at all, so a change to either
  // one refreshes both listeners.
  if (kSlots[I].field == &LuaManager::mOnScreenRotation || kSlots[I].field == &LuaManager::mOnDeviceRotation) {
    LuaManagerAccess::ListenToRotation(*m);
  }
  return 0;
}

// Expands to one Property call per row of kSlots, in table order.
template <size_t... I>
void RegisterSlots(script::Registrar& r, std::index_sequence<I...>) {
  (r.Property(kSlots[I].luaName, GetSlot<I>, SetSlot<I>), ...);
}

int GetIsGet(lua_State* L) {
  lua_pushboolean(L, 1);
  return 1;
}
// Accepts the assignment and drops it: a script may set isGet without an error and still reads
// true afterwards.
int SetIsGet(lua_State*) { return 0; }

// The flag's address is the template argument, so the getter needs no manager and does not look at
// its arguments.
template <bool* Flag>
int GetFlag(lua_State* L) {
  lua_pushboolean(L, *Flag);
  return 1;
}

// One argument: the value; two or more: the second.
template <bool* Flag>
int SetFlag(lua_State* L) {
  int n = lua_gettop(L);
  // Called without arguments, the flag keeps its value.
  if (n == 0) return 0;
  *Flag = script::CheckBoolean(L, n == 1 ? 1 : 2);
  return 0;
}

// Creates the loader on the first read, on the manager's own game object, and again when the
// earlier one is no longer live. With no factory set, the reference is pushed as it stands.
int GetAssetLoader(lua_State* L) {
  if (lua_gettop(L) == 0) throw script::ScriptError("LuaMain.GetAssetLoader is a instance function");
  LuaManager* m = CheckManager(L);
  if (!m->mAssetLoader.Live() && LuaManager::MakeAssetLoader()) {
    m->mAssetLoader = LuaManager::MakeAssetLoader()(*m->gameObject());
  }
  script::PushObject(L, m->mAssetLoader);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Class-wide

std::shared_ptr<script::LuaState> LuaManager::mainState() {
  // Shares ownership: a caller that holds the result keeps the object, but Teardown still disposes
  // of the state inside it.
  LuaManager* m = Instance();
  return m ? m->mLuaState : nullptr;
}

// Turns true as soon as StartRoutine has made the state, which is before the entry script has run
// and before the event subscriptions exist.
bool LuaManager::isStart() {
  LuaManager* m = Instance();
  return m && m->mLuaState && m->mLuaState->L();
}

void LuaManager::GC() {
  LuaManager* m = Instance();
  if (m && m->HasState()) m->mLuaState->Collect();
}

void LuaManager::OnMemoryWarning(std::string_view level) {
  engine::Log::Warning("receive memory warning level = " + std::string(level));
  // A decimal integer, blanks around it allowed; anything else is level 0.
  std::string_view text = level;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // std::from_chars takes a minus sign but no plus, so the plus is removed by hand: " +80 " gives
  // 80.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end must be compared as well as the error code: for "15x" from_chars succeeds with 15 and
  // stops at the x, and the level becomes 0. A number too large for int also ends up as 0.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) value = 0;
  // Assets are released first and without a manager too; the scripts then get the parsed level,
  // not the text.
  AssetManager::ReleaseAsset(value);
  if (LuaManager* m = Instance()) m->CallFunction(m->mOnMemoryWarning, engine::Value(value));
}

// Sets the globals the entry script may read, so it has to run before DoFile. The false platform
// flags are set as well, so they read as false and not as nil.
void LuaManager::PushGlobl(lua_State* L) {
  lua_pushnumber(L, zorv::security::EN_SKIP);
  lua_setglobal(L, "EN_SKIP");
  for (const char* name : {"DEBUG", "ENGINE_EDITOR", "IOS", "OHOS", "WEBGL"}) {
    lua_pushboolean(L, 0);
    lua_setglobal(L, name);
  }
  lua_pushboolean(L, 1);
  lua_setglobal(L, "ADR");
  lua_pushcfunction(L, script::Guarded<ScriptLog<engine::LogType::Log>>);
  lua_setglobal(L, "ULog");
  lua_pushcfunction(L, script::Guarded<ScriptLog<engine::LogType::Warning>>);
  lua_setglobal(L, "ULogWarning");
  lua_pushcfunction(L, script::Guarded<ScriptLog<engine::LogType::Error>>);
  lua_setglobal(L, "ULogError");
}

int LuaManager::op_Equality(lua_State* L) { return script::ObjectEquals(L); }

// Returns a reference to the one stored factory, so the same call serves to set it and to use it.
// As a function-local static it is built on first use, whatever the order in which other static
// objects are set up.
LuaManager::AssetLoaderFactory& LuaManager::MakeAssetLoader() {
  static AssetLoaderFactory factory;
  return factory;
}

void LuaManager::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginClass<LuaManager>("LuaManager");
  r.Metamethod("__eq", op_Equality);
  r.Metamethod("__tostring", script::ObjectToString);
  r.Property("isGet", GetIsGet, SetIsGet);
  r.Property("isReboot", GetFlag<&_IsReboot>, SetFlag<&_IsReboot>);
  r.Property("isEmgReboot", GetFlag<&_IsEmgReboot>, SetFlag<&_IsEmgReboot>);
  RegisterSlots(r, std::make_index_sequence<std::size(kSlots)>{});
  r.Property("assetLoader", GetAssetLoader);
  r.EndClass();
  r.EndModule();
}

// ---------------------------------------------------------------------------
// Calls into Lua

void LuaManager::CallFunction(int funcRef, std::optional<engine::Value> first, std::optional<engine::Value> second) {
  // An empty slot or a closed state ends the call quietly, so the event handlers pass their slot
  // without testing it.
  if (funcRef <= 0 || !mLuaState || !mLuaState->L()) return;
  lua_State* L = mLuaState->L();
  // Taken before the TopGuard, so on the way out the stack is restored while the lock is still
  // held.
  script::UniverseGuard universe(L);
  TopGuard guard(L);
  // Pushed first so that its index is known: with 3 values on the stack it sits at 4, the function
  // at 5 and the arguments from 6, and lua_pcall gets 4 as its message handler.
  script::PushTraceback(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, funcRef);
  if (!lua_isfunction(L, -1)) return;
  int nargs = 0;
  // A second argument without a first sends nil in first place, so the callback still finds it in
  // its second parameter.
  if (second) {
    if (first) {
      script::PushAny(L, *first);
    } else {
      lua_pushnil(L);
    }
    script::PushAny(L, *second);
    nargs = 2;
  } else if (first) {
    script::PushAny(L, *first);
    nargs = 1;
  }
  if (lua_pcall(L, nargs, 0, guard.top() + 1) != 0) {
    // The text is read while the error value is still on the stack; the guard drops it when the
    // exception leaves. A script error thus reaches the caller as a C++ exception, with the last
    // native error attached.
    std::string text = script::ErrorText(L);
    throw script::ScriptError(text, script::TakeLastNativeError(L));
  }
}

void LuaManager::DoString(std::string_view chunk, std::string_view chunkName) {
  // Does not compile the chunk itself: it goes to the function the scripts put in the DoString
  // slot, and without one nothing runs.
  if (LuaManager* m = Instance()) m->CallFunction(m->mDoString, engine::Value(chunk), engine::Value(chunkName));
}

void LuaManager::HandleError(std::string_view text, int code) {
  if (LuaManager* m = Instance()) m->CallFunction(m->mOnHandleError, engine::Value(text), engine::Value(code));
}

// Asks the OnLocal callback for a text and falls back to the key itself: without a manager, a
// state or a callback, or when the answer is not a string. A script error is thrown, not replaced
// by the key.
std::string LuaManager::GetLocal(std::string_view key) {
  LuaManager* m = Instance();
  if (!m || !m->HasState() || m->mOnLocal <= 0) return std::string(key);
  lua_State* L = m->mLuaState->L();
  script::UniverseGuard universe(L);
  TopGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, m->mOnLocal);
  script::PushString(L, key);
  if (lua_pcall(L, 1, 1, 0) != 0) {
    std::string text = script::ErrorText(L);
    throw script::ScriptError(text, script::TakeLastNativeError(L));
  }
  // Tests the type and not convertibility, so a returned number counts as no answer.
  if (lua_type(L, -1) != LUA_TSTRING) return std::string(key);
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  // The copy is made before the guard pops the value, after which Lua would be free to collect the
  // string.
  return std::string(s, len);
}

// The function parameter doubles as the caller's cache: while it is alive it is kept and fullName
// is not looked at, so one variable must serve one name. Without a state the old reference is
// cleared.
bool LuaManager::GetFunction(std::string_view fullName, script::LuaFunctionPtr& function) {
  if (function && function->IsAlive()) return true;
  LuaManager* m = Instance();
  if (!m || !m->HasState()) {
    function = nullptr;
    return false;
  }
  function = m->mLuaState->GetFunction(fullName);
  return function != nullptr;
}

namespace {

// Returns false when no function of that name is found; an error inside the function is thrown
// instead. The arguments must be pushed between BeginPCall and PCall, onto the frame the former
// opens.
template <class... A>
bool CallByName(std::string_view fullName, const A&... args) {
  script::LuaFunctionPtr function;
  if (!LuaManager::GetFunction(fullName, function)) return false;
  [[maybe_unused]] lua_State* L = function->L();
  script::UniverseGuard universe(L);
  function->BeginPCall();
  (script::PushString(L, args), ...);
  function->PCall();  // a failure closes the frame and leaves the reference undisposed
  function->EndPCall();
  function->Dispose();
  return true;
}

}  // namespace

bool LuaManager::CallFunction(std::string_view fullName) { return CallByName(fullName); }

bool LuaManager::CallFunction(std::string_view fullName, std::string_view arg) { return CallByName(fullName, arg); }

// Repeats the sequence of CallByName because that one pushes its arguments as strings, while this
// one has to reach Lua as a number.
bool LuaManager::CallFunction(std::string_view fullName, int arg) {
  script::LuaFunctionPtr function;
  if (!GetFunction(fullName, function)) return false;
  script::UniverseGuard universe(function->L());
  function->BeginPCall();
  lua_pushnumber(function->L(), arg);
  function->PCall();
  function->EndPCall();
  function->Dispose();
  return true;
}

void LuaManager::SafeDisposeFunction(const script::LuaFunctionPtr& function) {
  LuaManager* m = Instance();
  if (!function || !m) return;
  // With no calls counted the function goes at once. Otherwise the disposal waits a frame on the
  // manager, and the lambda takes its own copy of the pointer since the caller's may be gone by
  // then. Without a manager nothing is disposed of.
  if (function->CallCount() == 0) {
    function->Dispose();
    return;
  }
  m->StartWait(engine::Wait::Frame(), [function] { function->Dispose(); });
}

void LuaManager::SafeDisposeFunction(const script::LuaFunctionPtr& function, int generation) {
  LuaManager* m = Instance();
  if (!function || !m) return;
  if (function->CallCount() == 0) {
    function->Dispose(generation);
    return;
  }
  // The generation is captured too, so the later disposal uses the value the caller passed and not
  // one read a frame later.
  m->StartWait(engine::Wait::Frame(), [function, generation] { function->Dispose(generation); });
}

// ---------------------------------------------------------------------------
// Start

void LuaManager::OnLoadLibs(script::LuaState& state) { script::OpenNativeModules(state.L()); }

void LuaManager::OnBind(script::LuaState& state) {
  lua_State* L = state.L();
  LuaBindCustom::Bind(L);
  LuaBindCustom::BindByName(L);
  // Needs the component itself, not just the state, so the binding happens per manager.
  script::RegisterCoroutineWaits(L, engine::Ref<engine::Behaviour>(this));
}

engine::Routine LuaManager::StartRoutine() {
  // The state is made a frame after the routine starts, so listeners added to OnLuaStatePerStart
  // in between are still called.
  co_await engine::NextFrame{};
  // Must come before DoFile, which reads the entry script through the current loader.
  LuaFileLoader::Create();
  mLuaState = script::LuaState::Create();
  // Holds a Ref and not a bare this: the state can outlive the manager through other owners, and
  // Get() then gives null.
  destroyedHandler_ = mLuaState->OnDestroyed().Add([self = engine::Ref<LuaManager>(this)] {
    if (LuaManager* m = self.Get()) m->Teardown();
  });
  // Added after the player's own listener (a new player clears the scene), so this
  // runs once every component has heard quit.
  quitHandler_ = engine::Application::quitting().Add([self = engine::Ref<LuaManager>(this)] {
    // quitHeard_ is set by OnApplicationQuit; a quit notice that arrives without it leaves the
    // teardown to OnDestroy.
    if (LuaManager* m = self.Get(); m && m->quitHeard_) m->Teardown();
  });
  lua_State* L = mLuaState->L();
  OnLoadLibs(*mLuaState);
  // Drops whatever opening the libraries left, so binding begins on an empty stack.
  lua_settop(L, 0);
  OnBind(*mLuaState);
  PushGlobl(L);
  // Listeners find the libraries, bindings and globals in place, but the state not yet started and
  // the value types not yet bound.
  if (!OnLuaStatePerStart.Empty()) OnLuaStatePerStart.Raise(*mLuaState);
  mLuaState->Start();
  LuaBindCustom::BindValueTypes(L);
  // LUA_M has to exist before the entry script runs, since that is how the script reaches the
  // callback slots.
  script::PushObject(L, this);
  lua_setglobal(L, "LUA_M");
  // Keys the localisation table lacks are asked of the scripts.
  L::RemoveFallback(std::exchange(localFallback_, 0));
  // GetLocal returns the key when the scripts have no answer, so this fallback yields a text
  // unless the callback fails. The handle is kept for Unsubscribe.
  localFallback_ = L::AddFallback([](std::string_view key) -> std::optional<std::string> { return GetLocal(key); });
  // A failing entry script ends the start here (the engine logs it): the state stays
  // and beats on, without the subscriptions below.
  mLuaState->DoFile(LUA_Entry, &entryLoadError_);
  if (!HasState()) co_return;  // torn down by the entry script
  Subscribe();
}

// The handlers capture a bare this, so they must be gone before the object is; Teardown sees to
// that through Unsubscribe.
void LuaManager::Subscribe() {
  sceneLoadedHandler_ = engine::SceneManager::sceneLoaded().Add([this](engine::Ref<engine::Scene> scene, auto) {
    // A scene that is no longer live is reported with an empty name, so the callback still gets a
    // string.
    CallFunction(mOnSceneLoaded, engine::Value(scene.Live() ? scene->name() : std::string()));
  });
  activeSceneHandler_ =
      engine::SceneManager::activeSceneChanged().Add([this](engine::Ref<engine::Scene> from, engine::Ref<engine::Scene> to) {
        CallFunction(mOnActiveSceneChanged, engine::Value(from.Live() ? from->name() : std::string()),
                     engine::Value(to.Live() ? to->name() : std::string()));
      });
  // This one has no handle: it is removed by building an equal delegate from the same object and
  // method.
  ScreenEvent::AddOnResize(ScreenEvent::Resize(this, &LuaManager::OnScreenResize));
  assetReleaseHandler_ = AssetManager::OnReleaseAsset().Add([this](int32_t level) { OnAssetRelease(level); });
}

// Taking each handle with an exchange leaves 0 behind, so a second run cannot remove a handle
// again.
void LuaManager::Unsubscribe() {
  // The rotation handlers go too: idle with the slots cleared, but a listener would
  // keep the screen poller running and pin this object's memory.
  ScreenEvent::RemoveOnRotation(ScreenEvent::Rotation(this, &LuaManager::OnScreenRotation));
  ScreenEvent::RemoveOnDeviceRotation(ScreenEvent::DeviceRotation(this, &LuaManager::OnDeviceRotation));
  engine::Application::quitting().Remove(std::exchange(quitHandler_, 0));
  engine::SceneManager::sceneLoaded().Remove(std::exchange(sceneLoadedHandler_, 0));
  engine::SceneManager::activeSceneChanged().Remove(std::exchange(activeSceneHandler_, 0));
  ScreenEvent::RemoveOnResize(ScreenEvent::Resize(this, &LuaManager::OnScreenResize));
  AssetManager::OnReleaseAsset().Remove(std::exchange(assetReleaseHandler_, 0));
  L::RemoveFallback(std::exchange(localFallback_, 0));
}

// Removes before adding, so replacing one callback with another leaves a single listener. An empty
// slot ends with none.
void LuaManager::ListenToRotation() {
  ScreenEvent::RemoveOnRotation(ScreenEvent::Rotation(this, &LuaManager::OnScreenRotation));
  if (mOnScreenRotation > 0) ScreenEvent::AddOnRotation(ScreenEvent::Rotation(this, &LuaManager::OnScreenRotation));
  ScreenEvent::RemoveOnDeviceRotation(ScreenEvent::DeviceRotation(this, &LuaManager::OnDeviceRotation));
  if (mOnDeviceRotation > 0) {
    ScreenEvent::AddOnDeviceRotation(ScreenEvent::DeviceRotation(this, &LuaManager::OnDeviceRotation));
  }
}

// ---------------------------------------------------------------------------
// Per frame and events

void LuaManager::Update() {
  if (!HasState()) return;
  script::LuaState& state = *mLuaState;
  // Held over the beat, the queued releases and the Escape callback. CallFunction takes it again
  // on the same thread, so the lock has to be re-entrant.
  script::UniverseGuard universe(state.L());
  int top = lua_gettop(state.L());
  if (state.Update(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime()) != 0) state.ThrowBeatError();
  // The beat's leftover goes first, so a failing Escape callback cannot leave it.
  lua_settop(state.L(), top);
  state.ReleaseQueuedRefs();
  // Comes after the beat, so scripts have had their update for this frame when the callback runs.
  if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) CallFunction(mOnPressEscape);
}

void LuaManager::LateUpdate() {
  if (!HasState()) return;
  script::LuaState& state = *mLuaState;
  script::UniverseGuard universe(state.L());
  int top = lua_gettop(state.L());
  if (state.LateUpdate() != 0) state.ThrowBeatError();
  lua_settop(state.L(), top);
  // The collection step follows the restored stack, so values the beat left there no longer keep
  // objects alive.
  state.StepCollect();
}

void LuaManager::FixedUpdate() {
  if (!HasState()) return;
  script::LuaState& state = *mLuaState;
  script::UniverseGuard universe(state.L());
  int top = lua_gettop(state.L());
  if (state.FixedUpdate(engine::Time::fixedDeltaTime()) != 0) state.ThrowBeatError();
  lua_settop(state.L(), top);
}

void LuaManager::OnApplicationFocus(bool focus) { CallFunction(mOnFocus, engine::Value(focus)); }

void LuaManager::OnApplicationPause(bool pause) { CallFunction(mOnPause, engine::Value(pause)); }

void LuaManager::OnApplicationQuit() {
  LogRec::Stop();
  try {
    CallFunction(mOnQuit);
  } catch (const std::exception& e) {
    // Logged as the engine would, and the host still goes down now.
    engine::Log::Exception(e);
  }
  // The components made after the host hear quit after it, and their tables still
  // need the state: the teardown waits for the end of the quit notices.
  if (quitHandler_ != 0) {
    // The quit listener from StartRoutine reads this and does the teardown when its turn comes.
    quitHeard_ = true;
    return;
  }
  // Reached when no quit listener stands, for instance when the application quits before
  // StartRoutine got that far; no later notice would then do the work.
  Teardown();
}

void LuaManager::OnScreenResize() { CallFunction(mOnScreenResize); }

void LuaManager::OnScreenRotation(engine::ScreenOrientation orientation) {
  // The enum reaches the script as a plain integer.
  CallFunction(mOnScreenRotation, engine::Value(static_cast<int32_t>(orientation)));
}

void LuaManager::OnDeviceRotation(engine::DeviceOrientation orientation) {
  CallFunction(mOnDeviceRotation, engine::Value(static_cast<int32_t>(orientation)));
}

void LuaManager::OnAssetRelease(int level) {
  // Level 50 also collects the Lua state, level 49 does not.
  if (level >= 50 && HasState()) mLuaState->Collect();
}

// ---------------------------------------------------------------------------
// Teardown

void LuaManager::OnDestroy() { Teardown(); }

void LuaManager::Teardown() {
  // First, while the host and its state still stand: the session's table may still
  // call into both.
  if (std::shared_ptr<script::LuaState> state = mLuaState; state && state->IsOpen()) {
    // A listener that throws is logged, and the rest of the teardown still runs.
    try {
      OnLuaStateDispose.Raise(*state);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
  CoreModule<LuaManager>::OnDestroy();
  Unsubscribe();
  if (mLuaState) {
    std::shared_ptr<script::LuaState> state = mLuaState;
    try {
      // The dispose callback's reference is set aside and then all slots are zeroed, so while it
      // runs no other event can enter a script callback. The references are not released one by
      // one, because the whole state goes below.
      int onDispose = mOnDispose;
      for (const SlotInfo& slot : kSlots) this->*slot.field = 0;
      // Removed before Dispose, which could otherwise come back into Teardown through this
      // handler.
      state->OnDestroyed().Remove(std::exchange(destroyedHandler_, 0));
      CallFunction(onDispose);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
    // Stands outside the try block, so the state is closed even when the dispose callback failed.
    state->Dispose();
    // The closed object is kept in closed_ and not let go here, since this call may have come from
    // the state's own OnDestroyed notice. mLuaState is empty from now on, so a second Teardown
    // skips this block.
    closed_ = std::move(mLuaState);
    mLuaState = nullptr;
  }
  // When the teardown did not come from the component's own destruction, the component still
  // stands and is handed over here.
  if (!destroyed() && !destroying()) EngineExtend::DestructIfOnly(this);
}

}  // namespace orlith
