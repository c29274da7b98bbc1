// Self anchoring: the class-wide screen geometry, the nine pivots in local and world
// space, the marks that make an anchor move, and the anchor-region spring.

#include "widgets/layout/self_anchor.h"

#include <gtest/gtest.h>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/screen.h"
#include "platform/toolkit/input/ui_root.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::Vector3;
using engine::Vector4;

// The tests share class-wide state: the screen offset, the design width and the scale that
// CalcScale derives from them and the screen size. Tests that read this geometry directly set size
// and offset first, then call CalcScale. Placing happens only when the player is stepped.
class SelfAnchorTest : public testing::WidgetsFixture {
 protected:
  // Builds a fresh UI root with the anchored object under it at local (1, 2, 3), so a test can
  // tell an anchor that never moved from one placed at 0, and can see that z is kept. Callers use
  // the raw pointer after both local references are gone.
  SelfAnchor* Anchor(toolkit::Pivot pivot, bool local, Vector3 offset = {}) {
    engine::Ref<engine::GameObject> root = engine::GameObject::Create("root");
    root->AddComponent<toolkit::UIRoot>();
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("anchored");
    go->transform()->SetParent(root->transform(), false);
    go->transform()->set_localPosition({1, 2, 3});
    SelfAnchor* a = go->AddComponent<SelfAnchor>().Get();
    a->set_pivot(pivot);
    a->set_localAnchor(local);
    a->set_offset(offset);
    return a;
  }
};

// The design is 960 x 540, and the axis with room to spare is the one that grows. At 2400 x 1080
// the aspect is 1.25 times the design's, so the half width becomes 480 * 1.25 = 600. At 1024 x 768
// the height becomes 720, a zoomY of 1.3333.
TEST_F(SelfAnchorTest, ScaleFollowsTheDesignAndTheScreen) {
  struct Case {
    int w, h;
    // Offsets count in design units, not pixels: 60 on a 1920 wide screen gives a side of 60 / 960
    // = 0.0625 and a local edge of -480 + 60 = -420.
    Vector4 offset;
    float zoomX, zoomY;
    Vector4 side, localSide;
  };
  const Case cases[] = {
      {2400, 1080, {}, 1.25f, 1, {0, 0, 1, 1}, {-600, -270, 600, 270}},
      {1024, 768, {}, 1, 1.3333334f, {0, 0, 1, 1}, {-480, -360, 480, 360}},
      {1920, 1080, {60, 0, -60, 0}, 1, 1, {0.0625f, 0, 0.9375f, 1}, {-420, -270, 420, 270}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    engine::Screen::SetSize(c.w, c.h);
    SelfAnchor::set_screenOffset(c.offset);
    SelfAnchor::CalcScale();
    EXPECT_NEAR(SelfAnchor::zoomX(), c.zoomX, 1e-5f);
    EXPECT_NEAR(SelfAnchor::zoomY(), c.zoomY, 1e-5f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(SelfAnchor::side()[i], c.side[i], 1e-5f);
      EXPECT_NEAR(SelfAnchor::localSide()[i], c.localSide[i], 1e-3f);
    }
  }
}

TEST_F(SelfAnchorTest, NinePivotsInLocalAndWorldSpace) {
  engine::Screen::SetSize(1920, 1080);
  SelfAnchor::set_screenOffset({60, 30, -60, -30});
  SelfAnchor::CalcScale();
  const Vector4 ls = SelfAnchor::localSide(), s = SelfAnchor::side();
  // Camera looking down +z from z = -10, orthographic over the design height.
  engine::Ref<engine::GameObject> camGo = engine::GameObject::Create("camera");
  camGo->set_tag("MainCamera");
  camGo->transform()->set_position({0, 0, -10});
  engine::Camera* cam = camGo->AddComponent<engine::Camera>().Get();
  cam->set_orthographic(true);
  cam->set_orthographicSize(270);
  // Sides are ordered left, bottom, right, top, while pivots run row by row from the top left, so
  // w comes before y in the row tables.
  const float xs[3] = {ls.x, 0, ls.z}, ys[3] = {ls.w, 0, ls.y};
  const float vx[3] = {s.x, 0.5f, s.z}, vy[3] = {s.w, 0.5f, s.y};
  const Vector3 offset(10, -10, 0);
  for (int p = 0; p < 9; ++p) {
    SCOPED_TRACE(p);
    SelfAnchor* local = Anchor(static_cast<toolkit::Pivot>(p), true, offset);
    SelfAnchor* world = Anchor(static_cast<toolkit::Pivot>(p), false, offset);
    // Read before the step, because the expected point uses the depth the object had before it was
    // placed.
    const float worldZ = world->transform()->position().z;
    player.Step(0.1f);
    // Pivot 0 with these insets gives (-420 + 10, 240 - 10, 3), so local anchoring sets x and y
    // and leaves z alone.
    EXPECT_EQ(local->transform()->localPosition(), Vector3(xs[p % 3] + 10, ys[p / 3] - 10, 3));
    const Vector3 want = cam->ViewportToWorldPoint({vx[p % 3], vy[p / 3], worldZ}) + offset;
    const Vector3 got = world->transform()->position();
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_FALSE(local->marked());
  }
}

TEST_F(SelfAnchorTest, WorldAnchoringWithoutACameraStaysPut) {
  SelfAnchor* a = Anchor(toolkit::Pivot::TopLeft, false);
  player.Step(0.1f);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(1, 2, 3));
  // The mark is used up even though there was no camera to place by.
  EXPECT_FALSE(a->marked());
}

TEST_F(SelfAnchorTest, MarksFromMovesBroadcastsAndEnabling) {
  SelfAnchor* a = Anchor(toolkit::Pivot::Center, true);
  a->set_updateOnTransChanged(true);
  player.Step(0.1f);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(0, 0, 3));
  // One move, seen by the anchor; the transform's own change report is left for
  // any other reader.
  a->transform()->set_hasChanged(false);
  a->transform()->set_localPosition({50, 50, 3});
  player.Step(0.1f);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(0, 0, 3));
  EXPECT_TRUE(a->transform()->hasChanged());
  // No move: its own placing is no change to follow.
  a->transform()->set_localPosition({7, 7, 3});
  // Switched off before the step, so the move to (7, 7) is never followed.
  a->set_updateOnTransChanged(false);
  player.Step(0.1f);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(7, 7, 3));
  // A new design size reaches every active anchor under a UI root.
  SelfAnchor::set_ScreenWidth(480);
  // Following moves is still off here, so only the broadcast can bring the anchor back to the
  // centre.
  player.Step(0.1f);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(0, 0, 3));
  // An inactive one misses the broadcast but is marked when it comes back.
  a->gameObject()->SetActive(false);
  a->transform()->set_localPosition({9, 9, 3});
  SelfAnchor::set_ScreenWidth(960);
  player.Step(0.1f);
  a->gameObject()->SetActive(true);
  // The mark is set by activation itself, before any step; the next step places the anchor.
  EXPECT_TRUE(a->marked());
  player.Step(0.1f);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(0, 0, 3));
}

TEST_F(SelfAnchorTest, SpringFinishesAtOnceWhenAlreadyThere) {
  toolkit::Panel* panel = MakePanel();
  toolkit::testing::QuadWidget* w = MakeWidget(panel->transform(), {0, 0}, 20, 10);
  const auto r = w->anchorRegion();
  int finished = 0;
  SpringAnchorRegion* sp = SpringAnchorRegion::Begin(w, {r.centre.x, r.centre.y, r.width, r.height}, 10, false);
  ASSERT_TRUE(sp);
  // Hooked up after Begin, so the finish must be reported from a later step and not from inside
  // Begin.
  sp->onFinished = [&] { ++finished; };
  player.Step(0.1f);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(sp->enabled());
  // A real journey: on its way after one step, there in the end, the size included.
  SpringAnchorRegion::Begin(w, {60, 40, 30, 20}, 10, true);
  player.Step(0.05f);
  EXPECT_GT(w->anchorRegion().centre.x, r.centre.x);
  EXPECT_LT(w->anchorRegion().centre.x, 60);
  // The loop watches the pointer from the first Begin, so the second call has to reuse and
  // re-enable that same component.
  for (int i = 0; i < 60 && sp->enabled(); ++i) player.Step(0.05f);
  // Compared exactly: the spring must land on its target, not merely come close.
  EXPECT_EQ(w->anchorRegion(), (toolkit::RectBase::AnchorRegion{{60, 40}, 30, 20}));
}

TEST_F(SelfAnchorTest, SpringRefreshesTheScrollViewAskedForAfterBegin) {
  toolkit::Panel* panel = MakePanel("view");
  panel->set_clipping(toolkit::Clipping::HardClip);
  auto* view = panel->gameObject()->AddComponent<toolkit::ScrollView>().Get();
  toolkit::testing::QuadWidget* w = MakeWidget(panel->transform(), {0, 0}, 20, 10);
  // Reading the bounds first makes the view hold a measured value, so a different width later
  // shows that it measured again.
  const float before = view->bounds().size().x;  // measured and kept
  SpringAnchorRegion* sp = SpringAnchorRegion::Begin(w, {10, 5, 80, 10}, 10, true);
  sp->updateScrollView = true;  // set after Begin, as the grid does
  player.Step(0.05f);
  EXPECT_NE(view->bounds().size().x, before);
}

}  // namespace
}  // namespace orlith
