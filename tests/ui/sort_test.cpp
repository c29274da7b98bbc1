// Draw-order binding: binders follow their monitor's order plus their offset, at
// registration at once and on a change at the monitor's next frame; destroyed
// binders leave the set; group binders drive their subtree's renderers.

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/renderer.h"
#include "platform/engine/screen.h"
#include "tests/support/png_frame.h"
#include "ui/sort/ui_sort.h"
#include "ui/ui_startup.h"

namespace orlith {

// A binder that counts what it is told.
class CountingBinder : public UISortBinder {
  ENGINE_SCRIPT(CountingBinder, UISortBinder)

 public:
  CountingBinder() = default;
  // Reads back the last write, so a test needs no canvas or renderer beside this binder.
  int32_t sort() const override { return written; }
  // Counts every call, even one that writes the same value again, so a repeated notification shows
  // up in writes when written would hide it.
  void set_sort(int32_t s) override {
    written = s;
    ++writes;
  }
  int32_t written = 0;
  int writes = 0;
};
ENGINE_DEFINE_TYPE(CountingBinder, "Tests.CountingBinder", "Tests")
ENGINE_REFLECT(CountingBinder) {}

namespace {

using engine::GameObject;
using engine::Ref;

class SortTest : public ::testing::Test {
 protected:
  // The types are registered before a test adds components of them. The 16 by 8 screen matters to
  // the drawing test, which picks a pixel by its index in a row of 16.
  void SetUp() override {
    canvas::EnsureCanvasTypes();
    EnsureUiTypes();
    engine::EnsureRegistered<CountingBinder>();
    engine::Screen::SetSize(16, 8);
  }
  // The screen size is static state and would otherwise carry over into the next test.
  void TearDown() override { engine::Screen::Reset(); }

  Ref<GameObject> Object(const std::string& name, engine::Transform* parent = nullptr) {
    Ref<GameObject> go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent, false);
    return go;
  }
  // Returns a raw pointer while the local Ref ends here, so callers rely on the scene to keep the
  // object alive.
  canvas::Canvas* CanvasOn(const std::string& name, engine::Transform* parent) {
    Ref<GameObject> go = Object(name, parent);
    go->AddComponent<canvas::RectTransform>();
    return go->AddComponent<canvas::Canvas>().Get();
  }

  // Frames pass only through Step, so whatever a test checks before a Step must have happened
  // inside the call itself.
  engine::Player player;
};

TEST_F(SortTest, BinderFollowsAtRegistrationAndOnOffsetAtOnce) {
  canvas::Canvas* lead = CanvasOn("lead", nullptr);
  lead->set_sortingOrder(10);
  auto* monitor = lead->gameObject()->AddComponent<UISortCanvasMonitor>().Get();
  canvas::Canvas* follower = CanvasOn("follower", lead->transform());
  follower->set_overrideSorting(true);
  auto* binder = follower->gameObject()->AddComponent<UISortCanvasBinder>().Get();
  binder->set_offset(2);
  // The binder has heard no order yet and counts from 0, so 0 + 2 is written.
  EXPECT_EQ(follower->sortingOrder(), 2);  // no monitor before its start
  // The first frame starts the binder, which finds the monitor on its parent and registers: 10 + 2
  // = 12.
  player.Step(0.1f);
  EXPECT_EQ(binder->monitor(), monitor);
  EXPECT_EQ(follower->sortingOrder(), 12);
  // An offset change needs no frame, because the binder reapplies it to the order it last heard:
  // 10 + 5 = 15.
  binder->set_offset(5);
  EXPECT_EQ(follower->sortingOrder(), 15);

  // The monitor's change lands at its next frame, not at once.
  lead->set_sortingOrder(20);
  EXPECT_EQ(follower->sortingOrder(), 15);
  player.Step(0.1f);
  EXPECT_EQ(follower->sortingOrder(), 25);

  // Without overrideSorting a nested canvas shows its root's order whatever is
  // written to it.
  follower->set_overrideSorting(false);
  EXPECT_EQ(follower->sortingOrder(), 20);
}

TEST_F(SortTest, TheBoundOrderIsHeldToTheIntRange) {
  // OnSortChange is called by hand here, so neither a monitor nor a frame is involved.
  auto* binder = Object("counting")->AddComponent<CountingBinder>().Get();
  binder->set_offset(5);
  // The sum max - 1 + 5 does not fit in int32_t. It has to stop at the maximum, since wrapping
  // round would send the binder to the very back.
  binder->OnSortChange(std::numeric_limits<int32_t>::max() - 1);
  EXPECT_EQ(binder->written, std::numeric_limits<int32_t>::max());
  binder->set_offset(-10);
  binder->OnSortChange(std::numeric_limits<int32_t>::min() + 3);
  EXPECT_EQ(binder->written, std::numeric_limits<int32_t>::min());
  // The binder remembers the order it was told, min + 3, and not the clamped result it wrote. That
  // is why an offset of 1 gives min + 4 and not min + 1.
  binder->set_offset(1);
  EXPECT_EQ(binder->written, std::numeric_limits<int32_t>::min() + 4);
}

TEST_F(SortTest, RegisteringTwiceNotifiesOnceAndDisablingLeaves) {
  Ref<GameObject> lead = Object("lead");
  auto* renderer = lead->AddComponent<engine::MeshRenderer>().Get();
  renderer->set_sortingOrder(3);
  auto* monitor = lead->AddComponent<UISortRendererMonitor>().Get();
  auto* binder = Object("b", lead->transform())->AddComponent<CountingBinder>().Get();
  player.Step(0.1f);
  // Registration itself delivers the order, which makes the one write.
  EXPECT_EQ(binder->writes, 1);
  // Registering a member again neither adds it a second time nor writes to it.
  monitor->Register(binder);
  EXPECT_EQ(binder->writes, 1);
  EXPECT_EQ(monitor->binderCount(), 1u);
  // Disabling unregisters at once, without a frame, so the change to 4 below is not heard.
  binder->set_enabled(false);
  EXPECT_EQ(monitor->binderCount(), 0u);
  renderer->set_sortingOrder(4);
  player.Step(0.1f);
  EXPECT_EQ(binder->writes, 1);
  binder->set_enabled(true);  // registers again and hears the order at once
  EXPECT_EQ(binder->writes, 2);
  EXPECT_EQ(binder->written, 4);
}

TEST_F(SortTest, DestroyedBindersArePurgedPastTheTrimCount) {
  Ref<GameObject> lead = Object("lead");
  lead->AddComponent<engine::MeshRenderer>();
  auto* monitor = lead->AddComponent<UISortRendererMonitor>().Get();
  std::vector<CountingBinder*> binders;
  for (int i = 0; i < 16; ++i) {
    binders.push_back(Object("b" + std::to_string(i), lead->transform())->AddComponent<CountingBinder>().Get());
    // Setting the monitor registers the binder straight away, so all 16 are members before any
    // frame has run.
    binders.back()->set_monitor(monitor);
  }
  // A purge needs more members than the trim count, and 16 members only reach it.
  EXPECT_EQ(monitor->binderTrimCount(), 16);
  // Destroyed but not yet gone: still members, still told, until the frame ends.
  for (int i = 0; i < 4; ++i) engine::Destroy(binders[static_cast<size_t>(i)]->gameObject());
  EXPECT_EQ(monitor->binderCount(), 16u);
  player.Step(0.1f);
  // Destruction disabled them, which unregistered them.
  EXPECT_EQ(monitor->binderCount(), 12u);
  // A binder destroyed without being disabled first (its object already inactive,
  // held anyway) stays a member until a purge.
  for (int i = 4; i < 8; ++i) {
    CountingBinder* b = binders[static_cast<size_t>(i)];
    // Deactivating unregisters the binder, and the Register call then puts it back while inactive.
    // Its later destruction has no disabling step left that could remove it, so a dead member
    // remains.
    b->gameObject()->SetActive(false);
    monitor->Register(b);  // held while inactive
  }
  EXPECT_EQ(monitor->binderCount(), 12u);
  // The count stays at 12 although four of the members are now dead: binderCount counts entries
  // and does not look at whether they are alive.
  for (int i = 4; i < 8; ++i) engine::DestroyImmediate(binders[static_cast<size_t>(i)]->gameObject());
  EXPECT_EQ(monitor->binderCount(), 12u);
  auto add = [&](int n) {
    for (int i = 0; i < n; ++i) Object("n", lead->transform())->AddComponent<CountingBinder>()->set_monitor(monitor);
  };
  // The 17th member triggers the purge: 17 - 4 dead = 13, the next trim at 29.
  add(4);
  // 12 + 4 = 16 entries, dead ones included, is still not past the trim count.
  EXPECT_EQ(monitor->binderTrimCount(), 16);
  add(1);
  EXPECT_EQ(monitor->binderCount(), 13u);
  EXPECT_EQ(monitor->binderTrimCount(), 29);
  // 13 + 16 = 29 meets the new limit exactly, so no purge runs and the limit stays.
  add(16);
  EXPECT_EQ(monitor->binderCount(), 29u);
  EXPECT_EQ(monitor->binderTrimCount(), 29);
  // The 30th member sets off a purge that finds nothing dead. The next limit is the number of
  // survivors plus 16: 30 + 16 = 46, just as 13 + 16 gave 29.
  add(1);
  EXPECT_EQ(monitor->binderTrimCount(), 46);
}

TEST_F(SortTest, NotifyChangeSkipsAndDropsDestroyedBinders) {
  Ref<GameObject> lead = Object("lead");
  auto* renderer = lead->AddComponent<engine::MeshRenderer>().Get();
  auto* monitor = lead->AddComponent<UISortRendererMonitor>().Get();
  auto* a = Object("a", lead->transform())->AddComponent<CountingBinder>().Get();
  auto* b = Object("b", lead->transform())->AddComponent<CountingBinder>().Get();
  player.Step(0.1f);
  ASSERT_EQ(monitor->binderCount(), 2u);
  // Same steps as in the purge test: b is held while inactive, then destroyed, and so stays behind
  // as a dead member.
  b->gameObject()->SetActive(false);
  monitor->Register(b);
  engine::DestroyImmediate(b->gameObject());
  renderer->set_sortingOrder(7);
  // The changed order makes the monitor walk its members. It tells a, and drops b on the way,
  // although two members are far below the trim count.
  player.Step(0.1f);
  EXPECT_EQ(a->written, 7);
  EXPECT_EQ(monitor->binderCount(), 1u);
}

TEST_F(SortTest, GroupBinderDrivesItsSubtreeButNotNestedBinders) {
  Ref<GameObject> lead = Object("lead");
  auto* leadRenderer = lead->AddComponent<engine::MeshRenderer>().Get();
  leadRenderer->set_sortingOrder(100);
  lead->AddComponent<UISortRendererMonitor>();
  Ref<GameObject> group = Object("group", lead->transform());
  auto* own = group->AddComponent<engine::MeshRenderer>().Get();
  Ref<GameObject> fx = Object("fx", group->transform());
  auto* fxRenderer = fx->AddComponent<engine::SpriteRenderer>().Get();
  Ref<GameObject> nested = Object("nested", group->transform());
  auto* nestedRenderer = nested->AddComponent<engine::MeshRenderer>().Get();
  // This renderer has a binder of its own, so the group must leave it alone: 100 + 7 = 107.
  nested->AddComponent<UISortRendererBinder>()->set_offset(7);
  // Sits below a nested binder but has none itself, so it still belongs to the group.
  Ref<GameObject> deep = Object("deep", nested->transform());
  auto* deepRenderer = deep->AddComponent<engine::MeshRenderer>().Get();
  auto* binder = group->AddComponent<UISortRendererGroupBinder>().Get();
  binder->set_offset(1);
  // The list is filled before any frame has run. The group's own renderer and the nested binder's
  // renderer are left out of it.
  ASSERT_EQ(binder->mRenderers.size(), 2u);  // fx and deep
  player.Step(0.1f);
  EXPECT_EQ(fxRenderer->sortingOrder(), 101);
  EXPECT_EQ(deepRenderer->sortingOrder(), 101);
  // The renderer on the binder's own object is not driven and keeps its default order.
  EXPECT_EQ(own->sortingOrder(), 0);
  EXPECT_EQ(nestedRenderer->sortingOrder(), 107);
  // The group's sort is the monitor's order without the offset, while its renderers get 100 + 1.
  EXPECT_EQ(binder->sort(), 100);
  engine::DestroyImmediate(fx);
  // Applying an offset also drops renderers that have been destroyed, so fx is not written to and
  // deep gets 100 + 2.
  binder->set_offset(2);
  EXPECT_EQ(binder->mRenderers.size(), 1u);
  EXPECT_EQ(deepRenderer->sortingOrder(), 102);
}

// Two overlapping canvases: the follower draws above its lead with offset +1 and
// below it with -1.
TEST_F(SortTest, CanvasesDrawInTheirBoundOrder) {
  canvas::Canvas* lead = CanvasOn("lead", nullptr);
  lead->set_sortingOrder(10);
  lead->gameObject()->AddComponent<UISortCanvasMonitor>();
  canvas::Canvas* top = CanvasOn("top", nullptr);
  // Far below the lead's 10, so top can only be drawn above it if the binder overwrites this
  // value.
  top->set_sortingOrder(-50);
  // With zero offsets a box fills exactly the share of the canvas its anchors name. Of 16 columns
  // the red box covers 0 to 11 and the blue one 4 to 15, so they overlap in 4 to 11.
  auto box = [&](canvas::Canvas* on, engine::Vector2 min, engine::Vector2 max, engine::Color c) {
    Ref<GameObject> go = Object("box", on->transform());
    auto* rt = go->AddComponent<canvas::RectTransform>().Get();
    rt->set_anchorMin(min);
    rt->set_anchorMax(max);
    rt->set_offsetMin({0, 0});
    rt->set_offsetMax({0, 0});
    go->AddComponent<canvas::Image>()->set_color(c);
  };
  box(lead, {0, 0}, {0.75f, 1}, {1, 0, 0, 1});
  box(top, {0.25f, 0}, {1, 1}, {0, 0, 1, 1});
  auto* binder = top->gameObject()->AddComponent<UISortCanvasBinder>().Get();
  // The top canvas is not below the lead, so a search through its parents would not reach this
  // monitor and it is set by hand.
  binder->set_monitor(lead->gameObject()->GetComponent<UISortCanvasMonitor>().Get());
  binder->set_offset(1);
  auto frame = [&] {
    std::optional<engine::RenderTarget> got;
    // The capture has to be requested before the Step that renders it. The target is copied
    // because it is read after the callback has returned.
    engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
    player.Step(0.1f);
    EXPECT_TRUE(got);
    return got.value_or(engine::RenderTarget());
  };
  const std::filesystem::path fixtures(ORLITH_UI_TEST_DATA);
  const engine::RenderTarget above = frame();
  // Index 8 is column 8 of the first stored row, inside the overlap, so its colour tells which
  // canvas was drawn last. Here 10 + 1 puts blue on top.
  EXPECT_EQ(above.color[8].b, 255);
  test::ExpectFrameMatchesPng(above, fixtures / "sort_above.png");
  // 10 - 1 = 9 puts the follower below the lead, so the same pixel turns red.
  binder->set_offset(-1);
  const engine::RenderTarget below = frame();
  EXPECT_EQ(below.color[8].r, 255);
  test::ExpectFrameMatchesPng(below, fixtures / "sort_below.png");
}

}  // namespace
}  // namespace orlith
