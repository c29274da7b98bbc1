#include "platform/script/reference.h"

#include <utility>

#include "platform/script/detail/state_data.h"
#include "platform/script/detail/state_link.h"
#include "platform/script/guard.h"
#include "platform/script/script_error.h"
#include "platform/script/stack.h"

namespace script {

using detail::Data;
using detail::StateData;

namespace detail {

// Unrefs now, forgetting the value's entry in the handle cache. Owner thread only.
void ReleaseRefNow(lua_State* L, int ref) {
  StateData& d = Data(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, d.handleCacheRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
  lua_rawget(L, -2);
  bool mine = lua_tointeger(L, -1) == ref;
  lua_pop(L, 1);
  if (mine) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnil(L);
    lua_rawset(L, -3);
  }
  lua_pop(L, 1);
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  d.handles.erase(ref);
}

void DrainReleased(lua_State* L, StateLink& link) {
  std::vector<int> refs;
  {
    std::lock_guard lock(link.mutex);
    refs.swap(link.releasedOffThread);
  }
  for (int ref : refs) ReleaseRefNow(L, ref);
}

}  // namespace detail

LuaRef::LuaRef(std::shared_ptr<detail::StateLink> link, int ref) : link_(std::move(link)), ref_(ref) {
  lua_State* L = link_ ? link_->L.load() : nullptr;
  tracebackRef_ = L ? Data(L).tracebackRef : LUA_NOREF;
}

LuaRef::~LuaRef() { Release(); }

bool LuaRef::IsAlive() const { return ref_ > 0 && link_ && link_->L.load() != nullptr; }

lua_State* LuaRef::L() const { return link_ ? link_->L.load() : nullptr; }

void LuaRef::Push(lua_State* L) const {
  if (IsAlive()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  } else {
    lua_pushnil(L);
  }
}

void LuaRef::Dispose() { Dispose(0); }

void LuaRef::Dispose(int generation) {
  if (holds_ > 0) --holds_;
  if (holds_ <= generation) Release();
}

void LuaRef::Release() {
  if (ref_ <= 0 || !link_) return;
  int ref = std::exchange(ref_, 0);
  holds_ = 0;
  lua_State* L = link_->L.load();
  if (!L) return;  // the registry went with the state
  if (link_->OnOwnerThread()) {
    detail::ReleaseRefNow(L, ref);
  } else {
    std::lock_guard lock(link_->mutex);
    link_->releasedOffThread.push_back(ref);
  }
}

void LuaFunction::BeginPCall() {
  lua_State* L = link_->L.load(std::memory_order_relaxed);
  if (!L || ref_ <= 0) throw ScriptError("the Lua function has been disposed");
  frames_.push_back(lua_gettop(L));
  lua_rawgeti(L, LUA_REGISTRYINDEX, tracebackRef_);
  lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
}

void LuaFunction::PCall() {
  lua_State* L = link_ ? link_->L.load(std::memory_order_relaxed) : nullptr;
  if (!L || frames_.empty()) throw ScriptError("no call frame is open");
  int base = frames_.back();
  int nargs = lua_gettop(L) - base - 2;
  if (lua_pcall(L, nargs, LUA_MULTRET, base + 1) != 0) {
    std::string message = ErrorText(L);
    lua_settop(L, base);
    frames_.pop_back();
    throw ScriptError(message, TakeLastNativeError(L));
  }
}

void LuaFunction::EndPCall() {
  if (frames_.empty()) return;
  int base = frames_.back();
  frames_.pop_back();
  if (lua_State* L = link_->L.load(std::memory_order_relaxed)) lua_settop(L, base);
}

void LuaFunction::Call() {
  BeginPCall();
  PCall();
  EndPCall();
}

namespace {

template <class Handle>
std::shared_ptr<Handle> ToHandle(lua_State* L, int index, int type) {
  StateData& d = Data(L);
  if (!d.link || lua_type(L, index) != type) return nullptr;
  int at = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
  lua_rawgeti(L, LUA_REGISTRYINDEX, d.handleCacheRef);
  lua_pushvalue(L, at);
  lua_rawget(L, -2);
  int ref = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  if (ref > 0) {
    auto it = d.handles.find(ref);
    if (it != d.handles.end()) {
      if (auto existing = std::dynamic_pointer_cast<Handle>(it->second.lock()); existing && existing->Ref() == ref) {
        lua_pop(L, 1);
        existing->AddHold();
        return existing;
      }
    }
  }
  lua_pushvalue(L, at);
  int newRef = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pushvalue(L, at);
  lua_pushinteger(L, newRef);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  auto handle = std::make_shared<Handle>(d.link, newRef);
  d.handles[newRef] = handle;
  return handle;
}

}  // namespace

LuaFunctionPtr ToLuaFunction(lua_State* L, int index) { return ToHandle<LuaFunction>(L, index, LUA_TFUNCTION); }
LuaTablePtr ToLuaTable(lua_State* L, int index) { return ToHandle<LuaTable>(L, index, LUA_TTABLE); }

}  // namespace script
