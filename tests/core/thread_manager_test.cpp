#include "core/thread_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/ticks.h"
#include "tests/support/poll.h"

namespace orlith {
namespace {

using engine::Value;
using TaskPtr = ThreadManager::TaskPtr;

// A clock that never moves: a blocking hand-off keeps looking (yielding) until its
// task is done, however long the test takes to step a frame.
class FrozenTicks final : public engine::TickSource {
 public:
  int64_t WallTicks() override { return 0; }
  int64_t MonotonicTicks() override { return 0; }
  void SleepMs(int) override { std::this_thread::yield(); }
};

template <class T>
bool Ready(const std::future<T>& f) {
  return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

class Owner : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Owner, engine::ScriptBehaviour)
 public:
  int ticks = 0;
  void Tick() { ++ticks; }
};
ENGINE_DEFINE_TYPE(Owner, "Test.Threads.Owner", "Test.CoreModule")

class ThreadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ThreadManager::Reset(); }
  void TearDown() override { ThreadManager::Reset(); }

  // Steps frames until the future is ready (the worker waits on the main thread).
  template <class T>
  bool StepUntil(const std::future<T>& f) {
    return Ready(f) || test::PollUntil([&] { return Ready(f); }, [&] { player.Step(0.02f); });
  }
  static ThreadManager::Delegate Counting(std::atomic<int>& calls, Value result = Value()) {
    return [&calls, result](std::span<const Value>) {
      ++calls;
      return result;
    };
  }

  engine::Player player;
  engine::LogCapture log;
};

TEST_F(ThreadManagerTest, BeforeTheModuleNoThreadIsMainAndABlockingHandOffTimesOut) {
  engine::ManualTicks clock;
  engine::ScopedTickSource useClock(clock);
  EXPECT_FALSE(ThreadManager::onMainThread());
  std::atomic<int> calls{0};
  const int64_t start = clock.MonotonicTicks();
  Value got = ThreadManager::RunOnMainThread(Counting(calls, Value(5)), {});
  EXPECT_TRUE(got.IsNone());
  EXPECT_GE(clock.MonotonicTicks() - start, ThreadManager::TASK_WAIT_TICKS);
  EXPECT_EQ(calls, 0);

  ASSERT_NE(ThreadManager::Init(), nullptr);
  EXPECT_TRUE(ThreadManager::onMainThread());
  player.Step(0.02f);
  player.Step(0.02f);
  EXPECT_EQ(calls, 1);  // ran at the first drain
}

TEST_F(ThreadManagerTest, OnTheMainThreadHandOffsRunInline) {
  ThreadManager::Init();
  std::atomic<int> calls{0};
  EXPECT_EQ(ThreadManager::RunOnMainThread(Counting(calls, Value(7)), {}), Value(7));
  EXPECT_EQ(calls, 1);
  TaskPtr task = ThreadManager::RunOnMainThreadAsync(Counting(calls, Value("done")), {});
  ASSERT_TRUE(task);
  EXPECT_TRUE(task->isDone());
  EXPECT_EQ(task->returnObject(), Value("done"));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ThreadManager::CallOnMainThread([](int a, int b) { return a * b; }, 6, 7), 42);

  EXPECT_TRUE(ThreadManager::RunOnMainThread(nullptr, {Value(1)}).IsNone());
  EXPECT_EQ(ThreadManager::RunOnMainThreadAsync(nullptr, {}), nullptr);
  player.Step(0.02f);
  EXPECT_EQ(calls, 2);  // nothing went through the queue
}

TEST_F(ThreadManagerTest, FromAPoolThreadTheResultComesAfterTheNextDrain) {
  FrozenTicks clock;
  engine::ScopedTickSource useClock(clock);
  ThreadManager::Init();
  std::atomic<bool> ranOnMain{false};
  std::promise<int> sum;
  std::future<int> got = sum.get_future();
  ASSERT_TRUE(ThreadManager::Run([&](const Value&) {
    EXPECT_FALSE(ThreadManager::onMainThread());
    sum.set_value(ThreadManager::CallOnMainThread(
        [&](int a, int b) {
          ranOnMain = ThreadManager::onMainThread();
          return a + b;
        },
        2, 3));
  }));
  ASSERT_TRUE(StepUntil(got));
  EXPECT_EQ(got.get(), 5);
  EXPECT_TRUE(ranOnMain);

  // The non-blocking form hands back a pending task.
  std::promise<TaskPtr> handed;
  std::future<TaskPtr> pending = handed.get_future();
  ThreadManager::Run([&](const Value&) {
    handed.set_value(ThreadManager::CallOnMainThreadAsync([](std::string s) { return s + "!"; }, "hi"));
  });
  TaskPtr task = pending.get();
  ASSERT_TRUE(task);
  EXPECT_FALSE(task->isDone());
  EXPECT_EQ(task->process(), 0.0f);
  EXPECT_TRUE(task->returnObject().IsNone());
  player.Step(0.02f);
  EXPECT_TRUE(task->isDone());
  EXPECT_EQ(task->process(), 1.0f);
  EXPECT_FALSE(task->isTimeOut());
  EXPECT_EQ(task->processMsg(), "");
  EXPECT_EQ(task->returnObject(), Value("hi!"));
}

TEST_F(ThreadManagerTest, AWaitThatRunsOutGivesNoneAndTheCallStillRuns) {
  engine::ManualTicks clock;
  engine::ScopedTickSource useClock(clock);
  ThreadManager::Init();
  std::atomic<int> calls{0};
  std::promise<Value> plain;
  std::promise<int> typed;
  std::future<Value> plainGot = plain.get_future();
  std::future<int> typedGot = typed.get_future();
  ThreadManager::Run([&](const Value&) {
    plain.set_value(ThreadManager::RunOnMainThread(Counting(calls, Value(9)), {}));
    typed.set_value(ThreadManager::CallOnMainThread([&calls] { return ++calls + 100; }));
  });
  // No frame runs: the worker's waits run out on their own clock.
  EXPECT_TRUE(plainGot.get().IsNone());
  EXPECT_EQ(typedGot.get(), 0);  // the result type's default
  EXPECT_EQ(calls, 0);
  player.Step(0.02f);
  EXPECT_EQ(calls, 2);
}

TEST_F(ThreadManagerTest, ADrainRunsEverythingQueuedInOrderAndOnlyThat) {
  ThreadManager::Init();
  for (int count : {5, 40}) {  // within the reused buffer, and past it
    SCOPED_TRACE(count);
    std::vector<int> order;
    std::vector<TaskPtr> tasks;
    for (int i = 0; i < count; ++i) {
      tasks.push_back(ThreadManager::AddTask(
          [&order, i](std::span<const Value>) {
            order.push_back(i);
            return Value(i);
          },
          {}));
    }
    player.Step(0.02f);
    ASSERT_EQ(order.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(order[i], i);
      EXPECT_EQ(tasks[i]->returnObject(), Value(i));
    }
  }
  // Queued by a running task: the next frame.
  int frame = 0;
  int innerFrame = 0;
  ThreadManager::AddTask(
      [&](std::span<const Value>) {
        ThreadManager::AddTask(
            [&](std::span<const Value>) {
              innerFrame = frame;
              return Value();
            },
            {});
        return Value();
      },
      {});
  frame = 1;
  player.Step(0.02f);
  EXPECT_EQ(innerFrame, 0);
  frame = 2;
  player.Step(0.02f);
  EXPECT_EQ(innerFrame, 2);
}

// Producers append while the main thread drains: every task runs once, and each
// producer's tasks run in the order it queued them.
TEST_F(ThreadManagerTest, ConcurrentProducersLoseNothingAndKeepTheirOrder) {
  ThreadManager::Init();
  constexpr int kThreads = 8, kEach = 3000;
  std::vector<std::vector<int>> seen(kThreads);  // written by the main thread only
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        ThreadManager::AddTask(
            [&seen, t, i](std::span<const Value>) {
              seen[t].push_back(i);
              return Value();
            },
            {});
      }
    });
  }
  const bool drained = test::PollUntil(
      [&] {
        size_t total = 0;
        for (auto& v : seen) total += v.size();
        return total >= static_cast<size_t>(kThreads * kEach);
      },
      [&] { player.Step(0.02f); });
  for (auto& th : producers) th.join();
  ASSERT_TRUE(drained);
  player.Step(0.02f);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach)) << "producer " << t;
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "producer " << t;
  }
}

TEST_F(ThreadManagerTest, FailuresAreLoggedAndTheDrainGoesOn) {
  ThreadManager::Init();
  TaskPtr throws = ThreadManager::AddTask([](std::span<const Value>) -> Value { throw std::runtime_error("boom"); }, {});
  TaskPtr badArg = ThreadManager::AddTask(ThreadManager::Dynamic(std::function<int(int)>([](int x) { return x; })),
                                          {Value("not a number")});
  TaskPtr badCount = ThreadManager::AddTask(ThreadManager::Dynamic(std::function<int(int)>([](int x) { return x; })),
                                            {Value(1), Value(2)});
  TaskPtr fits = ThreadManager::AddTask(ThreadManager::Dynamic(std::function<int(int)>([](int x) { return x + 1; })),
                                        {Value(1)});
  player.Step(0.02f);
  for (const TaskPtr& t : {throws, badArg, badCount}) {
    EXPECT_TRUE(t->isDone());
    EXPECT_EQ(t->process(), 1.0f);
    EXPECT_TRUE(t->returnObject().IsNone());
  }
  EXPECT_EQ(fits->returnObject(), Value(2));
  EXPECT_EQ(log.Count(engine::LogType::Exception), 3);
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "boom"));
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "InvalidCastError"));

  // A failed typed call gives the default; a mistyped value is an invalid cast.
  EXPECT_EQ(ThreadManager::CallOnMainThread([]() -> int { throw std::runtime_error("no"); }), 0);
  EXPECT_THROW(ThreadManager::ResultAs<int>(Value("text")), InvalidCastError);
  EXPECT_EQ(ThreadManager::ResultAs<int>(Value()), 0);
}

TEST_F(ThreadManagerTest, PoolRuns) {
  // No callback: done at once, no result.
  TaskPtr none = ThreadManager::Run(nullptr, {Value(1), Value(2)});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->isDone());
  EXPECT_TRUE(none->returnObject().IsNone());

  std::promise<void> reached;
  std::future<void> entered = reached.get_future();
  TaskPtr task = ThreadManager::Call(
      [&](int a, std::string b) {
        reached.set_value();
        return b + std::to_string(a) + (ThreadManager::onMainThread() ? " main" : " pool");
      },
      3, "x");
  entered.get();
  ASSERT_TRUE(test::PollUntil([&] { return task->isDone(); }));
  EXPECT_EQ(task->returnObject(), Value("x3 pool"));

  TaskPtr fails = ThreadManager::Call([]() -> int { throw std::runtime_error("pool boom"); });
  ASSERT_TRUE(test::PollUntil([&] { return fails->isDone(); }));
  EXPECT_TRUE(fails->returnObject().IsNone());
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "pool boom"));

  std::promise<Value> seen;
  std::future<Value> state = seen.get_future();
  EXPECT_TRUE(ThreadManager::Run([&](const Value& v) { seen.set_value(v); }, Value(11)));
  EXPECT_EQ(state.get(), Value(11));
  // A done task is not queued again; its Do does nothing.
  ThreadManager::Run(task);
  task->Do();
  EXPECT_EQ(task->returnObject(), Value("x3 pool"));
}

TEST_F(ThreadManagerTest, SubscribersRunAfterTheDrainEachFrame) {
  ThreadManager::Init();
  std::vector<std::string> seen;
  Callback<void()> a(&seen, [&] { seen.push_back("a"); });
  Callback<void()> b(&a, [&] { seen.push_back("b"); });
  ThreadManager::AddMainThreadUpdate(a);
  ThreadManager::AddMainThreadUpdate(b);
  ThreadManager::AddTask(
      [&](std::span<const Value>) {
        seen.push_back("task");
        return Value();
      },
      {});
  player.Step(0.02f);
  EXPECT_EQ(seen, (std::vector<std::string>{"task", "a", "b"}));
  ThreadManager::RemoveMainThreadUpdate(a);
  seen.clear();
  player.Step(0.02f);
  EXPECT_EQ(seen, std::vector<std::string>{"b"});

  // A throw ends this frame's pass; the next frame starts over.
  Callback<void()> fails(&b, [] { throw std::runtime_error("subscriber failed"); });
  ThreadManager::AddMainThreadUpdate(fails);
  ThreadManager::AddMainThreadUpdate(a);
  seen.clear();
  player.Step(0.02f);
  EXPECT_EQ(seen, std::vector<std::string>{"b"});
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "subscriber failed"));
  ThreadManager::RemoveMainThreadUpdate(fails);
  seen.clear();
  player.Step(0.02f);
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "a"}));

  // A destroyed target is skipped.
  engine::Ref<Owner> owner = engine::GameObject::Create("owner")->AddComponent<Owner>();
  ThreadManager::AddMainThreadUpdate(Callback<void()>(owner.Get(), &Owner::Tick));
  player.Step(0.02f);
  EXPECT_EQ(owner->ticks, 1);
  engine::DestroyImmediate(owner->gameObject());
  player.Step(0.02f);
  EXPECT_EQ(owner.Raw()->ticks, 1);
}

TEST_F(ThreadManagerTest, SubscribingFromManyThreadsLosesNothing) {
  ThreadManager::Init();
  constexpr int kThreads = 8, kEach = 50;
  std::vector<int> targets(kThreads * kEach);
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        ThreadManager::AddMainThreadUpdate(Callback<void()>(&targets[t * kEach + i], [&calls] { ++calls; }));
      }
    });
  }
  for (auto& th : threads) th.join();
  player.Step(0.02f);
  EXPECT_EQ(calls, kThreads * kEach);
}

}  // namespace
}  // namespace orlith
