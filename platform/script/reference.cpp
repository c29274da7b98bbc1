/*
 * Keeps Lua functions and tables referenced for native code and hands out one shared handle per
 * value. ToHandle finds it through a Lua table from value to reference and a native map from
 * reference to weak handle; ReleaseRefNow clears both. Release does so at once on the owner's
 * thread and otherwise queues the reference for DrainReleased.
 */
#include "platform/script/reference.h"

#include <utility>

#include "platform/script/detail/state_data.h"
#include "platform/script/detail/state_link.h"
#include "platform/script/guard.h"
#include "platform/script/script_error.h"
#include "platform/script/universe_lock.h"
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
  // The cache entry goes only if it still names this reference. A value read again while its
  // reference 7 waited in the queue got a new one, say 9, and that entry must stay so later reads
  // find the new handle.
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

namespace {
const std::atomic<lua_State*> kNoState{nullptr};
}

LuaRef::LuaRef(std::shared_ptr<detail::StateLink> link, int ref)
    : link_(std::move(link)), state_(link_ ? &link_->L : &kNoState), ref_(ref) {
  lua_State* L = link_ ? link_->L.load() : nullptr;
  tracebackRef_ = L ? Data(L).tracebackRef : LUA_NOREF;
}

LuaRef::~LuaRef() {
  // Gone inside its own call (the callee dropped the last handle): the frame's hold
  // on the universe goes with it.
  if (frameLock_) frameLock_->Unlock();
  Release();
}

bool LuaRef::IsAlive() const { return ref_ > 0 && link_ && link_->L.load() != nullptr; }

lua_State* LuaRef::L() const { return link_ ? link_->L.load() : nullptr; }

void LuaRef::Push(lua_State* L) const {
  AssertEntered(L);
  if (IsAlive()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  } else {
    lua_pushnil(L);
  }
}

void LuaRef::Dispose() { Dispose(0); }

// With 3 holds and generation 1, the first call leaves 2 and keeps the reference; the second
// leaves 1 and releases it.
void LuaRef::Dispose(int generation) {
  if (holds_ > 0) --holds_;
  if (holds_ <= generation) Release();
}

void LuaRef::Release() {
  if (ref_ <= 0 || !link_) return;
  // Cleared first, so a second release finds 0 and returns; one reference freed twice could be
  // given to two values.
  int ref = std::exchange(ref_, 0);
  holds_ = 0;
  lua_State* L = link_->L.load();
  if (!L) return;  // the registry went with the state
  if (link_->OnOwnerThread()) {
    UniverseGuard universe(L);
    AssertEntered(L);
    detail::ReleaseRefNow(L, ref);
  } else {
    std::lock_guard lock(link_->mutex);
    link_->releasedOffThread.push_back(ref);
  }
}

// Frame depth d (1-based) keeps the base of frame d in base_ and of frames 1..d-1
// in saved_ / overflow_.
void LuaRef::SaveOuterFrame() {
  // Opening frame 6 at depth 5 gives index 4, past the 4 inline slots, so frame 5's base goes to
  // overflow_.
  int index = depth_ - 1;  // the slot of the frame that becomes an outer one
  if (index < kInlineFrames) {
    saved_[index] = base_;
  } else {
    overflow_.push_back(base_);
  }
}

void LuaRef::RestoreOuterFrame() {
  int index = depth_ - 1;  // the frame that is innermost again
  if (index < kInlineFrames) {
    base_ = saved_[index];
  } else {
    base_ = overflow_.back();
    overflow_.pop_back();
  }
}

void LuaFunction::ThrowDisposed() const { throw ScriptError("the Lua function has been disposed"); }

void LuaFunction::ThrowCallError(lua_State* L) {
  // The text is taken before lua_settop drops the error value, and FrameBase is read before
  // PopFrame brings back the outer frame's base.
  std::string message = ErrorText(L);
  lua_settop(L, FrameBase());
  PopFrame();
  throw ScriptError(message, TakeLastNativeError(L));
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
  // Made absolute because the pushes below shift negative indexes: -1 with a top of 5 becomes 5.
  // Pseudo-indexes stay as they are.
  int at = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
  lua_rawgeti(L, LUA_REGISTRYINDEX, d.handleCacheRef);
  lua_pushvalue(L, at);
  lua_rawget(L, -2);
  int ref = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  if (ref > 0) {
    auto it = d.handles.find(ref);
    if (it != d.handles.end()) {
      // Functions and tables share the map, hence the cast. A handle released off the thread has
      // Ref() 0 while its entries remain, so it is passed over for a new one.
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
