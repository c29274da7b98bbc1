/*
 * Checks how log entries travel from the writing thread to handlers and to the console. Threaded
 * handlers run at once on the thread that logs. Main thread handlers get the main thread's own
 * entries directly, while entries from workers wait in a bounded queue until DeliverQueued runs on
 * the main thread, which a Player step also brings about. Handlers and the console level are
 * shared by the whole process, so tests remove what they add and restore the level they change.
 */
#include "platform/engine/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/engine/main_thread.h"
#include "platform/engine/player.h"

namespace engine {
namespace {

// One entry as a handler saw it, with the thread the handler ran on.
struct Seen {
  std::string message;
  LogType type;
  std::thread::id thread;
};

TEST(Log, ThreadedHandlersSeeEntriesOnTheWritingThreadMainOnesOnTheMainThreadAtDelivery) {
  // Marks the calling thread as the main one, which decides whether an entry is handed over
  // directly or queued.
  SetMainThread();
  std::mutex mutex;
  std::vector<Seen> mainSeen, threadedSeen;
  int mainId = Log::AddMainThreadHandler([&](std::string_view m, std::string_view, LogType t) {
    std::lock_guard lock(mutex);
    mainSeen.push_back({std::string(m), t, std::this_thread::get_id()});
  });
  int threadedId = Log::AddThreadedHandler([&](std::string_view m, std::string_view, LogType t) {
    // The threaded handler runs on the worker too, so the vectors are filled under a lock.
    std::lock_guard lock(mutex);
    threadedSeen.push_back({std::string(m), t, std::this_thread::get_id()});
  });

  Log::Warning("from main");
  std::thread::id workerId;
  std::thread worker([&] {
    // Written by the worker and read only after join, so it needs no lock.
    workerId = std::this_thread::get_id();
    Log::Error("from worker");
    Log::DeliverQueued();  // not the main thread: nothing is handed over here
  });
  worker.join();
  ASSERT_EQ(mainSeen.size(), 1u);  // the worker's entry waits for the delivery
  EXPECT_EQ(mainSeen[0].message, "from main");
  EXPECT_EQ(mainSeen[0].type, LogType::Warning);
  EXPECT_EQ(Log::queuedCount(), 1u);

  Log::DeliverQueued();
  ASSERT_EQ(mainSeen.size(), 2u);
  EXPECT_EQ(mainSeen[1].message, "from worker");
  EXPECT_EQ(mainSeen[1].type, LogType::Error);
  EXPECT_EQ(mainSeen[1].thread, std::this_thread::get_id());
  Log::RemoveHandler(mainId);
  Log::RemoveHandler(threadedId);
  Log::Info("after removal");

  EXPECT_EQ(mainSeen.size(), 2u);
  ASSERT_EQ(threadedSeen.size(), 2u);  // once each, on the writing thread, not again at delivery
  EXPECT_EQ(threadedSeen[0].message, "from main");
  EXPECT_EQ(threadedSeen[1].message, "from worker");
  EXPECT_EQ(threadedSeen[1].type, LogType::Error);
  EXPECT_EQ(threadedSeen[1].thread, workerId);
}

TEST(Log, QueuedEntriesKeepTheirOrderAndTheBoundDropsTheOldestWithOneLine) {
  SetMainThread();
  const Log::Level level = Log::ConsoleLevel();
  // Keeps the flood of lines below out of the console; handlers still receive them.
  Log::SetConsoleLevel(Log::Level::Off);
  std::vector<std::pair<std::string, LogType>> seen;
  int id = Log::AddMainThreadHandler(
      [&](std::string_view m, std::string_view, LogType t) { seen.emplace_back(std::string(m), t); });
  const size_t extra = 25;
  std::thread worker([&] {
    // Logs 25 entries more than the queue holds, so those numbered 0 to 24 are dropped.
    for (size_t i = 0; i < Log::kMaxQueued + extra; ++i) Log::Info(std::to_string(i));
  });
  worker.join();
  EXPECT_EQ(Log::queuedCount(), Log::kMaxQueued);
  Log::DeliverQueued();
  Log::RemoveHandler(id);
  Log::SetConsoleLevel(level);

  // One more than the bound: the surviving entries plus the warning that reports the loss, which
  // is delivered first.
  ASSERT_EQ(seen.size(), Log::kMaxQueued + 1);
  EXPECT_EQ(seen[0].second, LogType::Warning);
  EXPECT_NE(seen[0].first.find(std::to_string(extra) + " entries"), std::string::npos) << seen[0].first;
  // Entry 0 is the warning, so entry 1 must be the oldest survivor: 25 + 1 - 1 = 25.
  for (size_t i = 1; i < seen.size(); ++i) {
    ASSERT_EQ(seen[i].first, std::to_string(extra + i - 1));
  }
  EXPECT_EQ(Log::queuedCount(), 0u);
}

TEST(Log, AFrameDeliversWhatWorkersLoggedBeforeItsInputStage) {
  Player player;
  std::vector<std::string> seen;
  int id = Log::AddMainThreadHandler([&](std::string_view m, std::string_view, LogType) { seen.emplace_back(m); });
  // The hook writes to the same list as the handler, so the order of the two strings shows that
  // delivery came before the input stage.
  int hook = player.AddStageHook(Player::Stage::Input, [&] { seen.emplace_back("input stage"); });
  std::thread worker([] { Log::Info("worker line"); });
  worker.join();
  EXPECT_TRUE(seen.empty());
  player.Step(0.1f);
  player.RemoveStageHook(hook);
  Log::RemoveHandler(id);
  EXPECT_EQ(seen, (std::vector<std::string>{"worker line", "input stage"}));
}

// With no main thread handler there is nobody to deliver to, so a worker's entry must not take up
// room in the queue.
TEST(Log, NothingIsQueuedWithoutMainThreadHandlers) {
  SetMainThread();
  std::thread worker([] { Log::Info("nobody on the main thread listens"); });
  worker.join();
  EXPECT_EQ(Log::queuedCount(), 0u);
}

TEST(Log, EntriesCarryTheEngineTypeCodes) {
  LogCapture capture;
  Log::Error("e");
  Log::Assert("a");
  Log::Warning("w");
  Log::Info("i");
  Log::Exception("x", "stack");
  auto entries = capture.Entries();
  ASSERT_EQ(entries.size(), 5u);
  // The calls above are made in code order, so index and code must agree: Error 0, Assert 1,
  // Warning 2, Log 3, Exception 4.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<int>(entries[i].type), i) << entries[i].message;
  EXPECT_EQ(entries[4].stack, "stack");
}

TEST(Log, ExceptionNamesItsTypeAndCarriesAStack) {
  LogCapture capture;
  try {
    throw std::out_of_range("index 7");
  } catch (const std::exception& e) {
    // Given only the exception, the logger puts the type name before the message and supplies a
    // stack itself. The overload with a second argument, used below, keeps the caller's stack.
    Log::Exception(e);
  }
  auto entries = capture.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, LogType::Exception);
  EXPECT_EQ(entries[0].message, "std::out_of_range: index 7");
  EXPECT_NE(entries[0].stack.find("  at "), std::string::npos);

  capture.Clear();
  Log::Exception(std::runtime_error("boom"), "caller stack");
  EXPECT_EQ(capture.Entries().at(0).stack, "caller stack");
}

TEST(Log, ConsoleWritesOnlyEntriesAtOrAboveItsLevel) {
  struct Case {
    Log::Level level;
    bool info, warning, error, exception;
  };
  const Case cases[] = {
      {Log::Level::Off, false, false, false, false},
      {Log::Level::Error, false, false, true, true},
      {Log::Level::Warning, false, true, true, true},
      {Log::Level::Info, true, true, true, true},
  };
  Log::Level before = Log::ConsoleLevel();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    Log::SetConsoleLevel(c.level);
    // Captured afresh for each level, so output from one case cannot satisfy the next.
    testing::internal::CaptureStderr();
    Log::Info("i-line");
    Log::Warning("w-line");
    Log::Error("e-line");
    Log::Exception("x-line", "x-stack");
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out.find("[Log] i-line") != std::string::npos, c.info);
    EXPECT_EQ(out.find("[Warning] w-line") != std::string::npos, c.warning);
    EXPECT_EQ(out.find("[Error] e-line") != std::string::npos, c.error);
    // The stack must start on the line right after the message.
    EXPECT_EQ(out.find("[Exception] x-line\nx-stack") != std::string::npos, c.exception);
    // With no handler the console alone decides whether a line is worth building.
    EXPECT_EQ(Log::Writes(LogType::Log), c.info);
    EXPECT_EQ(Log::Writes(LogType::Warning), c.warning);
    EXPECT_EQ(Log::Writes(LogType::Error), c.error);
    EXPECT_EQ(Log::Writes(LogType::Exception), c.exception);
  }
  // A handler takes every entry, whatever the console's level.
  Log::SetConsoleLevel(Log::Level::Off);
  {
    // While the capture lives it counts as a handler, so every type is worth building even with
    // the console off. Leaving the block removes it, and Writes answers false again.
    LogCapture capture;
    EXPECT_TRUE(Log::Writes(LogType::Log));
    EXPECT_TRUE(Log::Writes(LogType::Error));
  }
  EXPECT_FALSE(Log::Writes(LogType::Log));
  Log::SetConsoleLevel(before);
}

TEST(Log, AThrowingHandlerDoesNotStopOthersOrTheCaller) {
  // Registered ahead of the capture, so the throw has to be contained for each handler separately
  // if the capture is still to get the entry.
  int bad = Log::AddThreadedHandler([](std::string_view, std::string_view, LogType) {
    throw std::runtime_error("handler broke");
  });
  LogCapture capture;
  Log::Level before = Log::ConsoleLevel();
  Log::SetConsoleLevel(Log::Level::Off);
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(Log::Warning("still delivered"));
  std::string out = testing::internal::GetCapturedStderr();
  Log::SetConsoleLevel(before);
  Log::RemoveHandler(bad);
  EXPECT_TRUE(capture.Contains(LogType::Warning, "still delivered"));
  // The handler's failure is reported on stderr although the console level is Off.
  EXPECT_NE(out.find("handler broke"), std::string::npos);
}

TEST(Log, AHandlerMayRemoveItselfAndLogFromInside) {
  LogCapture capture;
  int calls = 0;
  int id = 0;
  // The lambda holds id by reference because the number is known only once the call that registers
  // it has returned.
  id = Log::AddThreadedHandler([&](std::string_view m, std::string_view, LogType) {
    ++calls;
    // Removal must take effect at once and must not wait for the call it is made from. Otherwise
    // the Info below would enter this handler again, or the thread would block on itself.
    Log::RemoveHandler(id);
    Log::Info("logged from a handler");
  });
  Log::Info("first");
  Log::Info("second");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(capture.Contains(LogType::Log, "logged from a handler"));
}

// Three promises fix the order of events: entered says the handler is running, calling says the
// remover is about to remove it, and go lets the handler finish.
TEST(Log, RemoveHandlerWaitsForACallRunningOnAnotherThread) {
  std::promise<void> entered, go;
  std::shared_future<void> goSignal = go.get_future().share();
  std::atomic<bool> finished{false};
  int id = Log::AddThreadedHandler([&](std::string_view m, std::string_view, LogType) {
    // Other entries are let through, since setting the promise a second time would throw.
    if (m != "slow") return;
    entered.set_value();
    goSignal.wait();
    finished = true;
  });
  std::thread writer([] { Log::Info("slow"); });
  // The remover may start only when the handler is already inside its call, or there would be
  // nothing to wait for.
  entered.get_future().wait();

  std::promise<void> calling;
  bool finishedWhenRemoved = false;
  std::thread remover([&] {
    calling.set_value();
    Log::RemoveHandler(id);
    // Reads the flag straight after RemoveHandler returns. It is true only if removal waited for
    // the handler's last statement.
    finishedWhenRemoved = finished;
  });
  calling.get_future().wait();
  go.set_value();
  remover.join();
  writer.join();
  EXPECT_TRUE(finishedWhenRemoved);
}

}  // namespace
}  // namespace engine
