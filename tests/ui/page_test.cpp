// Pages: the show and hide cycle and its argument rule, hide routines (also one
// stopped by deactivation or refused), float pages, cache time, mutex groups,
// registration, failures in hooks, and pages loaded from packages.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/ui_global_event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ticks.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/ui/win_support.h"
#include "ui/win/page.h"
#include "ui/win/page_manager.h"
#include "ui/win/win.h"

namespace orlith {

// A page that writes its hooks into the window journal; its fields make a hook
// throw or the hide take frames.
class RecPage : public Page {
  ENGINE_SCRIPT(RecPage, Page)

 public:
  // Number of frames OnHide's routine waits; at 0 an empty routine is returned and the hide ends
  // within the call.
  int hideFrames = 0;
  // Name of the hook that throws: "init", "show" or "hide". Empty means none does.
  std::string throwIn;

  void Refresh() override { Note("refresh"); }

 protected:
  void OnInit() override {
    // The argument of the show is already readable here. The note is written before the throw, so
    // the journal also has hooks that failed.
    Note("init " + (ShowArg().IsNone() ? std::string("none") : ShowArg().ToString()));
    if (throwIn == "init") throw std::runtime_error("init broke");
  }
  void OnDispose() override { Note("dispose"); }
  void OnShow() override {
    Note("show");
    if (throwIn == "show") throw std::runtime_error("show broke");
  }
  // This is an ordinary function that hands back a coroutine, not a coroutine itself. The note and
  // the throw therefore happen during the call, and only the waiting is left to the routine.
  engine::Routine OnHide() override {
    Note("hide");
    if (throwIn == "hide") throw std::runtime_error("hide broke");
    if (hideFrames > 0) return Frames(hideFrames);
    return {};
  }

 private:
  // Notes carry the object's name in front, as in "tab show", so pages sharing the journal can be
  // told apart.
  void Note(const std::string& s) { testing::WinJournal::Get().notes.push_back(name() + " " + s); }
  engine::Routine Frames(int n) {
    for (int i = 0; i < n; ++i) co_await engine::NextFrame{};
  }
};
ENGINE_DEFINE_TYPE(RecPage, "Test.RecPage", "Test.UI")
ENGINE_REFLECT(RecPage) {}

namespace {

using testing::RecWin;
using PS = Page::PageState;

// Each test gets a window "w" that has already run a frame. The pages go under it and find it
// through their parents.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::EnsureRegistered<RecPage>();
    // The root has to exist before a window can be opened under it.
    env_.MakeRoot();
    win_ = env_.OpenNew("w");
    env_.Step();
  }
  RecPage* MakePage(const std::string& name, engine::Transform* parent = nullptr) {
    auto go = engine::GameObject::Create(name);
    // The parent is set before the component is added, because the page looks for its window at
    // that moment; the first test finds the page registered with no frame in between.
    go->transform()->SetParent(parent ? parent : win_->transform(), false);
    return go->AddComponent<RecPage>().Get();
  }

  engine::ManualTicks ticks_;
  // Refers to ticks_, so it is declared after it; env_ comes later still and is torn down while
  // the manual ticks are in force.
  engine::ScopedTickSource scope_{ticks_};
  testing::WinEnv env_;
  RecWin* win_ = nullptr;
};

TEST_F(PageTest, ShowAndHideFollowTheArgument) {
  RecPage* other = MakePage("other");
  RecPage* p = MakePage("tab");
  ASSERT_EQ(p->GetWin(), win_) << "a page in a window registers itself";
  ASSERT_NE(win_->PageMgr(), nullptr);
  struct Step {
    const char* what;
    engine::Value arg;
    PS state;
    std::vector<std::string> notes;
  };
  // The rows run on one page, each starting from the state the last one left. An equal argument
  // does nothing while the page is shown, and after a hide it shows the page again without a new
  // init. A different argument disposes the page and sets it up anew, from 2 to none as much as
  // from 1 to 2. Dispose on a shown page leads straight to Init without a hide.
  const Step steps[] = {
      {"show", engine::Value(1), PS::Show, {"tab init 1", "tab show"}},
      {"show", engine::Value(1), PS::Show, {}},
      {"show", engine::Value(2), PS::Show, {"tab dispose", "tab init 2", "tab show"}},
      {"hide", {}, PS::Hided, {"tab hide"}},
      {"show", engine::Value(2), PS::Show, {"tab show"}},
      {"hide", {}, PS::Hided, {"tab hide"}},
      {"show", engine::Value(), PS::Show, {"tab dispose", "tab init none", "tab show"}},
      {"show", engine::Value(), PS::Show, {}},  // none equals none
      {"dispose", {}, PS::Init, {"tab dispose"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.what) + " " + s.arg.ToString());
    // Drops what earlier calls wrote, so the comparison below sees this row's notes alone.
    env_.TakeNotes();
    std::string what = s.what;
    if (what == "show") p->Show(s.arg);
    if (what == "hide") p->Hide();
    if (what == "dispose") p->Dispose();
    EXPECT_EQ(p->State(), s.state);
    EXPECT_EQ(env_.TakeNotes(), s.notes);
    // The object is active in the Show state and inactive in both Hided and Init.
    EXPECT_EQ(p->gameObject()->activeSelf(), s.state == PS::Show);
  }
  other->Show(engine::Value());
  p->Show(engine::Value());
  EXPECT_EQ(p->transform()->GetSiblingIndex(), 0) << "the page shown last goes beneath its siblings";
  EXPECT_EQ(win_->GetPage<RecPage>("tab", false), p);
  EXPECT_EQ(win_->HidePage<RecPage>("tab"), p);
  // With false, GetPage finds a page only while it is shown; with true it also finds the hidden
  // one.
  EXPECT_EQ(win_->GetPage<RecPage>("tab", false), nullptr);
  EXPECT_EQ(win_->GetPage<RecPage>("tab", true), p);
}

TEST_F(PageTest, AHideEndsEvenWhenItsRoutineCannotRun) {
  struct Case {
    const char* what;
    int framesToHided;  // -1: at once
  };
  // The routine waits 3 frames. Left to run, the page is still Hiding after two and Hided after
  // the third; in the other two cases it must be Hided without any frame passing.
  const Case cases[] = {{"runs", 3}, {"deactivated", -1}, {"refused", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecPage* p = MakePage(std::string("h_") + c.what);
    p->hideFrames = 3;
    p->Show(engine::Value());
    std::string what = c.what;
    // An inactive parent makes the page inactive in the scene before Hide is called, so the
    // routine never starts and Hide has to finish by itself.
    if (what == "refused") win_->gameObject()->SetActive(false);  // the page cannot host a routine
    p->Hide();
    if (what == "deactivated") {
      EXPECT_EQ(p->State(), PS::Hiding);
      // Here the routine is already waiting; deactivating the window stops it, and that must
      // complete the hide at once.
      win_->gameObject()->SetActive(false);
    }
    if (c.framesToHided < 0) {
      EXPECT_EQ(p->State(), PS::Hided);
    } else {
      env_.Step(c.framesToHided - 1);
      EXPECT_EQ(p->State(), PS::Hiding);
      env_.Step();
      EXPECT_EQ(p->State(), PS::Hided);
    }
    // All cases share the window, so it has to be active again for the next page.
    win_->gameObject()->SetActive(true);
  }
}

TEST_F(PageTest, FailingHooksAreLoggedAndNeverEscape) {
  struct Case {
    const char* hook;
    PS after;
    const char* log;
  };
  // A failed init leaves the page hidden, a failed show leaves it shown, and a failed hide still
  // hides it. The log has the page's name on the first line and the exception's text on the
  // second.
  const Case cases[] = {
      {"init", PS::Hided, "init page err : p_init\ninit broke"},
      {"show", PS::Show, "show page err : p_show\nshow broke"},
      {"hide", PS::Hided, "hide page err : p_hide\nhide broke"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    RecPage* p = MakePage(std::string("p_") + c.hook);
    p->throwIn = c.hook;
    p->Show(engine::Value(1));
    if (std::string(c.hook) == "hide") p->Hide();
    EXPECT_EQ(p->State(), c.after);
    EXPECT_TRUE(env_.Logged(c.log));
  }
}

TEST_F(PageTest, AFloatPageHidesOnAPressOutsideIt) {
  RecPage* p = MakePage("menu");
  p->set_IsFloat(true);
  p->Show(engine::Value());
  EXPECT_TRUE(p->Watching());
  auto inner = engine::GameObject::Create("item");
  inner->transform()->SetParent(p->transform(), false);
  auto outside = engine::GameObject::Create("elsewhere");
  // A press on the page itself or on an object beneath it counts as inside. The frame after each
  // press gives a delayed hide the chance to appear.
  for (engine::GameObject* target : {p->gameObject(), inner.Get()}) {
    UIGlobalEvent::OnGlobalPointerDown(engine::Ref<engine::Object>(target));
    env_.Step();
    EXPECT_TRUE(p->IsShow()) << target->name();
  }
  UIGlobalEvent::OnGlobalPointerDown(engine::Ref<engine::Object>(outside.Get()));
  // No frame is needed: the hide has no routine, so it is complete when the event returns, and the
  // page stops watching for presses.
  EXPECT_EQ(p->State(), PS::Hided);
  EXPECT_FALSE(p->Watching());
}

TEST_F(PageTest, CacheTimeDestroysAHiddenPage) {
  struct Case {
    float cache;
    bool reshow;
    bool alive;
  };
  // Each run has 3 seconds, then 3 more. With a cache time of 5 a page left hidden is gone at 6,
  // while one shown again at 3 survives. A cache time of 0 keeps the hidden page for the whole
  // run.
  for (const Case& c : {Case{5, false, false}, Case{5, true, true}, Case{0, false, true}}) {
    SCOPED_TRACE(std::to_string(c.cache) + (c.reshow ? " reshown" : ""));
    // The handle lets Live be asked after the page is destroyed. Both values go into the name
    // because a window refuses a second page of the same name.
    engine::Ref<RecPage> p(MakePage("cached" + std::to_string(c.reshow) + std::to_string(c.cache)));
    p->set_CacheTime(c.cache);
    p->Show(engine::Value());
    p->Hide();
    env_.Step(30, 0.1f);
    if (c.reshow) p->Show(engine::Value());
    env_.Step(30, 0.1f);
    EXPECT_EQ(p.Live(), c.alive);
  }
}

TEST_F(PageTest, OneShownPagePerMutexGroup) {
  RecPage* a = MakePage("a");
  RecPage* b = MakePage("b");
  RecPage* c = MakePage("c");
  // Pages of one mutex group push each other out; until this is set, all three can be shown side
  // by side.
  a->set_Mutex(1);
  b->set_Mutex(1);
  a->Show(engine::Value());
  EXPECT_EQ(win_->GetPage<RecPage>(1, false), a);
  b->Show(engine::Value());
  EXPECT_EQ(a->State(), PS::Hided) << "the page that held the group hides";
  EXPECT_EQ(win_->GetPage<RecPage>(1, false), b);
  // Joining the group while shown counts as showing into it.
  c->Show(engine::Value());
  // c was shown outside the group, so it is the change of group that must hide b, with no new call
  // to Show.
  c->set_Mutex(1);
  EXPECT_EQ(b->State(), PS::Hided);
  EXPECT_EQ(win_->GetPage<RecPage>(1, false), c);
  // Leaving it gives the group up.
  c->set_Mutex(2);
  // a and b still carry group 1, but both are hidden. Even when hidden pages are asked for, a
  // group answers with its current holder or with nothing.
  EXPECT_EQ(win_->GetPage<RecPage>(1, true), nullptr);
  EXPECT_EQ(win_->GetPage<RecPage>(2, false), c);
}

TEST_F(PageTest, RegistrationAndShowingRules) {
  RecPage* first = MakePage("same");
  auto elsewhere = engine::GameObject::Create("holder");
  elsewhere->transform()->SetParent(win_->transform(), false);
  // Another parent does not help: the name must be unique in the window, not just among siblings.
  // The later page is left without a window, so its Show is refused below.
  RecPage* second = MakePage("same", elsewhere->transform());
  EXPECT_TRUE(env_.Logged("reg page exists same namewsame"));
  EXPECT_EQ(win_->GetPage<RecPage>("same", true), first);
  EXPECT_EQ(second->GetWin(), nullptr);
  second->Show(engine::Value());
  EXPECT_TRUE(env_.Logged("show page need win"));

  // A parent outside the window is refused; a closed window shows nothing.
  auto outside = engine::GameObject::Create("outside");
  win_->ShowPage("bag", engine::Value(), outside->transform());
  EXPECT_TRUE(env_.Logged("show page parent outside not child of w"));
  // win_ and first are still used after Close, so the window must outlive being closed; the cache
  // time is set beforehand for that reason.
  win_->mCacheTime = -1;
  win_->Close();
  // With the log emptied, a silent return of ShowPage can be told from a refusal that logs.
  env_.logs.clear();
  win_->ShowPage("bag", engine::Value());
  EXPECT_TRUE(env_.logs.empty());
  // Closing the window disposed its pages.
  EXPECT_EQ(first->State(), PS::Init);
}

class PageLoadTest : public test::AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    EnsureUiTypes();
    engine::EnsureRegistered<RecWin, RecPage>();
    Timer::Reset();
    Win::ResetForTests();
    // The journal is shared by the whole process, so it is replaced before and after each test.
    testing::WinJournal::Get() = testing::WinJournal{};
    // Each package holds one prefab, a single object with a RecPage on it, named after the
    // package.
    for (const char* name : {"bagpage", "otherpage"}) {
      Package(std::string("builtin/") + name + ".respk",
              {{std::string(name) + ".prefab",
                std::string(R"({"objects":[{"name":")") + name + R"(","components":[{"type":"Test.RecPage"}]}]})"}});
    }
    Tree(R"({"name":"bagpage","tag":2},{"name":"otherpage","tag":2})");
    // The packages and the tree have to be in place before the asset manager starts.
    InitManager();
    engine::GameObject::Create("root")->AddComponent<WinRoot>();
    Step();
    // The window is made from a template built in code, so the pages are the only things loaded
    // from packages.
    auto tpl = engine::GameObject::CreateTemplate("w");
    tpl->AddComponent<RecWin>();
    Win::CreateWin("w", engine::Value(), tpl.Get());
    win_ = Win::Get("w", true);
    Step(0.02f, 2);
  }
  void TearDown() override {
    // The windows are reset before the asset side is taken down, the reverse of the order in
    // SetUp.
    Win::ResetForTests();
    Timer::Reset();
    testing::WinJournal::Get() = testing::WinJournal{};
    AssetTest::TearDown();
  }
  // Also finds a hidden page, so null means that no instance exists yet.
  RecPage* Bag() { return win_->GetPage<RecPage>("bag", true); }
  // Gives up after 60 frames without failing, so callers check the result themselves afterwards.
  void StepUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 60 && !done(); ++i) Step(0.02f);
  }
  Win* win_ = nullptr;
};

TEST_F(PageLoadTest, APageLoadingShowsOnceWithTheLastArgument) {
  testing::WinJournal::Get().notes.clear();
  win_->ShowPage("bag", engine::Value(1), nullptr, "bagpage");
  EXPECT_EQ(Bag(), nullptr);
  // This call comes while the first load is still running. It must not start a second instance,
  // just replace the argument: one init with 2 and no trace of 1.
  win_->ShowPage("bag", engine::Value(2), nullptr, "bagpage");
  StepUntil([&] { return Bag() != nullptr; });
  ASSERT_NE(Bag(), nullptr);
  EXPECT_EQ(testing::WinJournal::Get().notes, (std::vector<std::string>{"bag init 2", "bag show"}));
  // With no parent given, the page ends up directly under the window, and it goes by the name
  // "bag", not by that of its asset.
  EXPECT_EQ(Bag()->transform()->parent(), win_->transform());
  EXPECT_EQ(Bag()->GetWin(), win_);

  // Another asset under the same name replaces the instance.
  engine::Ref<RecPage> old(Bag());
  win_->ShowPage("bag", engine::Value(3), nullptr, "otherpage");
  // Waiting for any page would end at once on the old one, so the wait also demands a different
  // pointer.
  StepUntil([&] { return Bag() != nullptr && Bag() != old.Raw(); });
  EXPECT_FALSE(old.Live());
  ASSERT_NE(Bag(), nullptr);
  EXPECT_EQ(Bag()->ShowArg(), engine::Value(3));
}

}  // namespace
}  // namespace orlith
