#include "assets/web/web_down.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "tests/support/poll.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace orlith {
namespace {

namespace fs = std::filesystem;
using engine::WebRequest;
using engine::test::BytesOf;
using engine::test::PumpUntil;
using engine::test::TestHttpServer;
using test::TempDir;

class WebDownHostTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.root();
    for (int i = 0; i < 6; ++i) server_.SetFile("f" + std::to_string(i), BytesOf(3000, i + 1));
  }

  engine::Ref<WebDownTask> Create(int i) {
    std::string name = "f" + std::to_string(i);
    return WebDown::Create(server_.FileUrl(name), (dir_ / name).string());
  }
  // Frames with real I/O between them, until `done` or a few seconds passed.
  bool StepUntil(const std::function<bool()>& done) {
    return done() || test::PollUntil(done, [&] { player_.Step(0.016f); },
                                     {.seconds = 10, .pause = std::chrono::microseconds(200)});
  }
  size_t Listed() {
    WebDown* host = WebDown::_Instance().Get();
    return host && host->mList() ? host->mList()->size() : 0;
  }

  TempDir temp_{"webhost"};  // first, so removed after everything that writes into it
  engine::Player player_;
  TestHttpServer server_;
  fs::path dir_;
};

TEST_F(WebDownHostTest, CreateRefusesEmptyTextsAndSharesATaskByUrl) {
  EXPECT_FALSE(WebDown::Create("", "p").Live());
  EXPECT_FALSE(WebDown::Create("u", "").Live());
  EXPECT_FALSE(WebDown::_Instance().Live()) << "no host for nothing";

  auto a = WebDown::Create(server_.FileUrl("f0"), (dir_ / "one").string());
  auto b = WebDown::Create(server_.FileUrl("f0"), (dir_ / "two").string());
  ASSERT_TRUE(a.Live());
  EXPECT_EQ(a.Raw(), b.Raw()) << "the path is not compared";
  EXPECT_EQ(a->path(), (dir_ / "one").string());
  EXPECT_EQ(a->block(), 204800);
  ASSERT_TRUE(WebDown::_Instance().Live());
  EXPECT_EQ(WebDown::_Instance()->gameObject()->name(), "WebDown");
  EXPECT_EQ(Listed(), 1u);

  ASSERT_TRUE(StepUntil([&] { return !WebDown::_Instance().Live(); })) << "the host leaves once its list is empty";
  EXPECT_TRUE(a->isDone());
  EXPECT_FALSE(a->error());
  EXPECT_EQ(fs::file_size(dir_ / "one"), 3000u);
}

TEST_F(WebDownHostTest, AdvancesOnlyTheFirstFourTasksEachFrame) {
  std::vector<engine::Ref<WebDownTask>> tasks;
  for (int i = 0; i < 6; ++i) tasks.push_back(Create(i));
  player_.Step(0.016f);  // first steps
  player_.Step(0.016f);  // size queries go out: only for the first four
  EXPECT_EQ(WebRequest::activeCount(), 4);
  ASSERT_TRUE(StepUntil([&] { return Listed() == 0; }));
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(tasks[i]->isDone());
    EXPECT_FALSE(tasks[i]->error());
    EXPECT_EQ(fs::file_size(dir_ / ("f" + std::to_string(i))), 3000u);
  }
  ASSERT_TRUE(StepUntil([&] { return !WebDown::_Instance().Live(); }));
}

TEST_F(WebDownHostTest, TheTaskMovingIntoAFinishedPlaceIsReadInTheSameFrame) {
  std::ofstream(dir_ / "f0", std::ios::binary) << std::string(3000, 'x');  // complete already
  std::vector<engine::Ref<WebDownTask>> tasks;
  for (int i = 0; i < 5; ++i) tasks.push_back(Create(i));
  ASSERT_TRUE(PumpUntil([&] { return tasks[0]->isDone(); }));  // done before the host sees it
  player_.Step(0.016f);  // f0 leaves; f1..f4 each take their first step
  player_.Step(0.016f);  // f1..f4 send their size queries
  EXPECT_EQ(WebRequest::activeCount(), 4);
  ASSERT_TRUE(StepUntil([&] { return Listed() == 0; }));
}

TEST_F(WebDownHostTest, ASecondHostRemovesItself) {
  Create(0);
  engine::Ref<engine::GameObject> other = engine::GameObject::Create("other");
  engine::Ref<WebDown> second = other->AddComponent<WebDown>();
  player_.Step(0.016f);
  EXPECT_FALSE(other.Live()) << "its object held nothing else";
  EXPECT_TRUE(WebDown::_Instance().Live());
  ASSERT_TRUE(StepUntil([&] { return !WebDown::_Instance().Live(); }));
}

// A task made later in the frame in which the host asks for its removal goes to a
// new host, not to the one that is about to go.
TEST_F(WebDownHostTest, ATaskMadeWhileTheHostLeavesIsNotLost) {
  Create(0);
  ASSERT_TRUE(StepUntil([&] { return Listed() == 0; }));
  engine::Ref<WebDown> leaving = WebDown::_Instance();
  ASSERT_TRUE(leaving.Live());
  engine::Ref<WebDownTask> late;
  int hook = player_.AddStageHook(engine::Player::Stage::EndOfFrame, [&] {
    if (!late.Live()) late = Create(1);
  });
  player_.Step(0.016f);  // Update: the host leaves; then the hook makes a task
  player_.RemoveStageHook(hook);
  ASSERT_TRUE(late.Live());
  EXPECT_FALSE(leaving.Live());
  ASSERT_TRUE(WebDown::_Instance().Live());
  ASSERT_TRUE(StepUntil([&] { return late->isDone(); }));
  EXPECT_FALSE(late->error());
}

}  // namespace
}  // namespace orlith
