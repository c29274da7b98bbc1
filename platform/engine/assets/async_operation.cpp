/*
 * Holds a queue of operations that Start fills and StepAll empties: each step takes the whole
 * queue, runs each operation and marks it finished.
 */
#include "platform/engine/assets/async_operation.h"

#include <exception>
#include <vector>

#include "platform/engine/assets/detail/session.h"
#include "platform/engine/log.h"

namespace engine {

namespace {

std::vector<std::shared_ptr<AsyncOperation>>& Pending() {
  static auto* pending = new std::vector<std::shared_ptr<AsyncOperation>>();
  return *pending;
}

}  // namespace

void AsyncOperation::Start() {
  if (queued_ || done_) return;
  queued_ = true;
  // Needs an owning shared_ptr already, so Start cannot be called from a constructor.
  Pending().push_back(shared_from_this());
  detail::EnsureAssetSession();
}

void AsyncOperation::Finish() {
  done_ = true;
  progress_ = 1.0f;
}

void AsyncOperation::StepAll() {
  // Operations queued while these run wait for the next step.
  std::vector<std::shared_ptr<AsyncOperation>> batch;
  batch.swap(Pending());
  for (const auto& op : batch) {
    try {
      op->Run();
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
    // Also reached after a caught exception, so waiters are released.
    op->Finish();
  }
}

void detail::DropPendingOperationsAtSessionEnd() { Pending().clear(); }

}  // namespace engine
