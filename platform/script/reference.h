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

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/script/lua.h"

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

  int CallCount() const { return static_cast<int>(frames_.size()); }

 protected:
  std::shared_ptr<detail::StateLink> link_;
  int ref_;
  int holds_ = 1;
  int tracebackRef_;  // the state's handler, read once
  std::vector<int> frames_;  // stack tops of open call frames
};

class LuaFunction : public LuaRef {
 public:
  using LuaRef::LuaRef;

  // Opens a call frame: remembers the top, pushes the handler and the function.
  // Throws ScriptError "the Lua function has been disposed" when dead.
  void BeginPCall();
  // Calls with the arguments pushed since BeginPCall; all results stay.
  void PCall();
  // Closes the frame: the stack goes back to the height before BeginPCall.
  void EndPCall();
  // The stack index of the first result of the current frame's call.
  int FirstResult() const { return frames_.back() + 2; }

  // Call with no arguments and no results.
  void Call();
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
