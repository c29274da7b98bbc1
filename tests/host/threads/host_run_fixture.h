// tests/host/threads/host_run_fixture.h
#pragma once
// A running host whose scripts give the main state "dostring", for the worker-state
// and script-thread tests; a gate that holds the shared pool.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "core/thread_manager.h"
#include "host/lua_file_loader.h"
#include "host/lua_manager.h"
#include "host/threads/lua/lua_thread_manager_extend.h"
#include "host/threads/lua_state_thread.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/thread_pool.h"
#include "platform/script/loader.h"
#include "platform/script/universe_lock.h"
#include "tests/support/host_fixture.h"
#include "tests/support/lua_state.h"
#include "tests/support/poll.h"

namespace orlith::test {

namespace fs = std::filesystem;

// The "dostring" the game's scripts give the main state.
constexpr std::string_view kEntry = R"(
function dostring(text, name) return assert(loadstring(text, name))() end
)";

// Holds every worker of the shared pool until Open, so a test sees what a queued run
// looks like before it starts.
class PoolGate {
 public:
  PoolGate() : opened_(open_.get_future().share()) {
    for (int i = 0; i < engine::ThreadPool::Shared().Size(); ++i) {
      EXPECT_TRUE(engine::ThreadPool::Shared().Submit([f = opened_] { f.wait(); }));
    }
  }
  ~PoolGate() { Open(); }
  void Open() {
    if (!isOpen_) open_.set_value();
    isOpen_ = true;
  }

 private:
  std::promise<void> open_;
  std::shared_future<void> opened_;
  bool isOpen_ = false;
};

// A running host (with "dostring") and the worker states it makes.
class HostRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ThreadManager::Reset();
    fs::create_directories(tree_.Path("src"));
    engine::Application::set_persistentDataPath(tree_.Path("data"));
    engine::Application::set_streamingAssetsPath(tree_.Path("builtin"));
    script::Loader::Install(std::make_unique<script::Loader>());
    LuaFileLoader::AllowUnsignedScripts(true);  // the scripts packed here are unsigned
    tree_.Write("src/entry.lua", kEntry);
    ASSERT_EQ(PackScriptFolder({tree_.Path("src"), tree_.Path("data")}).error, "");
    ASSERT_NE(ThreadManager::Init(), nullptr);
    LuaManager::Init();
    Frame();
    Frame();
    ASSERT_TRUE(LuaManager::isStart());
  }
  void TearDown() override {
    for (const auto& state : LuaStateThread::States()) EXPECT_TRUE(WaitDone(*state));
    for (const auto& td : LuaThreadManagerExtend::Records()) {
      EXPECT_TRUE(PollUntil([&] { return td->status() >= LuaThreadManagerExtend::LuaTD::kFinished; }, [&] { Frame(); }));
    }
    Frame();
    LuaStateThread::DisposeAll();
    LuaThreadManagerExtend::ResetForTests();
    LuaFileLoader::AllowUnsignedScripts(false);
    ThreadManager::Reset();
  }

  void Frame() { player_.Step(0.02f); }
  // Steps frames (the main side of a worker's hand-offs) until the run is over; a
  // claimed state reads isDone already, so the status itself is watched.
  bool WaitDone(const LuaStateThread& state) {
    auto done = [&] { return state.status() == LuaStateThread::kDone; };
    return done() || PollUntil(done, [&] { Frame(); });
  }
  engine::Ref<LuaStateThread> RunAndWait(const std::string& script) {
    auto state = LuaStateThread::Run(script);
    EXPECT_TRUE(WaitDone(*state));
    return state;
  }

  script::LuaState& Main() { return *LuaManager::mainState(); }
  void Run(const std::string& code) { Main().DoString(code, "test"); }
  std::string Value(const std::string& expr) { return ScriptValueOf(Main(), expr); }
  std::string ErrorOf(const std::string& code) { return ScriptErrorOf(Main(), code); }
  static std::string DataText(const LuaStateThread& state) { return state.data().ToString(); }

  TempTree tree_;
  engine::Player player_;
  engine::LogCapture log_;
};

}  // namespace orlith::test
