#include "platform/engine/assets/async_operation.h"

#include <exception>
#include <utility>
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

void AsyncOperation::set_completed(std::function<void(AsyncOperation&)> handler) {
  if (done_) {
    if (handler) handler(*this);
    return;
  }
  completed_ = std::move(handler);
}

void AsyncOperation::Start() {
  if (queued_ || done_) return;
  queued_ = true;
  Pending().push_back(shared_from_this());
  detail::EnsureAssetSession();
}

void AsyncOperation::Finish() {
  done_ = true;
  progress_ = 1.0f;
  if (auto handler = std::exchange(completed_, nullptr)) {
    try {
      handler(*this);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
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
    op->Finish();
  }
}

size_t AsyncOperation::PendingCount() { return Pending().size(); }

void detail::DropPendingOperationsAtSessionEnd() { Pending().clear(); }

}  // namespace engine
