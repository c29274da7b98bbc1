// platform/script/state_handle.h
#pragma once
// StateHandle: a hold on a main state (state.h) for code that keeps something in
// it and may outlive it. It reads the state's native handle while the state is
// open and null once it is disposed, so a late caller finds out instead of using
// a closed universe. Copies share one hold; a default handle holds nothing.
// Use the native handle on the state's own thread only.

#include <memory>
#include <utility>

#include "platform/script/lua.h"

namespace script {

class LuaState;

namespace detail {
struct StateLink;
}

class StateHandle {
 public:
  StateHandle() = default;

  // True while holding a state, open or since disposed.
  explicit operator bool() const { return link_ != nullptr; }
  // The state's native handle; null when holding none or once it is disposed.
  lua_State* L() const;
  void Reset() { link_.reset(); }

 private:
  friend class LuaState;  // LuaState::Handle makes them
  explicit StateHandle(std::shared_ptr<detail::StateLink> link) : link_(std::move(link)) {}
  std::shared_ptr<detail::StateLink> link_;
};

}  // namespace script
