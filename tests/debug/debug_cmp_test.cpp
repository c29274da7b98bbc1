/*
 * Drives the in-game debug window end to end: the tree of pages, the console page that keeps log
 * entries, the window's layout, the text commands that operate it, and the link that carries those
 * commands in from a descriptor or a socket. Most tests step a Player frame by frame and then read
 * the controls of the last GUI pass. Commands and entries from other threads are queued and show
 * their effect at a later step or Apply, so a test has to advance before it looks.
 */
#include "debug/debug_cmp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "debug/console_link.h"
#include "platform/engine/game_object.h"
#include "platform/engine/gui/gui.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/screen.h"
#include "tests/support/poll.h"

namespace orlith {
namespace {

using engine::Gui;
using engine::LogType;

struct Page final : DebugWin {
  void Draw() override {}
};

// AddFileNode splits the path at slashes and creates the folders on the way. The refused rows are
// a name already taken, a page where a folder is needed, an empty path and a null page. Each logs
// an error, and the child counts afterwards show that none left a node behind.
TEST(DebugPageTree, PathsMakeFoldersAndRefuseTakenNamesAndPagesInTheWay) {
  engine::LogCapture log;
  DirNode root("root");
  root.AddFileNode("a/b", std::make_shared<Page>());
  ASSERT_EQ(root.ns.size(), 1u);
  auto* a = dynamic_cast<DirNode*>(root.ns[0].get());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->ns[0]->nm, "b");
  EXPECT_EQ(log.Count(LogType::Error), 0);

  struct Case {
    std::string_view path;
    bool page;
  };
  const Case refused[] = {{"a/b", true}, {"a/b/c", true}, {"", true}, {"x", false}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.path);
    log.Clear();
    root.AddFileNode(c.path, c.page ? std::make_shared<Page>() : nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "error"));
  }
  EXPECT_EQ(root.ns.size(), 1u);
  EXPECT_EQ(a->ns.size(), 1u);
  root.AddFileNode("a//c", std::make_shared<Page>());  // an empty part is a name too
  ASSERT_EQ(a->ns.size(), 2u);
  EXPECT_EQ(a->ns[1]->nm, "");
}

// Starts each test with an 800 by 600 portrait screen, a cleared GUI and a fresh component. The
// player is declared before the component reference, so it is destroyed after it. The console
// pointer is borrowed from the component and is valid only while that lives.
class DebugCmpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Screen::SetSize(800, 600);
    engine::Input::set_deviceOrientation(engine::DeviceOrientation::Portrait);
    Gui::Reset();
    cmp_ = engine::GameObject::Create("Debug")->AddComponent<DebugCmp>();
    console_ = cmp_->console();
  }
  void TearDown() override { engine::Screen::Reset(); }

  // Compares the raw label, so a rich-text label matches only with its tags. Returns null when the
  // last pass drew no such control.
  const Gui::Control* Find(Gui::Kind kind, std::string_view label) const {
    for (const Gui::Control& c : Gui::lastPassControls()) {
      if (c.kind == kind && c.label == label) return &c;
    }
    return nullptr;
  }
  // Answers pile up across calls; a test that wants only the newest ones clears the list first.
  void Run(std::string_view line) {
    for (const std::string& answer : RunConsoleCommand(line)) answers_.push_back(answer);
  }

  engine::Player player_;
  engine::Ref<DebugCmp> cmp_;
  ConsoleWin* console_ = nullptr;
  std::vector<std::string> answers_;
};

TEST_F(DebugCmpTest, RecordsPastTheLimitReuseTheOldestAndCountersFollow) {
  ASSERT_TRUE(console_);
  // The counters are kept apart from the list, so both have to be reset together or the totals
  // below would include entries from the set-up.
  console_->mInfos.clear();
  console_->mLogQty = console_->mWarningQty = console_->mErrorQty = 0;
  console_->OnLogMessageReceived("first", "", LogType::Warning);
  console_->mSltInfo = console_->mInfos.front();
  const ConsoleWin::Info* oldest = console_->mInfos.front().get();
  for (int i = 1; i <= 1000; ++i) console_->OnLogMessageReceived("m" + std::to_string(i), "", LogType::Log);
  // The warning and the 1000 logs exactly fill the list, so nothing has been recycled and the
  // selection still stands.
  EXPECT_EQ(console_->mInfos.size(), 1001u);
  EXPECT_EQ(console_->mSltInfo.get(), oldest);
  // Recycling the oldest record must also drop the selection, which would otherwise show the new
  // entry's text, and take the old entry out of its counter: warnings go from 1 to 0. An exception
  // is stored and counted as an error.
  console_->OnLogMessageReceived("1002nd", "st", LogType::Exception);
  EXPECT_EQ(console_->mInfos.size(), 1001u);
  EXPECT_EQ(console_->mSltInfo, nullptr);
  EXPECT_EQ(console_->mInfos.back().get(), oldest);  // the record is reused
  EXPECT_EQ(console_->mInfos.back()->type, LogType::Error);
  EXPECT_EQ(console_->mInfos.front()->condition, "m1");
  EXPECT_EQ(console_->mWarningQty, 0);
  EXPECT_EQ(console_->mLogQty, 1000);
  EXPECT_EQ(console_->mErrorQty, 1);
}

// The braces in the message have to come out unchanged, which shows that log text isn't treated as
// a format string. The stack follows on a new line, outside the colour tag, only when the row is
// selected.
TEST_F(DebugCmpTest, LabelsCarryTheTypeColourTimeAndTextAndTheStackWhenSelected) {
  struct Case {
    LogType type;
    std::string_view colour;
  };
  const Case cases[] = {{LogType::Error, "ff0000ff"}, {LogType::Warning, "ffeb04ff"}, {LogType::Log, "ffffffff"}};
  for (const Case& c : cases) {
    ConsoleWin::Info info;
    // 2026-12-30 14:05:09.250
    info.Fill(engine::DateTime{639'342'363'092'500'000}, c.type, "hello {0}", "at x");
    const std::string label = ConsoleWin::LabelOf(info, false);
    EXPECT_EQ(label, "<color=#" + std::string(c.colour) + ">[14:05:09.250] hello {0}</color>");
    EXPECT_EQ(ConsoleWin::LabelOf(info, true), label + "\nat x");
  }
}

// The filter hides rows but leaves the counts alone: the assert and the exception still make
// "Error 2" while the warning is the only label drawn.
TEST_F(DebugCmpTest, WithTheErrorFilterOffAssertsAndExceptionsAreHiddenToo) {
  console_->mInfos.clear();
  engine::Log::Assert("an assert");
  engine::Log::Exception("an exception");
  engine::Log::Warning("a warning");
  cmp_->mIsOpen = true;
  console_->mHasErrorInfo = false;
  player_.Step(0.02f);
  player_.Step(0.02f);
  std::vector<std::string> labels;
  for (const Gui::Control& c : Gui::lastPassControls()) {
    if (c.kind == Gui::Kind::Label) labels.push_back(Gui::PlainText(c.label));
  }
  ASSERT_EQ(labels.size(), 1u);
  EXPECT_NE(labels[0].find("a warning"), std::string::npos);
  EXPECT_TRUE(Find(Gui::Kind::Toggle, "Error 2"));
  EXPECT_TRUE(Find(Gui::Kind::Toggle, "Warning 1"));
}

TEST_F(DebugCmpTest, RectanglesFollowTheDeviceOrientationAndNothingDrawsUntilTheFrameStepHasSeenTheSize) {
  struct Case {
    engine::DeviceOrientation orientation;
    engine::Rect rect;
  };
  // The window keeps a margin of 30 at the screen's edge. Upside down it takes the half height,
  // 600 / 2 - 30 = 270; in landscape the half width, 800 / 2 - 30 = 370; face up the whole screen,
  // 740 by 540.
  const Case cases[] = {
      {engine::DeviceOrientation::PortraitUpsideDown, engine::Rect(30, 30, 740, 270)},
      {engine::DeviceOrientation::LandscapeLeft, engine::Rect(30, 30, 370, 540)},
      {engine::DeviceOrientation::LandscapeRight, engine::Rect(30, 30, 370, 540)},
      {engine::DeviceOrientation::FaceUp, engine::Rect(30, 30, 740, 540)},
  };
  for (const Case& c : cases) {
    engine::Input::set_deviceOrientation(c.orientation);
    engine::Screen::SetSize(800, 600);
    // A stored width that differs from the screen's makes the next step compute the rectangle
    // again; without this the unchanged size would hide the new orientation.
    cmp_->mWidth = 0;  // as after a rotation
    player_.Step(0.02f);
    EXPECT_EQ(cmp_->mWinRect, c.rect);
  }
  // A new size met first by the GUI (before any Update has run) draws nothing.
  engine::Input::set_deviceOrientation(engine::DeviceOrientation::Portrait);
  player_.Step(0.02f);
  ASSERT_FALSE(Gui::lastPassControls().empty());
  // The hook changes the size after this frame's update and before its GUI pass, so the GUI meets
  // a size that the layout doesn't know yet. The non-empty pass checked just before shows that the
  // size change is what stops the drawing.
  player_.AddStageHook(engine::Player::Stage::PreRender, [] { engine::Screen::SetSize(600, 800); });
  player_.Step(0.02f);
  EXPECT_TRUE(Gui::lastPassControls().empty());
}

// A click is answered at once but acts on the button in a later frame, hence the steps between a
// command and its check. The sequence matters: the window has to be open before its tabs and rows
// can be listed or chosen.
TEST_F(DebugCmpTest, ConsoleCommandsOpenTheWindowListItAndSelectARow) {
  engine::Log::Warning("worker-free line");
  player_.Step(0.02f);
  Run("click 打开");
  ASSERT_EQ(answers_.back(), "clicked button \"打开\"");
  player_.Step(0.02f);
  player_.Step(0.02f);
  EXPECT_TRUE(cmp_->mIsOpen);
  answers_.clear();
  Run("show");
  auto has = [&](std::string_view part) {
    return std::any_of(answers_.begin(), answers_.end(), [&](const std::string& a) { return a.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("window \"调试器\""));
  EXPECT_TRUE(has("tab \"控制台\" on"));
  EXPECT_TRUE(has("tab \"资源\" off"));
  EXPECT_TRUE(has("button \"✕\""));
  EXPECT_TRUE(has("worker-free line"));

  // Rows count from 1, so this picks the first record; row 0 is among the refused commands below.
  Run("row 1");
  player_.Step(0.02f);
  player_.Step(0.02f);
  ASSERT_TRUE(console_->mSltInfo);
  EXPECT_EQ(console_->mSltInfo, console_->mInfos.front());

  Run("click 资源");
  player_.Step(0.02f);
  player_.Step(0.02f);
  EXPECT_TRUE(Find(Gui::Kind::Button, "刷新"));
  Run("click ✕");
  player_.Step(0.02f);
  EXPECT_FALSE(cmp_->mIsOpen);

  // Script text, an unknown button, a row that isn't a number and row 0 each get exactly one
  // answer, and none reports a click.
  for (std::string_view refused : {"dostring('x')", "click nothing-here", "row x", "row 0"}) {
    SCOPED_TRACE(refused);
    answers_.clear();
    Run(refused);
    ASSERT_EQ(answers_.size(), 1u);
    EXPECT_FALSE(answers_[0].starts_with("clicked"));
  }
}

// The join guarantees that the entry has been logged, so the empty list shows that it waits for
// the main thread's next step.
TEST_F(DebugCmpTest, WorkerEntriesReachTheConsoleAtTheNextFrame) {
  console_->mInfos.clear();
  std::thread worker([] { engine::Log::Error("from a worker state"); });
  worker.join();
  EXPECT_TRUE(console_->mInfos.empty());
  player_.Step(0.02f);
  ASSERT_EQ(console_->mInfos.size(), 1u);
  EXPECT_EQ(console_->mInfos[0]->condition, "from a worker state");
}

TEST(ConsoleLinkTest, LinesArriveWholeAndOverlongOnesAreRefused) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Declared before the link, so both outlive its reader thread even if an assertion leaves the
  // test early. The lock is needed because that thread writes the text.
  std::mutex mutex;
  std::string written;
  auto link = ConsoleLink::FromFd(fds[0], [&](std::string_view text) {
    std::lock_guard lock(mutex);
    written += text;
  });
  const std::string longLine(ConsoleLink::kMaxLine + 1, 'x');
  // Three lines: a good one, one a byte over the limit, and a last one without a newline that is
  // completed by the end of the pipe. The overlong one is refused and not queued, so two remain
  // pending.
  const std::string input = "sh" + std::string("ow\n") + longLine + "\nshow";
  ASSERT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  // The reader ends at the end of the pipe; destroying the link joins it.
  ASSERT_TRUE(test::PollUntil([&] { return link->pending() >= 2; }));
  EXPECT_EQ(link->pending(), 2u);
  link.reset();
  ::close(fds[0]);
  std::lock_guard lock(mutex);
  EXPECT_NE(written.find("refused: a line over 4096 bytes"), std::string::npos) << written;
}

TEST_F(DebugCmpTest, APortTakesAConnectionOnLoopbackAndAnswersIt) {
  player_.Step(0.02f);
  // Port 0 lets the system choose a free port; port() then gives the real number to connect to.
  auto link = ConsoleLink::Listen(0);
  ASSERT_TRUE(link);
  ASSERT_GT(link->port(), 0);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(link->port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string line = "show\n";
  ASSERT_EQ(::write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  // The received line only waits in the queue. Apply runs it on this thread, where the GUI state
  // from the step above can be listed.
  ASSERT_TRUE(test::PollUntil([&] { return link->pending() == 1; }));
  link->Apply();
  std::string answer;
  char buf[512];
  ASSERT_TRUE(test::PollUntil([&] {
    // The zero timeout keeps read from blocking when nothing has come. The answer may arrive in
    // pieces, so they are joined until the expected text appears.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) answer.append(buf, static_cast<size_t>(n));
    }
    return answer.find("button \"打开\"") != std::string::npos;
  })) << answer;
  ::close(fd);
}

}  // namespace
}  // namespace orlith
