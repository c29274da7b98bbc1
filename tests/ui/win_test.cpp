// Windows: the state machine with every event in every state, failures in each
// hook and in returned routines, the cache time, bans, heavy templates and the
// opening's frame rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/timer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ticks.h"
#include "platform/engine/time.h"
#include "tests/ui/win_support.h"
#include "ui/anim/animation_adapter.h"
#include "ui/win/win.h"
#include "ui/win/win_root.h"

namespace orlith {

// Stands for a heavy template: waking it takes 50 ms of the clock that opening reads.
class SlowWake : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(SlowWake, engine::ScriptBehaviour)

 public:
  // Null makes Awake do nothing. The heavy-template test points it at its own clock around
  // CreateWin, so that the 50 ms pass while the window's copy wakes.
  static engine::ManualTicks* ticks;

 protected:
  void Awake() override {
    if (ticks) ticks->Advance(50 * engine::kTicksPerMillisecond);
  }
};
engine::ManualTicks* SlowWake::ticks = nullptr;

// An adapter that plays for three frames in either direction.
class FrameAnim : public AnimationAdapter {
  ENGINE_SCRIPT(FrameAnim, AnimationAdapter)

 public:
  // Frames still to play, and the sole source of isPlaying: Start sets 3 and Update counts 2, 1,
  // 0, so the adapter reports playing until the third Update after a start.
  int left = 0;
  bool forward = true;
  std::vector<std::string> plays;
  bool isForward() const override { return forward; }
  // Leaves forward and plays alone, so the record of what was played survives a reset.
  void Reset() override { left = 0; }
  void Play() override { Start(true); }
  void PlayReverse() override { Start(false); }
  void Pause() override {}
  void Stop() override { left = 0; }
  bool isPlaying() const override { return left > 0; }
  bool isPause() const override { return false; }

 protected:
  void Update() override {
    if (left > 0) --left;
  }

 private:
  // A start during a play does not add frames: the count goes back to 3 and plays gets one more
  // entry.
  void Start(bool f) {
    forward = f;
    left = 3;
    plays.push_back(f ? "forward" : "reverse");
  }
};
ENGINE_DEFINE_TYPE(FrameAnim, "Test.FrameAnim", "Test.UI")
ENGINE_REFLECT(FrameAnim) {}
ENGINE_DEFINE_TYPE(SlowWake, "Test.SlowWake", "Test.UI")
ENGINE_REFLECT(SlowWake) {}

namespace {

using testing::RecWin;
using testing::WinJournal;
using State = Win::WinState;
using Level = Win::WinLevel;

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The types must be registered before a template carries them, and the root must have started
    // before a window opens; MakeRoot steps one frame for that.
    engine::EnsureRegistered<SlowWake, FrameAnim>();
    root_ = env_.MakeRoot();
  }
  // A window brought into `state` ("Closed", "Opening", "Opened", "Closing").
  RecWin* InState(const std::string& name, State state) {
    // OpenNew leaves the window Opening, one Step finishes the opening, and Close without a
    // scripted routine goes straight to Closed. The wanted state is reached by stopping this
    // sequence at the right point.
    RecWin* w = env_.OpenNew(name);
    // Below 0 a closed window is kept, so the returned pointer stays valid after Close.
    w->mCacheTime = -1;
    if (state == State::Opening) return w;
    env_.Step();
    if (state == State::Closed) w->Close();
    if (state == State::Closing) {
      // Must be set before Close: OnClose reads it and returns a three-frame routine, which holds
      // the window in Closing. At 0 the window would already be Closed when returned.
      WinJournal::Get().scripts[name].closeFrames = 3;
      w->Close();
    }
    return w;
  }

  // Declaration order matters: the manual clock is built first, scope_ then makes it the tick
  // source, and env_ resets the class-wide state under it. Destruction runs the other way, so env_
  // cleans up while the clock is still in place.
  engine::ManualTicks ticks_;
  engine::ScopedTickSource scope_{ticks_};
  testing::WinEnv env_;
  WinRoot* root_ = nullptr;
};

TEST_F(WinTest, OpeningTakesAFrameBeforeTheWindowShows) {
  RecWin* w = env_.OpenNew("bag", Level::General, engine::Value(7));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->State(), State::Opening);
  EXPECT_EQ(w->name(), "bag");
  EXPECT_EQ(w->gameObject()->name(), "bag");
  EXPECT_EQ(w->transform()->parent(), root_->transform());
  EXPECT_FALSE(w->gameObject()->activeSelf()) << "inactive until the first frame has passed";
  // TakeNotes also empties the journal, so the later comparisons see just the hooks run since this
  // point. "bag open" is absent because OnOpen waits for the first frame.
  EXPECT_EQ(env_.TakeNotes(), (std::vector<std::string>{"bag init 7"}));
  env_.Step();
  EXPECT_EQ(w->State(), State::Opened);
  EXPECT_TRUE(w->gameObject()->activeSelf());
  EXPECT_TRUE(w->IsFocus());
  EXPECT_EQ(env_.TakeNotes(), (std::vector<std::string>{"bag open", "bag focus"}));
  EXPECT_EQ(Win::Get("bag", false), w);
  // Found by type although its name is "bag": no window is registered as "RecWin" here, so an open
  // one of that type answers.
  EXPECT_EQ(Win::Get<RecWin>(false), w);

  // Opening it again by name re-initialises it in place: no second animation.
  Win::Open("bag", engine::Value("again"));
  EXPECT_EQ(w->State(), State::Opened);
  EXPECT_EQ(env_.TakeNotes(), (std::vector<std::string>{"bag dispose", "bag init again"}));
  // A second opening would need frames before it reached the journal, so three pass before it is
  // checked as empty.
  env_.Step(3);
  EXPECT_TRUE(env_.TakeNotes().empty());
}

TEST_F(WinTest, TheAdapterPlaysTheOpeningAndTheClosing) {
  auto tpl = engine::GameObject::CreateTemplate("animated");
  tpl->AddComponent<canvas::RectTransform>()->set_sizeDelta({100, 100});
  tpl->AddComponent<Win>()->mCacheTime = -1;
  tpl->AddComponent<FrameAnim>();
  Win::CreateWin("animated", engine::Value(), tpl.Get());
  Win* w = Win::Get("animated", true);
  // Taken from the window's own object, since the copy's adapter plays and not the template's.
  FrameAnim* anim = w->gameObject()->GetComponent<FrameAnim>().Get();
  env_.Step();
  EXPECT_EQ(anim->plays, (std::vector<std::string>{"forward"}));
  EXPECT_EQ(w->State(), State::Opening) << "waits while the adapter plays";
  // Three frames use up the adapter's count; the fourth leaves room for the opening to notice that
  // it has stopped.
  env_.Step(4);
  EXPECT_EQ(w->State(), State::Opened);
  w->Close();
  // Close starts the reverse play within the call, with no frame in between.
  EXPECT_EQ(anim->plays.back(), "reverse");
  EXPECT_EQ(w->State(), State::Closing);
  env_.Step(4);
  EXPECT_EQ(w->State(), State::Closed);
  EXPECT_FALSE(w->gameObject()->activeSelf());
}

TEST_F(WinTest, EveryEventInEveryState) {
  enum class Event { Open, Close, Dispose };
  struct Case {
    State from;
    Event event;
    State to;                        // right after the event
    std::vector<std::string> notes;  // hooks the event ran
  };
  // An open always runs OnInit, with OnDispose before it unless the window was Closed, so the two
  // stay paired. A close while Opening still runs OnClose although OnOpen has not run yet. While
  // Closing, a second close is ignored, but an open or a dispose cuts the closing short and runs
  // the OnDispose that was still due.
  const Case cases[] = {
      {State::Closed, Event::Open, State::Opening, {"w init x"}},
      {State::Closed, Event::Close, State::Closed, {}},
      {State::Closed, Event::Dispose, State::Closed, {}},
      {State::Opening, Event::Open, State::Opening, {"w dispose", "w init x"}},
      {State::Opening, Event::Close, State::Closed, {"w close", "w dispose"}},
      {State::Opening, Event::Dispose, State::Closed, {"w dispose"}},
      {State::Opened, Event::Open, State::Opened, {"w dispose", "w init x"}},
      {State::Opened, Event::Close, State::Closed, {"w close", "w dispose"}},
      {State::Opened, Event::Dispose, State::Closed, {"w dispose"}},
      {State::Closing, Event::Open, State::Opening, {"w dispose", "w init x"}},
      {State::Closing, Event::Close, State::Closing, {}},
      {State::Closing, Event::Dispose, State::Closed, {"w dispose"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.from)) + " event " + std::to_string(static_cast<int>(c.event)));
    RecWin* w = InState("w", c.from);
    ASSERT_EQ(w->State(), c.from);
    // Drops what InState caused, so the comparison below covers the event alone.
    env_.TakeNotes();
    switch (c.event) {
      case Event::Open: w->Open(engine::Value("x")); break;
      case Event::Close: w->Close(); break;
      case Event::Dispose: w->Dispose(); break;
    }
    EXPECT_EQ(w->State(), c.to);
    EXPECT_EQ(env_.TakeNotes(), c.notes);
    // Whatever happened, the window settles: open ones open, closed ones stay closed.
    env_.Step(5);
    // Closing ends as Closed because its routine takes three frames and five have passed. The row
    // that opens a Closing window has Opening in `to`, so it must end Opened: the abandoned close
    // routine may not shut it later.
    EXPECT_EQ(w->State(), c.to == State::Closed ? State::Closed : c.to == State::Closing ? State::Closed : State::Opened);
    // The cache time of -1 keeps a closed window registered, so it is destroyed by hand and the
    // next row starts with a new "w".
    engine::DestroyImmediate(w->gameObject());
    env_.Step();
    env_.TakeNotes();
    // Keeps the rows independent: a closeFrames of 3 left behind would hold a later row that wants
    // Closed in Closing.
    WinJournal::Get().scripts.clear();
  }
}

TEST_F(WinTest, EventsFromInsideInit) {
  // An open from inside OnInit is refused; a close from there disposes at once.
  struct Case {
    const char* what;
    std::function<void(Win&)> inInit;
    State after;
    const char* log;
  };
  const Case cases[] = {
      {"open", [](Win& w) { w.Open(engine::Value(2)); }, State::Opening, "can not ope win recursion"},
      {"close", [](Win& w) { w.Close(); }, State::Closed, nullptr},
      {"dispose", [](Win& w) { w.Dispose(); }, State::Closed, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string("in_") + c.what;
    // `seen` lives in the stored function, as the lambda is mutable. It limits the action to the
    // first OnInit, so an Open that did start another init from here could not recurse without
    // end.
    WinJournal::Get().scripts[name].onInit = [&c, seen = false](Win& w) mutable {
      if (seen) return;
      seen = true;
      EXPECT_EQ(w.State(), State::Init);
      c.inInit(w);
    };
    RecWin* w = env_.OpenNew(name);
    // For close and dispose the opening must notice, once OnInit returns, that the window is
    // already closed, and not carry on to Opening.
    EXPECT_EQ(w->State(), c.after);
    // Compares two truths: the message must appear for open and must be absent for close and
    // dispose.
    EXPECT_EQ(c.log != nullptr, env_.Logged("can not ope win recursion"));
    // Without this the open row's message would still be found in the next rows and fail them.
    env_.logs.clear();
  }
}

TEST_F(WinTest, FailuresInHooksAndRoutinesCloseTheWindow) {
  struct Case {
    const char* throwIn;
    bool closeFirst;  // the failure is on the way out
    const char* logged;
  };
  const Case cases[] = {
      {"init", false, "init broke"},
      {"open", false, "open broke"},
      {"open routine", false, "open routine broke"},
      {"close", true, "close broke"},
      {"close routine", true, "close routine broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.throwIn);
    const std::string name = std::string("f_") + c.throwIn;
    testing::WinScript& script = WinJournal::Get().scripts[name];
    // Two frames each, so that the routine rows fail late: Frames looks at throwIn after its last
    // frame, when the window is already waiting on the routine.
    script.openFrames = 2;
    script.closeFrames = 2;
    if (!c.closeFirst) script.throwIn = c.throwIn;
    RecWin* w = env_.OpenNew(name);
    w->mCacheTime = -1;
    // One frame passes before OnOpen and two in its routine; the fourth is spare.
    env_.Step(4);
    if (c.closeFirst) {
      ASSERT_EQ(w->State(), State::Opened);
      // Set after the window has opened, so the failure belongs to the closing alone.
      WinJournal::Get().scripts[name].throwIn = c.throwIn;
      w->Close();
      env_.Step(4);
    }
    EXPECT_EQ(w->State(), State::Closed);
    EXPECT_FALSE(w->mCoroutine.running()) << "no dead routine is kept";
    EXPECT_FALSE(w->gameObject()->activeSelf());
    EXPECT_TRUE(env_.Logged(c.logged));
    // The window can be opened again.
    WinJournal::Get().scripts[name].throwIn.clear();
    // A throwIn still set would fail this opening too, which is why it is emptied first. The
    // routine frames stay in the script, so the reopened window goes through its open routine
    // again.
    w->Open(engine::Value());
    env_.Step(4);
    EXPECT_EQ(w->State(), State::Opened);
    env_.logs.clear();
  }
}

TEST_F(WinTest, ADisposeThatThrowsAtReopenReachesTheCaller) {
  RecWin* w = InState("d", State::Opened);
  WinJournal::Get().scripts["d"].throwIn = "dispose";
  // Open on an open window runs OnDispose before OnInit and lets its exception through. Close runs
  // the same hook, but there the exception is caught and the window still ends Closed.
  EXPECT_THROW(w->Open(engine::Value()), std::runtime_error);
  // During disposal it is only logged.
  w->Close();
  EXPECT_EQ(w->State(), State::Closed);
  EXPECT_TRUE(env_.Logged("dispose broke"));
}

TEST_F(WinTest, AnOpenAfterTheOpeningRoutineWasStoppedStartsItAgain) {
  WinJournal::Get().scripts["r"].openFrames = 50;
  RecWin* w = env_.OpenNew("r");
  // The first frame leads to OnOpen; after the second its routine is still far from its 50 frames.
  env_.Step(2);
  ASSERT_EQ(w->State(), State::Opening);
  Timer::StopCoroutine(w->mCoroutine);  // as a stop of every routine on the host would
  w->Open(engine::Value());
  // The state was still Opening with nothing left to move it on, so an Open that merely
  // re-initialised the window would leave it there for good.
  EXPECT_TRUE(w->mCoroutine.running());
  WinJournal::Get().scripts["r"].openFrames = 0;
  w->Open(engine::Value());
  // Sixty frames outlast even the 50-frame routine, so the result does not depend on which
  // openFrames value the running opening has read.
  env_.Step(60);
  EXPECT_EQ(w->State(), State::Opened);
}

TEST_F(WinTest, CacheTimeDecidesWhenAClosedWindowGoes) {
  struct Case {
    float cache;
    float reopenAt;  // seconds after closing; below 0: never
    bool alive;      // 10 s after closing
  };
  // 0 destroys soon after closing, -1 never, and 5 after five seconds unless an open at 2 s comes
  // first and calls the destruction off.
  const Case cases[] = {{0, -1, false}, {-1, -1, true}, {5, -1, false}, {5, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cache);
    // Gives a distinct name per row: "c00", "c-10", "c50" and "c51". The last digit tells whether
    // the row reopens.
    const std::string name = "c" + std::to_string(static_cast<int>(c.cache)) + std::to_string(c.reopenAt > 0);
    RecWin* w = env_.OpenNew(name);
    w->mCacheTime = c.cache;
    env_.Step();
    // Tells whether the window still exists. The raw `w` dangles once it is destroyed, so it is
    // used again just in the branch where the window is alive.
    engine::Ref<RecWin> ref(w);
    w->Close();
    // 100 steps of 0.1 s make the 10 s of the table. A reopenAt of 2 falls on i = 20, after 2 s
    // have passed.
    for (int i = 0; i < 100; ++i) {
      if (c.reopenAt > 0 && i == static_cast<int>(c.reopenAt * 10)) Win::Open(name, engine::Value());
      env_.Step(1, 0.1f);
      // At i = 45 there have been 46 steps, or 4.6 s, just short of the cache time of 5.
      if (c.cache == 5 && c.reopenAt < 0 && i == 45) {
        EXPECT_TRUE(ref.Live()) << "kept for its cache time";
      }
    }
    EXPECT_EQ(ref.Live(), c.alive);
    EXPECT_EQ(Win::Get(name, true) != nullptr, c.alive) << "the registry forgets a destroyed window";
    if (!c.alive) {
      EXPECT_EQ(env_.TakeNotes().back(), name + " destroyed");
    } else {
      env_.TakeNotes();
      engine::DestroyImmediate(w->gameObject());
    }
  }
}

TEST_F(WinTest, BansByNameAndByGroup) {
  bool banShop = true;
  // The check is kept and asked again at later opens. As banShop is captured by reference,
  // changing it lifts the ban without another call to Ban.
  Win::Ban("shop", [&](const std::string& n) {
    EXPECT_EQ(n, "shop");
    return banShop;
  });
  RecWin* shop = env_.OpenNew("shop");  // a load that completes is not asked
  env_.Step();
  Win::Close("shop");
  env_.Step();
  ASSERT_EQ(shop->State(), State::Closed);
  shop->mCacheTime = -1;
  Win::Open("shop", engine::Value());
  EXPECT_EQ(shop->State(), State::Closed) << "banned";
  banShop = false;
  Win::Open("shop", engine::Value());
  EXPECT_EQ(shop->State(), State::Opening) << "the ban is lifted when the check says no";
  env_.Step();
  // A new ban that says yes closes the open window at once.
  Win::Ban("shop", [](const std::string&) { return true; });
  EXPECT_NE(shop->State(), State::Opened);

  // A group ban asks once, then closes every open window of the group.
  RecWin* a = env_.OpenNew("a");
  RecWin* b = env_.OpenNew("b");
  RecWin* other = env_.OpenNew("other");
  // Setting the group after the windows were created is enough, because BanGroup looks at the
  // field when it runs.
  a->group = b->group = "g";
  env_.Step();
  int asked = 0;
  bool banGroup = false;
  Win::BanGroup("g", [&](const std::string& g) {
    EXPECT_EQ(g, "g");
    ++asked;
    return banGroup;
  });
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(a->State(), State::Opened) << "the check said no";
  banGroup = true;
  Win::BanGroup("g", [&](const std::string&) {
    ++asked;
    return banGroup;
  });
  EXPECT_EQ(asked, 2) << "one call for the whole group";
  EXPECT_EQ(a->State(), State::Closed);
  EXPECT_EQ(b->State(), State::Closed);
  EXPECT_EQ(other->State(), State::Opened);
  // Opening a registered window by name asks its group's check too.
  a->mCacheTime = -1;
  Win::Open("a", engine::Value());
  EXPECT_EQ(a->State(), State::Closed);
  banGroup = false;
  Win::Open("a", engine::Value());
  EXPECT_EQ(a->State(), State::Opening);
}

TEST_F(WinTest, GroupAndTypeWalksCloseWhatTheyFind) {
  RecWin* a = env_.OpenNew("a");
  RecWin* b = env_.OpenNew("b");
  RecWin* c = env_.OpenNew("c");
  // b stays outside the group, so it must survive CloseGroup even though a's hook opens it in the
  // middle of the walk.
  a->group = c->group = "g";
  // A close hook that opens another window must not upset the walk.
  WinJournal::Get().scripts["a"].onDispose = [](Win&) { Win::Open("b", engine::Value("from a")); };
  env_.Step();
  Win::CloseGroup("g");
  EXPECT_EQ(a->State(), State::Closed);
  EXPECT_EQ(c->State(), State::Closed);
  EXPECT_TRUE(b->IsOpen());
  // Left in place, this hook would open b again whenever a is disposed, and CloseAll could end
  // with b open.
  WinJournal::Get().scripts["a"].onDispose = nullptr;
  Win::CloseAll();
  for (RecWin* w : {a, b, c}) EXPECT_EQ(w->State(), State::Closed) << w->name();
  a->Open(engine::Value());
  b->Open(engine::Value());
  Win::Close<RecWin>();  // no window is registered under the type's name: every one closes
  EXPECT_FALSE(a->IsOpen());
  EXPECT_FALSE(b->IsOpen());
  // One registered under the type's name is the one meant, while it is open.
  RecWin* named = env_.OpenNew("RecWin");
  a->Open(engine::Value());
  EXPECT_EQ(Win::Get<RecWin>(false), named);
  Win::Close<RecWin>();
  EXPECT_FALSE(named->IsOpen());
  EXPECT_TRUE(a->IsOpen());
  // The window named after the type settles the lookup: as it is closed and closed ones are not
  // asked for, the answer is null although a is open. Close<RecWin> differs, for it then turns to
  // the other windows of the type.
  EXPECT_EQ(Win::Get<RecWin>(false), nullptr) << "the named one answers, closed or not";
  Win::Close<RecWin>();  // the named one is closed: every open one goes
  EXPECT_FALSE(a->IsOpen());
}

TEST_F(WinTest, AHeavyTemplateOpensTwoFramesLater) {
  SlowWake::ticks = &ticks_;
  auto tpl = env_.Template("heavy");
  tpl->AddComponent<SlowWake>();
  Win::CreateWin("heavy", engine::Value(3), tpl.Get());
  // The pointer is static and ticks_ belongs to this fixture, so it would dangle after the test.
  SlowWake::ticks = nullptr;
  Win* w = Win::Get("heavy", true);
  ASSERT_NE(w, nullptr);
  // Creation went over its time allowance, so OnInit has not run yet; the argument 3 is held until
  // the second frame, as the last check shows.
  EXPECT_EQ(w->State(), State::Closed) << "its open is deferred";
  env_.Step();
  EXPECT_EQ(w->State(), State::Closed);
  env_.Step();
  EXPECT_EQ(w->State(), State::Opening);
  EXPECT_EQ(env_.TakeNotes().front(), "heavy init 3");
}

TEST_F(WinTest, OpeningWaitsOutSlowFrames) {
  RecWin* w = env_.OpenNew("slow");
  env_.Step(1, 0.05f);
  EXPECT_TRUE(env_.Logged("slow hight delay 0.05"));
  EXPECT_EQ(w->State(), State::Opening);
  // Four slow frames in all, still below the limit of ten, so the window keeps waiting until the
  // 0.02 s frame that follows.
  env_.Step(3, 0.05f);
  EXPECT_EQ(w->State(), State::Opening);
  env_.Step(1, 0.02f);
  EXPECT_EQ(w->State(), State::Opened);
  // At most ten slow frames are waited out.
  RecWin* v = env_.OpenNew("slower");
  // Ten slow frames are waited out and the eleventh opens the window, slow as it is.
  env_.Step(11, 0.05f);
  EXPECT_EQ(v->State(), State::Opened);
}

TEST_F(WinTest, BadInputIsLoggedAndNothingHappens) {
  auto noWin = engine::GameObject::CreateTemplate("plain");
  struct Case {
    const char* name;
    engine::GameObject* prefab;
    const char* log;
  };
  const Case cases[] = {
      {"missing", nullptr, "can not load win prefab : missing"},
      {"plain", noWin.Get(), "can not get Win from prefab $plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Win::CreateWin(c.name, engine::Value(), c.prefab);
    EXPECT_TRUE(env_.Logged(c.log));
    EXPECT_EQ(Win::Get(c.name, true), nullptr);
  }
  Win::Open("", engine::Value());
  // Without a root nothing opens.
  engine::DestroyImmediate(root_->gameObject());
  // This template does carry a RecWin, so the destroyed root is the one thing that stops the
  // window.
  Win::CreateWin("late", engine::Value(), env_.Template("late").Get());
  EXPECT_TRUE(env_.Logged("win root invalid : late"));
}

TEST_F(WinTest, PageRootMustLieInTheWindow) {
  RecWin* w = env_.OpenNew("p");
  EXPECT_EQ(w->PageRoot(), w->transform());
  auto inside = engine::GameObject::Create("inside");
  inside->transform()->SetParent(w->transform(), false);
  w->set_PageRoot(inside->transform());
  EXPECT_EQ(w->PageRoot(), inside->transform());
  auto outside = engine::GameObject::Create("outside");
  // The setter refuses an object that is not below the window and keeps the former root. The
  // message gives the window's name, then the refused object's.
  w->set_PageRoot(outside->transform());
  EXPECT_EQ(w->PageRoot(), inside->transform());
  EXPECT_TRUE(env_.Logged("win's page root must be it's child [p][outside]"));
}

}  // namespace
}  // namespace orlith
