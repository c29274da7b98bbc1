/*
 * Runs a Lua state through its whole life for its C++ owner. Create opens the libraries, Start
 * runs the built-in scripts and takes references to the three beat functions, and Update,
 * LateUpdate and FixedUpdate call those through CallBeat. References given to DeferRelease wait in
 * deferred_ until StepCollect disposes of a batch, Collect disposes of them all or Dispose drops
 * them. The StateLink is shared with the universe's data, and Dispose nulls its pointer before
 * closing.
 */
#include "platform/script/state.h"

#include <algorithm>
#include <string>

#include "platform/engine/log.h"
#include "platform/script/detail/classes.h"
#include "platform/script/detail/embedded.h"
#include "platform/script/detail/state_data.h"
#include "platform/script/detail/state_link.h"
#include "platform/script/guard.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"
#include "platform/script/universe_lock.h"
#include "platform/script/value_types.h"

namespace script {

namespace detail {
void DrainReleased(lua_State* L, StateLink& link);
}

namespace {

constexpr size_t kDeferredPerStep = 32;
constexpr size_t kCacheEntriesPerStep = 64;

// The start-up modules in dependency order.
constexpr std::string_view kStartupModules[] = {"vector3", "quaternion", "vector2", "color",
                                                "vector4", "ray",        "bounds",  "misc_values"};

// The registry reference keeps the function found now, so a script that later reassigns the global
// does not change what the beat calls. Anything but a function gives LUA_NOREF, which CallBeat
// skips.
int RefGlobal(lua_State* L, const char* name) {
  lua_getglobal(L, name);
  if (!lua_isfunction(L, -1)) {
    lua_pop(L, 1);
    return LUA_NOREF;
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace

// Goes through the shared link, so a handle that outlives Dispose reads null instead of a closed
// state.
lua_State* StateHandle::L() const { return link_ ? link_->L.load() : nullptr; }

LuaState::LuaState() = default;

std::shared_ptr<LuaState> LuaState::Create() {
  std::shared_ptr<LuaState> state(new LuaState());
  lua_State* L = state->L_;
  auto link = std::make_shared<detail::StateLink>();
  link->L = L;
  link->owner = std::this_thread::get_id();
  // Must be set before OpenLibs, which can throw: the state is then destroyed, and Dispose writes
  // through link_.
  state->link_ = link;
  detail::StateData& d = detail::Data(L);
  d.owner = state.get();
  d.link = link;
  script::OpenLibs(L);
  lua_settop(L, 0);
  return state;
}

LuaState::~LuaState() {
  // Handlers are dropped first, so none is called on an object already being destroyed; only an
  // explicit Dispose raises the event.
  destroyed_.Clear();
  Dispose();
}

LuaState* LuaState::From(lua_State* L) {
  if (!L) return nullptr;
  detail::StateData* d = detail::TryData(L);
  return d ? d->owner : nullptr;
}

void LuaState::Start() {
  if (!L_) throw ScriptError("the Lua state is closed");
  if (started_) return;
  int top = lua_gettop(L_);
  detail::OpenValueTypeTable(L_);
  lua_getglobal(L_, "ValueType");
  detail::RunEmbedded(L_, "valuetype", 1);
  lua_setfield(L_, -2, "Define");
  lua_pop(L_, 1);
  for (std::string_view name : kStartupModules) detail::RunEmbedded(L_, name, 0);
  detail::OpenValueTypes(L_);
  detail::RunEmbedded(L_, "beat", 0);
  updateRef_ = RefGlobal(L_, "Update");
  lateRef_ = RefGlobal(L_, "LateUpdate");
  fixedRef_ = RefGlobal(L_, "FixedUpdate");
  Registrar::ResolveBases(L_);
  detail::Data(L_).promote = true;
  // Set near the end, so a Start that threw part-way does not count as done.
  started_ = true;
  lua_settop(L_, top);
}

void LuaState::Dispose() {
  if (!L_ || disposing_) return;
  // L_ is still open while the handlers run, so they can use the state; this flag makes a Dispose
  // called from one of them return at once.
  disposing_ = true;
  try {
    destroyed_.Raise();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
  lua_State* L = std::exchange(L_, nullptr);
  link_->L = nullptr;
  deferred_.clear();  // their releases see a closed state and do nothing
  // Finalizers run during the close, and From then gives them null, not this half-closed state.
  detail::Data(L).owner = nullptr;
  CloseUniverse(L);
  started_ = false;
  disposing_ = false;
}

LuaFunctionPtr LuaState::GetFunction(std::string_view path) {
  UniverseGuard universe(L_);
  if (!L_) return nullptr;
  int top = lua_gettop(L_);
  PushDotted(L_, path);
  LuaFunctionPtr f = ToLuaFunction(L_, -1);
  lua_settop(L_, top);
  if (!f) engine::Log::Error("Lua function " + std::string(path) + " does not exist");
  return f;
}

LuaTablePtr LuaState::GetTable(std::string_view path) {
  if (!L_) return nullptr;
  UniverseGuard universe(L_);
  int top = lua_gettop(L_);
  PushDotted(L_, path);
  LuaTablePtr t = ToLuaTable(L_, -1);
  lua_settop(L_, top);
  if (!t) engine::Log::Error("Lua table " + std::string(path) + " does not exist");
  return t;
}

void LuaState::Require(std::string_view name) {
  if (!L_) throw ScriptError("the Lua state is closed");
  UniverseGuard universe(L_);
  int top = lua_gettop(L_);
  lua_getglobal(L_, "require");
  lua_pushlstring(L_, name.data(), name.size());
  try {
    ProtectedCall(L_, 1, 0);
  } catch (...) {
    lua_settop(L_, top);
    throw;
  }
  lua_settop(L_, top);
}

// Returns the lua_pcall status instead of throwing. On failure the handler and, above it, the
// error value stay on the stack for ThrowBeatError.
int LuaState::CallBeat(int ref, int nargs, const double* args) {
  UniverseGuard universe(L_);
  AssertEntered(L_);
  PushTraceback(L_);
  int handler = lua_gettop(L_);
  if (ref == LUA_NOREF) return 0;  // not started: nothing to run
  lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
  for (int i = 0; i < nargs; ++i) lua_pushnumber(L_, args[i]);
  return lua_pcall(L_, nargs, 0, handler);
}

int LuaState::Update(float deltaTime, float unscaledDeltaTime) {
  if (!L_) return LUA_ERRRUN;
  const double args[] = {deltaTime, unscaledDeltaTime};
  return CallBeat(updateRef_, 2, args);
}

int LuaState::LateUpdate() {
  if (!L_) return LUA_ERRRUN;
  return CallBeat(lateRef_, 0, nullptr);
}

int LuaState::FixedUpdate(float fixedDeltaTime) {
  if (!L_) return LUA_ERRRUN;
  const double args[] = {fixedDeltaTime};
  return CallBeat(fixedRef_, 1, args);
}

void LuaState::ThrowBeatError() {
  if (!L_) throw ScriptError("the Lua state is closed");
  // Call this only straight after a beat failed: the two slots popped are the error value and
  // CallBeat's handler. The text is copied first, since Lua may collect the string once it is
  // popped.
  std::string message = ErrorText(L_);
  lua_pop(L_, 2);
  throw ScriptError(message, TakeLastNativeError(L_));
}

void LuaState::ReleaseQueuedRefs() {
  if (!L_) return;
  UniverseGuard universe(L_);
  detail::DrainReleased(L_, *link_);
}

void LuaState::DeferRelease(std::shared_ptr<LuaRef> ref) {
  if (ref) deferred_.push_back(std::move(ref));
}

void LuaState::StepCollect() {
  if (!L_) return;
  UniverseGuard universe(L_);
  // Bounds the work of one step: with 70 references queued, three steps dispose of 32, 32 and 6,
  // oldest first.
  size_t n = std::min(kDeferredPerStep, deferred_.size());
  std::vector<std::shared_ptr<LuaRef>> batch(deferred_.begin(), deferred_.begin() + static_cast<long>(n));
  deferred_.erase(deferred_.begin(), deferred_.begin() + static_cast<long>(n));
  for (auto& ref : batch) ref->Dispose();
  detail::DemoteObjectCache(L_, detail::Data(L_), kCacheEntriesPerStep);
}

void LuaState::Collect() {
  if (!L_) return;
  UniverseGuard universe(L_);
  ReleaseQueuedRefs();
  std::vector<std::shared_ptr<LuaRef>> all = std::move(deferred_);
  deferred_.clear();
  for (auto& ref : all) ref->Dispose();
  // Zero means no limit, unlike the bounded call in StepCollect. The releases come before lua_gc
  // so that this same collection can find what they let go.
  detail::DemoteObjectCache(L_, detail::Data(L_), 0);
  lua_gc(L_, LUA_GCCOLLECT, 0);
}

}  // namespace script
