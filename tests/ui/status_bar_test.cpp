// The status bar: the ring of waiting progresses, the delayed appearance, time-outs
// on real time, the instance's replacement and the percentage text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/timer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "ui/status/status_bar.h"
#include "ui/status/ui_status_bar.h"
#include "ui/ui_startup.h"

namespace orlith {

// A bar that writes down what it is told.
class NoteBar : public StatusBar {
  ENGINE_SCRIPT(NoteBar, StatusBar)

 public:
  std::vector<std::string> notes;
  int shows = 0;
  void OnShow() override {
    ++shows;
    notes.push_back("show");
  }
  // The prefix is nine characters long, and Shown cuts off exactly that many to get the message
  // back.
  void OnProgress(IProgress& p) override { notes.push_back("progress " + p.processMsg()); }
  void OnHide() override { notes.push_back("hide"); }
};

// An engine object that reports progress, as an asset does.
class ObjectProgress : public engine::Object, public IProgress {
  ENGINE_OBJECT(ObjectProgress, engine::Object)

 public:
  float process() const override { return 0.5f; }
  // Never done and never timed out, so the bar can only let go of this progress because the object
  // was destroyed.
  bool isDone() const override { return false; }
  bool isTimeOut() const override { return false; }
  std::string processMsg() const override { return "object"; }
  void set_processMsg(std::string) override {}
};

ENGINE_DEFINE_TYPE(NoteBar, "Test.NoteBar", "Test.UI")
ENGINE_REFLECT(NoteBar) {}
ENGINE_DEFINE_TYPE(ObjectProgress, "Test.ObjectProgress", "Test.UI")
ENGINE_REFLECT(ObjectProgress) {}

namespace {

class StatusBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTypes();
    engine::EnsureRegistered<NoteBar>();
    // The timer and the status bar keep static state, which is cleared before and after each test
    // so that no progress or instance carries over.
    Timer::Reset();
    StatusBar::ResetForTests();
    // The handler captures this fixture, so TearDown must remove it before the fixture goes away.
    // Only warnings are kept.
    logId_ = engine::Log::AddMainThreadHandler([this](std::string_view m, std::string_view, engine::LogType t) {
      if (t == engine::LogType::Warning) warnings_.emplace_back(m);
    });
  }
  void TearDown() override {
    engine::Log::RemoveHandler(logId_);
    StatusBar::ResetForTests();
    Timer::Reset();
  }
  NoteBar* MakeBar(const std::string& name = "bar") {
    return engine::GameObject::Create(name)->AddComponent<NoteBar>().Get();
  }
  // One step is 0.1 s by default, so Steps(5) lets half a second pass.
  void Steps(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) player_.Step(dt);
  }
  // The messages of the progress reports, without repeats.
  static std::vector<std::string> Shown(const NoteBar& bar) {
    std::vector<std::string> out;
    for (const std::string& n : bar.notes) {
      // Only neighbouring repeats are merged: a, a, b gives a, b, but a, b, a stays as it is. Show
      // and hide notes are passed over and do not separate two equal messages.
      if (n.rfind("progress ", 0) == 0 && (out.empty() || out.back() != n.substr(9))) out.push_back(n.substr(9));
    }
    return out;
  }

  engine::Player player_;
  std::vector<std::string> warnings_;
  int logId_ = 0;
};

TEST_F(StatusBarTest, AProgressDoneWithinTheDelayNeverShowsTheBar) {
  NoteBar* bar = MakeBar();
  EXPECT_FALSE(bar->gameObject()->activeSelf());  // nothing to show yet
  // With the last argument true the object is activated at once, but OnShow waits for the delay.
  auto p = StatusBar::Show("quick", 10, true);
  EXPECT_TRUE(bar->gameObject()->activeSelf());
  Steps(5);
  p->Done(0);
  Steps(10);
  EXPECT_EQ(bar->shows, 0);
  EXPECT_FALSE(bar->gameObject()->activeSelf());
  // OnHide is called even though OnShow never was, so a bar must cope with a hide that had no show
  // before it.
  EXPECT_EQ(bar->notes.back(), "hide");

  // Past the delay it appears.
  auto slow = StatusBar::Show("slow", 10, true);
  // 1.4 s is still within the delay, and the four steps after it, 1.8 s in all, are past it.
  Steps(14);
  EXPECT_EQ(bar->shows, 0);
  Steps(4);
  EXPECT_EQ(bar->shows, 1);
}

TEST_F(StatusBarTest, ATimedProgressLastsAtLeastOneSecond) {
  NoteBar* bar = MakeBar();
  auto p = StatusBar::Show("short", 0.2f, false);
  // Without the delay OnShow runs inside Show, before any step.
  EXPECT_EQ(bar->shows, 1);
  // Show returns the progress by its interface, so the cast is needed to look at the time-out
  // fields.
  auto* tp = dynamic_cast<StatusBar::TP*>(p.get());
  ASSERT_NE(tp, nullptr);
  // The requested 0.2 s is raised to 1 s.
  EXPECT_EQ(tp->timeout, 1.0f);
  // The largest finite float, so right after Show no clock value can lie past it.
  EXPECT_EQ(tp->doneExp, 3.4028235e38f);
  // Well past the requested 0.2 s but short of the raised 1 s, so the bar must still be there. The
  // five further steps make 1.3 s.
  Steps(8);  // 0.8 s
  EXPECT_TRUE(bar->gameObject()->activeSelf());
  EXPECT_FALSE(p->isTimeOut());
  Steps(5);
  EXPECT_TRUE(p->isTimeOut());
  EXPECT_TRUE(p->isDone());
  EXPECT_FALSE(bar->gameObject()->activeSelf());
}

TEST_F(StatusBarTest, ProgressesShowInTurnAndRemovalSkipsThem) {
  NoteBar* bar = MakeBar();
  auto a = StatusBar::Show(1, "a", 10, false);
  auto b = StatusBar::Show(2, "b", 10, false);
  auto c = StatusBar::Show(3, "c", 10, false);
  auto d = StatusBar::Show(4, "d", 10, false);
  // Showing one again queues nothing.
  EXPECT_EQ(StatusBar::Show(StatusBar::Progress(std::static_pointer_cast<IProgress>(b)), false).shared(), b);
  EXPECT_EQ(StatusBar::Waiting().size(), 3u);
  EXPECT_EQ(StatusBar::Get(3), c);
  EXPECT_EQ(StatusBar::Get(9), nullptr);
  StatusBar::Remove(3);  // waiting: skipped
  // A removed progress can no longer be looked up, even before the next step.
  EXPECT_EQ(StatusBar::Get(3), nullptr);
  Steps(3);
  a->Done(0);
  Steps(6);
  StatusBar::Remove(2);  // current: the next follows at the next step
  // Removing the current progress completes it at once, and only the switch to the next one takes
  // a step.
  EXPECT_EQ(b->process(), 1);
  Steps(6);
  // c is missing because it was removed while it waited, and d follows b directly.
  EXPECT_EQ(Shown(*bar), (std::vector<std::string>{"a", "b", "d"}));
  StatusBar::Remove(StatusBar::Progress(std::static_pointer_cast<IProgress>(d)));
  EXPECT_TRUE(d->isDone());
  Steps(4);
  EXPECT_EQ(bar->notes.back(), "hide");
}

TEST_F(StatusBarTest, TheRingKeepsOrderWhenItGrowsFromAHeadPastSlotZero) {
  NoteBar* bar = MakeBar();
  std::vector<std::shared_ptr<StatusBar::IProgressVar>> all;
  // The first progress becomes the current one and takes no slot in the ring, so only p1 to p3
  // wait there.
  all.push_back(StatusBar::Show(0, "p0", 100, false));
  for (int i = 1; i <= 3; ++i) all.push_back(StatusBar::Show(i, "p" + std::to_string(i), 100, false));
  // Move the head on by three.
  for (int i = 0; i < 3; ++i) {
    // Finishing the current progress lets the next steps take the following one out of the ring.
    // After three rounds p3 is current, the ring is empty and its head is at slot 3.
    all[i]->Done(0);
    Steps(2);
  }
  EXPECT_EQ(StatusBar::QueueHead(), 3);
  // Nine entries now go in from slot 3 on and make the ring grow. Growing has to carry them over
  // in order from the head, as copying from slot 0 could mix up the order checked below.
  for (int i = 4; i <= 12; ++i) all.push_back(StatusBar::Show(i, "p" + std::to_string(i), 100, false));
  EXPECT_EQ(StatusBar::QueueCapacity(), 16u);
  std::vector<std::string> waiting;
  for (const auto& p : StatusBar::Waiting()) waiting.push_back(p.Get()->processMsg());
  EXPECT_EQ(waiting, (std::vector<std::string>{"p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11", "p12"}));
  (void)bar;
}

TEST_F(StatusBarTest, AFullRingWarnsAndStillReturnsTheProgress) {
  MakeBar();
  // Becomes the current progress, so all 1024 slots stay free for the loop.
  StatusBar::Show("current", 100, false);
  std::vector<std::shared_ptr<StatusBar::IProgressVar>> kept;
  for (int i = 0; i < 1024; ++i) kept.push_back(StatusBar::Show(i, 100, false));
  EXPECT_EQ(StatusBar::QueueCapacity(), 1024u);
  EXPECT_TRUE(warnings_.empty());
  // The ring is at its limit and does not grow further. The caller still gets a usable progress,
  // but it is not queued, so Get does not find it.
  auto extra = StatusBar::Show(5000, 100, false);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(warnings_, std::vector<std::string>{"StatusBar Overflow"});
  EXPECT_EQ(StatusBar::Waiting().size(), 1024u);
  EXPECT_EQ(StatusBar::Get(5000), nullptr);
}

TEST_F(StatusBarTest, AProgressShownEveryFrameStillUpdatesAndHides) {
  NoteBar* bar = MakeBar();
  auto p = StatusBar::Show(7, "busy", 10, false);
  for (int i = 0; i < 6; ++i) {
    // Showing the current progress again each frame must not restart it, or its reports would
    // never get through.
    StatusBar::Show(StatusBar::Progress(std::static_pointer_cast<IProgress>(p)), false);
    Steps(1);
  }
  EXPECT_NE(std::find(bar->notes.begin(), bar->notes.end(), "progress busy"), bar->notes.end());
  p->Done(0);
  for (int i = 0; i < 4; ++i) {
    // Showing it again once it is done must not bring it back, so the bar still hides.
    StatusBar::Show(StatusBar::Progress(std::static_pointer_cast<IProgress>(p)), false);
    Steps(1);
  }
  EXPECT_EQ(bar->notes.back(), "hide");
}

TEST_F(StatusBarTest, AnEngineObjectProgressIsDoneOnceDestroyed) {
  NoteBar* bar = MakeBar();
  engine::Ref<ObjectProgress> held = engine::New<ObjectProgress>();
  ObjectProgress* object = held.Get();
  StatusBar::Show(StatusBar::Progress(object), false);
  Steps(2);
  EXPECT_EQ(Shown(*bar), std::vector<std::string>{"object"});
  // The Ref keeps the C++ object readable, and its isDone still says false. The bar must therefore
  // ask whether the engine object is alive, not only whether the progress is done.
  object->DestroyImmediate();
  Steps(2);
  EXPECT_EQ(bar->notes.back(), "hide");
}

TEST_F(StatusBarTest, WithoutAnInstanceTheQueueStillWorks) {
  auto p = StatusBar::Show("lonely", 10, false);
  EXPECT_EQ(warnings_, std::vector<std::string>{"StatusBar have non instance"});
  // A progress shown without an id is found under 0, and it is kept even with no bar to display
  // it.
  EXPECT_EQ(StatusBar::Get(0), p);
  // An instance made now shows the progress at once.
  NoteBar* bar = MakeBar();
  // The new bar picks up the current progress while it is being added, without a step.
  EXPECT_EQ(bar->shows, 1);
  EXPECT_TRUE(bar->gameObject()->activeSelf());
}

TEST_F(StatusBarTest, ANewInstanceReplacesTheOldComponentOnly) {
  NoteBar* firstBar = MakeBar("first");
  // These Refs outlive the replaced component, so the test can still ask whether it is alive after
  // the step.
  const engine::Ref<NoteBar> first(firstBar);
  const engine::Ref<engine::GameObject> firstObject(firstBar->gameObject());
  NoteBar* second = MakeBar("second");
  EXPECT_EQ(StatusBar::Instance(), second);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0].rfind("StatusBar.Instance replace from[", 0), 0u) << warnings_[0];
  EXPECT_NE(warnings_[0].find("] to["), std::string::npos);
  Steps(1);
  EXPECT_FALSE(first.Live());
  // Only the old component is destroyed. Its object may carry other things and stays.
  EXPECT_TRUE(firstObject.Live());
  // Destroying the current bar also clears the static instance, so no dangling one is left.
  second->gameObject()->DestroyImmediate();
  EXPECT_EQ(StatusBar::Instance(), nullptr);
}

TEST(UIStatusBar, PercentText) {
  struct Case {
    float process;
    const char* text;
  };
  // Percentages are cut off, not rounded: 0.996 gives 99%, so 100% appears only when the work is
  // complete. Values above 1 are capped, and zero or less gives no text. 0.01f lies slightly below
  // 0.01, so multiplying it in double and cutting off would give 0.
  const Case cases[] = {{0.996f, "99%"}, {1.0f, "100%"}, {1.5f, "100%"}, {0.01f, "1%"}, {0.0f, ""}, {-1.0f, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.process);
    EXPECT_EQ(UIStatusBar::PercentText(c.process), c.text);
  }
}

}  // namespace
}  // namespace orlith
