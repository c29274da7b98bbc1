// platform/script/detail/state_link.h
#pragma once
// The part of a main state that references share and may outlive it: the native
// handle (null once disposed), the thread that runs the state, and the queue of
// registry references released from other threads.

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/script/lua.h"

namespace script::detail {

struct StateLink {
  std::atomic<lua_State*> L{nullptr};
  std::thread::id owner;
  std::mutex mutex;
  std::vector<int> releasedOffThread;  // registry refs, drained on the owner thread

  bool OnOwnerThread() const { return std::this_thread::get_id() == owner; }
};

}  // namespace script::detail
