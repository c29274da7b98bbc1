/*
 * Stores one thread id atomically, so any thread can compare itself with the main one.
 */
#include "platform/engine/main_thread.h"

#include <atomic>
#include <thread>

namespace engine {

namespace {
// Matches no running thread until SetMainThread is called.
std::atomic<std::thread::id> gMain{};
}  // namespace

void SetMainThread() { gMain.store(std::this_thread::get_id(), std::memory_order_release); }

bool IsMainThread() {
  return gMain.load(std::memory_order_acquire) == std::this_thread::get_id();
}

}  // namespace engine
