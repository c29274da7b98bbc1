// platform/script/state.h
#pragma once
// LuaState: the main-state wrapper. Create opens the libraries (JIT on), the
// native modules and the layer's helpers, and moves package.path into the current
// loader; Start runs the layer's own start-up Lua (value types, beats) and links
// class bases. Dispose raises the destroyed event (handlers still see an open
// state), then closes it: the object stays valid and reads as none (IsOpen false),
// so hold it by shared_ptr. Several states may live at once, each its own universe.
//
// Thread rule: the state belongs to the thread that created it. References may be
// dropped on any thread; those releases are queued and done by the update beat.
//
// Beats follow one stack protocol: each pushes the traceback handler and calls the
// script's Update/LateUpdate/FixedUpdate under it. Success returns 0 and leaves the
// handler (one value) for the caller to pop; failure returns the Lua status and
// leaves the message on top of it (pop two; ThrowBeatError does this).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/event.h"
#include "platform/script/reference.h"
#include "platform/script/stack.h"
#include "platform/script/state_handle.h"

namespace script {

namespace detail {
struct StateLink;
}

class LuaState : public LuaStack {
 public:
  static std::shared_ptr<LuaState> Create();
  ~LuaState() override;

  // The wrapper of the universe L belongs to; null for plain stacks and after Dispose.
  static LuaState* From(lua_State* L);

  void Start();
  bool IsStarted() const { return started_; }

  // Raises OnDestroyed, then closes the state. Idempotent; re-entry from a handler
  // is ignored (the outer call finishes the close).
  void Dispose();
  void Close() override { Dispose(); }
  engine::Event<>& OnDestroyed() { return destroyed_; }

  // The function (or table) at a dotted global path; null, and a logged error,
  // when it is missing or of another kind.
  LuaFunctionPtr GetFunction(std::string_view path);
  LuaTablePtr GetTable(std::string_view path);

  // `require` through the Lua side; leaves nothing on the stack. ScriptError on failure.
  void Require(std::string_view name);

  // Beats (see the protocol above).
  int Update(float deltaTime, float unscaledDeltaTime);
  int LateUpdate();
  int FixedUpdate(float fixedDeltaTime);
  // After a failed beat: takes the message, pops two values, throws ScriptError.
  [[noreturn]] void ThrowBeatError();

  // Releases the references dropped on other threads.
  void ReleaseQueuedRefs();
  // Drops one hold of the reference later, in StepCollect.
  void DeferRelease(std::shared_ptr<LuaRef> ref);
  // The late beat's step: some deferred releases and a round of the object cache.
  void StepCollect();
  // Everything at once, then a full garbage collection.
  void Collect();

  // A hold that reads the native handle until the state is disposed.
  StateHandle Handle() const { return StateHandle(link_); }

 private:
  LuaState();
  int CallBeat(int ref, int nargs, const double* args);

  std::shared_ptr<detail::StateLink> link_;
  engine::Event<> destroyed_;
  std::vector<std::shared_ptr<LuaRef>> deferred_;
  bool started_ = false;
  bool disposing_ = false;
  int updateRef_ = LUA_NOREF, lateRef_ = LUA_NOREF, fixedRef_ = LUA_NOREF;
};

}  // namespace script
