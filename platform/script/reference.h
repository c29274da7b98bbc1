// platform/script/reference.h
#pragma once
// Handles of Lua functions and tables held by native code. A handle keeps a
// registry reference; the same function (or table) read twice from one state
// gives the same handle, so handles compare by identity and callbacks made from
// one function can be found again for removal.
//
// Holds: each read of the value adds one; Dispose drops one and releases the
// reference when none is left (Dispose(generation) keeps it while more holds than
// the generation remain). Dropping the last shared_ptr releases it too. A release
// off the state's thread is queued and done on that thread (LuaState drains the
// queue every update beat). After the state is disposed every handle reads dead.
//
// Calls: BeginPCall pushes the traceback handler and the function and opens a call
// frame (frames nest, so a function may be re-entered); push arguments; PCall runs
// it (a ScriptError on failure, the frame closed and the stack restored); read
// results; EndPCall restores the stack. CallCount is the number of open frames.

#include <atomic>
#include <cassert>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/script/lua.h"
#include "platform/script/universe_lock.h"

namespace script {

namespace detail {
struct StateLink;
}

class LuaRef {
 public:
  LuaRef(std::shared_ptr<detail::StateLink> link, int ref);
  virtual ~LuaRef();
  LuaRef(const LuaRef&) = delete;
  LuaRef& operator=(const LuaRef&) = delete;

  // The registry reference, 0 once released.
  int Ref() const { return ref_; }
  // Set and its state still open.
  bool IsAlive() const;
  // The native main thread of the state, or null when closed.
  lua_State* L() const;

  // Pushes the value (nil when dead).
  void Push(lua_State* L) const;

  void AddHold() { ++holds_; }
  int Holds() const { return holds_; }
  // Drops one hold; releases the reference when none is left.
  void Dispose();
  // Drops one hold; releases the reference unless more than generation holds remain.
  void Dispose(int generation);
  // Releases the reference now (queued when off the state's thread).
  void Release();

  int CallCount() const { return depth_; }

 protected:
  // Stack tops of open call frames: the innermost in base_, the outer ones in
  // saved_ (the first few inline, so a call allocates nothing) and overflow_.
  static constexpr int kInlineFrames = 4;
  int FrameBase() const { return base_; }
  // The outermost frame holds the universe while it is open (when shared): the
  // calls, pushes and reads between BeginPCall and EndPCall are one entry.
  void PushFrame(lua_State* L) {
    if (depth_ > 0) [[unlikely]] {
      SaveOuterFrame();
    } else {
      frameLock_ = LockIfShared(L);
    }
    base_ = lua_gettop(L);
    ++depth_;
  }
  void PopFrame() {
    if (--depth_ > 0) [[unlikely]] {
      RestoreOuterFrame();
    } else if (frameLock_) [[unlikely]] {
      std::exchange(frameLock_, nullptr)->Unlock();
    }
  }
  void SaveOuterFrame();
  void RestoreOuterFrame();

  std::shared_ptr<detail::StateLink> link_;
  const std::atomic<lua_State*>* state_;  // the link's handle (never null), read on every call
  int ref_;
  int holds_ = 1;
  int tracebackRef_;  // the state's handler, read once
  int depth_ = 0;
  int base_ = 0;
  UniverseMutex* frameLock_ = nullptr;
  int saved_[kInlineFrames] = {};
  std::vector<int> overflow_;
};

class LuaFunction : public LuaRef {
 public:
  using LuaRef::LuaRef;

  // Opens a call frame: remembers the top, pushes the handler and the function.
  // Throws ScriptError "the Lua function has been disposed" when dead.
  void BeginPCall() {
    lua_State* L = State();
    if (!L || ref_ <= 0) [[unlikely]] ThrowDisposed();
    PushFrame(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, tracebackRef_);
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  }
  // Calls with the arguments pushed since BeginPCall; all results stay.
  void PCall() {
    assert(depth_ > 0 && "PCall without BeginPCall");
    lua_State* L = State();
    if (!L) [[unlikely]] ThrowDisposed();
    AssertEntered(L);
    int base = base_;
    if (lua_pcall(L, lua_gettop(L) - base - 2, LUA_MULTRET, base + 1) != 0) [[unlikely]] ThrowCallError(L);
  }
  // Closes the frame: the stack goes back to the height before BeginPCall.
  void EndPCall() {
    if (depth_ == 0) [[unlikely]] return;
    int base = base_;
    PopFrame();
    if (lua_State* L = State()) [[likely]] lua_settop(L, base);
  }
  // The stack index of the first result of the current frame's call.
  int FirstResult() const { return FrameBase() + 2; }

  // Call with no arguments and no results.
  void Call();

 private:
  lua_State* State() const { return state_->load(std::memory_order_relaxed); }
  [[noreturn]] void ThrowDisposed() const;
  // Takes the message, closes the frame, restores the stack and throws ScriptError.
  [[noreturn]] void ThrowCallError(lua_State* L);
};

class LuaTable : public LuaRef {
 public:
  using LuaRef::LuaRef;
};

using LuaFunctionPtr = std::shared_ptr<LuaFunction>;
using LuaTablePtr = std::shared_ptr<LuaTable>;

// The handle of the function (or table) at index in a state of this layer: the
// existing one with a hold added, or a new one. Null for other values and for
// states without references (plain stacks).
LuaFunctionPtr ToLuaFunction(lua_State* L, int index);
LuaTablePtr ToLuaTable(lua_State* L, int index);

}  // namespace script
