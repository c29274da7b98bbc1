// platform/engine/assets/async_operation.h
#pragma once
// Asynchronous engine operations (package opens, loads, the unused sweep). A request
// does its work in the input stage of the next frame the live Player runs, and
// reads as done from then on; so a routine that waits for it resumes in that frame
// and never in the frame it asked. Without a Player nothing moves until someone
// calls StepAll (tools, benchmarks). A request keeps running when its caller drops
// it; requests still pending when the Player ends are dropped and never finish.
// Main thread only.

#include <memory>

namespace engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  virtual ~AsyncOperation() = default;
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;

  bool isDone() const { return done_; }
  // 0 until done, then 1.
  float progress() const { return done_ ? 1.0f : progress_; }

  // Runs the work of every pending operation once; operations queued meanwhile
  // wait for the next call. The Player's input stage calls this.
  static void StepAll();

 protected:
  AsyncOperation() = default;
  // Queues this operation for the next step (makes sure the live Player steps it).
  void Start();
  // The work; called once by StepAll. Implementations store their result.
  virtual void Run() = 0;
  float progress_ = 0.0f;

 private:
  void Finish();
  bool done_ = false;
  bool queued_ = false;
};

}  // namespace engine
