// The adaptive grid (rows or columns, cells per line, cell growth, start points,
// re-layout rules, a faulty comparator) and the view clamps.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/screen.h"
#include "platform/toolkit/input/ui_root.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "widgets/layout/nui_adapt_grid.h"
#include "widgets/layout/view_clamps.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::Vector2;
using engine::Vector3;
using toolkit::testing::QuadWidget;

// Builds small scenes in code, lets the grid or a clamp act on them, and compares the resulting
// positions, sizes and scales with values worked out by hand. In the grid tests the fixture makes
// a rectangle with plain children, the test configures the grid, and the first player step lays it
// out; later steps show what a changed setting does. The background clamp acts as soon as it is
// enabled, so its test takes no step, while the scale and camera clamps act during one.
// Table-driven tests destroy the object under test at the end of each pass, so the next case
// starts with a fresh one.
class GridTest : public testing::WidgetsFixture {
 protected:
  // A grid on a w x h rectangle (bottom-left at the origin) with `items` plain
  // children named "i0", "i1", ...
  NUIAdaptGrid* Grid(int w, int h, int items) {
    area = MakeWidget(MakePanel()->transform(), {0, 0}, w, h, 0, "grid");
    for (int i = 0; i < items; ++i) {
      engine::Ref<engine::GameObject> c = engine::GameObject::Create("i" + std::to_string(i));
      c->transform()->SetParent(area->transform(), false);
      children.push_back(c->transform());
    }
    // The grid is added last, when its children already exist. Nothing is stepped here, so the
    // caller can still set the fields that the first layout will read.
    return area->gameObject()->AddComponent<NUIAdaptGrid>().Get();
  }
  // The index is the order of creation, not the place in the layout, so a test can tell which
  // child went to which cell. The result is a cell centre measured from the rectangle's
  // bottom-left corner.
  Vector2 At(size_t i) const {
    const Vector3 p = children[i]->localPosition();
    return {p.x, p.y};
  }

  QuadWidget* area = nullptr;
  // Plain pointers that keep nothing alive: destroying the area destroys these children too. A
  // test that calls Grid again must clear the list first, or At(0) would still read a child of the
  // previous grid.
  std::vector<engine::Transform*> children;
};

TEST_F(GridTest, ArrangementAndCellsPerLine) {
  struct Case {
    int w, h, countPerLine;
    bool columns;
    int32_t n;
  };
  // With cells of 100, a width of 300 holds three. A count of 0 takes that number, -4 raises it to
  // four, and 2 replaces it.
  const Case cases[] = {
      {600, 100, 0, true, 1},   // W > 3H: one column per cell, a single line across
      {300, 500, 0, false, 3},  // rows of three
      {300, 500, -4, false, 4}, // at least four
      {300, 500, 2, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(c.countPerLine));
    children.clear();
    NUIAdaptGrid* g = Grid(c.w, c.h, 6);
    g->mCellWidth = g->mCellHeight = 100;
    g->set_countPerLine(c.countPerLine);
    player.Step(0.1f);
    EXPECT_EQ(g->isHorizontal(), c.columns);
    EXPECT_EQ(g->countPerLine(), c.n);
    engine::DestroyImmediate(area->gameObject());
  }
}

TEST_F(GridTest, CellsGrowUpToTheirMaximum) {
  struct Case {
    float max;
    float width;
  };
  // Three cells of 100 fit in 360, so an even share is 120. A maximum of 0 sets no cap and gives
  // 120, and 110 stops the growth at 110. With 150, which the share does not reach, the cells are
  // expected to stay at 100.
  const Case cases[] = {{0, 120}, {110, 110}, {150, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    children.clear();
    NUIAdaptGrid* g = Grid(360, 100, 3);
    g->mCellWidth = g->mCellHeight = 100;
    g->mArrangement = NUIAdaptGrid::Arrangement::Vertical;
    g->mCellMaxWidth = c.max;
    player.Step(0.1f);
    EXPECT_EQ(g->countPerLine(), 3);
    EXPECT_FLOAT_EQ(At(1).x - At(0).x, c.width);
    engine::DestroyImmediate(area->gameObject());
  }
}

TEST_F(GridTest, CentredBlockAndRightToLeftLines) {
  NUIAdaptGrid* g = Grid(400, 400, 5);
  g->mCellWidth = g->mCellHeight = 100;
  // Without this cap the three columns would share the whole 400 and leave no margin to centre
  // across.
  g->mCellMaxWidth = 100;
  g->mCountPerLine = 3;
  g->mDirection = NUIAdaptGrid::Direction::Center;
  player.Step(0.1f);
  // Five cells at three per line make a block of 300 x 200. Centred in 400 x 400 it spans 50 to
  // 350 across and 100 to 300 up, so the first cell's centre is (100, 250).
  EXPECT_EQ(At(0), Vector2(100, 250));
  EXPECT_EQ(At(2), Vector2(300, 250));
  EXPECT_EQ(At(3), Vector2(100, 150));  // the second row starts at the block's left
  // Forward with a negative width: lines fill from the right.
  g->set_direction(NUIAdaptGrid::Direction::Forward);
  g->set_cellWidth(-100);
  player.Step(0.1f);
  EXPECT_GT(At(0).x, At(1).x);
  EXPECT_GT(At(1).x, At(2).x);
  EXPECT_EQ(At(3).x, At(0).x);
}

TEST_F(GridTest, RelayoutOnlyForRealChanges) {
  NUIAdaptGrid* g = Grid(300, 100, 2);
  g->mCellWidth = g->mCellHeight = 100;
  player.Step(0.1f);
  const Vector2 first = At(0);
  // A position no cell has, used as a marker: a layout would overwrite it, so finding it intact
  // after the step proves that none ran.
  children[0]->set_localPosition({-5, -5, 0});
  area->transform()->set_localPosition({0.0004f, 0, 0});  // the region moves by less than 0.001
  g->set_cellFitSpace({3, 3});                             // no fit flag: no layout
  player.Step(0.1f);
  EXPECT_EQ(At(0), Vector2(-5, -5));
  // Turning the fit on is a real change, so the child returns to its cell.
  g->set_fitCellWidth(true);
  player.Step(0.1f);
  EXPECT_EQ(At(0), first);
}

TEST_F(GridTest, NamesSortAndAThrowingComparatorKeepsTheOrder) {
  NUIAdaptGrid* g = Grid(300, 100, 3);
  g->mCellWidth = g->mCellHeight = 100;
  g->mArrangement = NUIAdaptGrid::Arrangement::Vertical;
  children[0]->gameObject()->set_name("c");
  children[1]->gameObject()->set_name("a");
  children[2]->gameObject()->set_name("b");
  g->set_sorting(NUIAdaptGrid::Sorting::Alphabetic);
  player.Step(0.1f);
  // Sorted by name the children run a, b, c, which are indices 1, 2, 0.
  EXPECT_LT(At(1).x, At(2).x);
  EXPECT_LT(At(2).x, At(0).x);
  // An inconsistent comparator that then throws: logged, a permutation laid out.
  int calls = 0;
  g->onCustomSort = [&](engine::Transform*, engine::Transform*) -> int32_t {
    if (++calls > 2) throw std::runtime_error("bad compare");
    return calls % 2 ? -1 : 1;
  };
  // The comparator answers -1, then 1, then throws on its third call. The exception must not
  // escape the step.
  g->set_sorting(NUIAdaptGrid::Sorting::Custom);
  player.Step(0.1f);
  std::vector<float> xs = {At(0).x, At(1).x, At(2).x};
  // Which child lands where is left open here; sorting the positions checks only that the three
  // cells at 50, 150 and 250 are each used once.
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<float>{50, 150, 250}));
}

TEST_F(GridTest, AnimatedItemsSpringToTheirCells) {
  NUIAdaptGrid* g = Grid(300, 100, 1);
  // The second child, after the plain "i0", so it takes the second cell. It has a size of its own,
  // which lets the test see the width being fitted.
  QuadWidget* fitted = MakeWidget(area->transform(), {0, 0}, 10, 10, 0, "w");
  g->mCellWidth = g->mCellHeight = 100;
  g->mArrangement = NUIAdaptGrid::Arrangement::Vertical;
  g->mFitCellWidth = true;
  g->mCellFitSpace = {20, 0};
  g->animateSmoothly = true;
  player.Step(0.1f);  // the first layout snaps
  EXPECT_EQ(fitted->anchorRegion().centre, Vector2(150, 50));
  // The cell's 100 less the fit space of 20.
  EXPECT_EQ(fitted->width(), 80);
  // Two cells of 150 now fill the 300, so the second cell's centre moves from 150 to 225 and the
  // fitted width becomes 150 - 20 = 130.
  g->set_cellWidth(150);
  player.Step(0.02f);  // laid out; the spring takes its first step next frame
  player.Step(0.02f);
  const float x = fitted->anchorRegion().centre.x;
  EXPECT_GT(x, 150);
  EXPECT_LT(x, 225);
  // Two seconds of steps, enough for the spring to settle on the target.
  for (int i = 0; i < 100; ++i) player.Step(0.02f);
  EXPECT_EQ(fitted->anchorRegion().centre, Vector2(225, 50));
  EXPECT_EQ(fitted->width(), 130);
}

// ---------------------------------------------------------------------------

class ClampTest : public testing::WidgetsFixture {};

TEST_F(ClampTest, BackgroundIsPushedToCoverOrStayInsideTheView) {
  struct Case {
    int width;
    float left;  // the background's left edge in the view's space
    float dx;
  };
  // The view spans -480 to 480. In the second case the left edge at -400 leaves a gap of 80,
  // closed by a shift of -80. In the third the right edge at 500 is 20 too far, hence -20.
  const Case cases[] = {
      {1200, -600, 0},    // wider, centred: covers
      {1200, -400, -80},  // wider, a gap at the left
      {600, -100, -20},   // narrower, its right edge at 500
      {600, -200, 0},     // narrower, inside
  };
  engine::Screen::SetSize(960, 540);
  // Must follow the change of screen size, since the visible area is derived from it.
  SelfAnchor::CalcScale();  // the visible area -480 .. 480
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    toolkit::Panel* panel = MakePanel("view");
    panel->set_clipping(toolkit::Clipping::HardClip);
    panel->set_baseClipRegion({0, 0, 960, 540});
    auto* view = panel->gameObject()->AddComponent<toolkit::ScrollView>().Get();
    view->movement = toolkit::ScrollView::Movement::Unrestricted;
    view->restrictWithinPanel = false;
    engine::Ref<engine::GameObject> bg = engine::GameObject::Create("bg");
    bg->transform()->SetParent(panel->transform(), false);
    MakeWidget(bg->transform(), {c.left, -270}, c.width, 540);
    auto* clamp = panel->gameObject()->AddComponent<ClampBackgroundView>().Get();
    EXPECT_EQ(clamp->scrollView.Get(), view);
    // Switched off while the background is assigned, so that enabling it again runs the clamp with
    // the background in place.
    clamp->set_enabled(false);
    clamp->background = engine::Ref<engine::Transform>(bg->transform());
    clamp->set_enabled(true);  // runs once at once
    EXPECT_NEAR(panel->transform()->localPosition().x, c.dx, 1e-3f);
    engine::DestroyImmediate(panel->gameObject());
  }
}

TEST_F(ClampTest, Scale3DFollowsTheDistanceFromTheCamera) {
  engine::Ref<engine::GameObject> camGo = engine::GameObject::Create("cam");
  camGo->set_tag("MainCamera");
  camGo->transform()->set_position({0, 0, -10});
  camGo->AddComponent<engine::Camera>();
  struct Case {
    float z;
    Vector3 parentScale;
    Vector3 want;
  };
  // The camera is 10 away from z = 0, and the scale is the distance times tan 30°: 10 * 0.57735 =
  // 5.7735. It is divided by the parent's scale on each axis, so 2 gives 2.88675 and 0.5 gives
  // 11.547. At z = -20 the object is behind the camera, and the scale stops at 0.001.
  const Case cases[] = {
      {0, {1, 1, 1}, {5.7735f, 5.7735f, 5.7735f}},
      {0, {2, 1, 0.5f}, {2.88675f, 5.7735f, 11.547f}},
      {-20, {1, 1, 1}, {0.001f, 0.001f, 0.001f}},
      {0, {0, 1, 1}, {3, 3, 3}},  // a collapsed parent: the scale is left as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.z);
    engine::Ref<engine::GameObject> ui = engine::GameObject::Create("ui");
    ui->AddComponent<toolkit::UIRoot>();
    ui->transform()->set_localScale({100, 100, 100});  // the root stops the product
    engine::Ref<engine::GameObject> parent = engine::GameObject::Create("parent");
    parent->transform()->SetParent(ui->transform(), false);
    parent->transform()->set_localScale(c.parentScale);
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("thing");
    go->transform()->SetParent(parent->transform(), false);
    go->transform()->set_localScale({3, 3, 3});
    // Set in world space after parenting, so the case's z is the true depth whatever the parents'
    // scales are.
    go->transform()->set_position({0, 0, c.z});
    // Held as a Ref because the component is gone after the step, and Live() can still be asked
    // then.
    engine::Ref<ClampScale3D> clamp = go->AddComponent<ClampScale3D>();
    player.Step(0.1f);
    const Vector3 s = go->transform()->localScale();
    ExpectNear(s, c.want);
    EXPECT_FALSE(clamp.Live());  // once: it removed itself
    engine::DestroyImmediate(ui);
  }
}

TEST_F(ClampTest, CameraSizeFollowsAScaleAndLeavesPerspectiveCameras) {
  engine::Ref<engine::GameObject> persp = engine::GameObject::Create("persp");
  persp->transform()->set_position({0, 0, -10});
  engine::Camera* perspCam = persp->AddComponent<engine::Camera>().Get();
  perspCam->set_tag("MainCamera");
  engine::Ref<engine::GameObject> thing = engine::GameObject::Create("thing");
  engine::Ref<ClampScale3D> scale = thing->AddComponent<ClampScale3D>();
  // Keeps the scale clamp alive after its first run, so it can follow the move to a new distance
  // further down.
  scale->once = false;
  engine::Ref<ClampCameraSize> onPersp = persp->AddComponent<ClampCameraSize>();
  onPersp->clamp3d = scale;
  engine::Ref<engine::GameObject> ortho = engine::GameObject::Create("ortho");
  engine::Camera* orthoCam = ortho->AddComponent<engine::Camera>().Get();
  orthoCam->set_orthographic(true);
  orthoCam->set_cullingMask(0);
  engine::Ref<ClampCameraSize> onOrtho = ortho->AddComponent<ClampCameraSize>();
  onOrtho->clamp3d = scale;
  player.Step(0.1f);
  // The clamp on the perspective camera removes itself and leaves the orthographic size at 5,
  // though it was given the same scale source as the other.
  EXPECT_FALSE(onPersp.Live());
  EXPECT_EQ(perspCam->orthographicSize(), 5);
  EXPECT_NEAR(orthoCam->orthographicSize(), 5.7735f, 1e-3f);
  thing->transform()->set_position({0, 0, 10});  // d = 20
  player.Step(0.1f);
  EXPECT_NEAR(thing->transform()->localScale().z, 11.547f, 1e-3f);
  // The camera copies the scale, so its size is read one step after the scale has changed. That
  // way this check holds whichever of the two updates first in a frame.
  player.Step(0.1f);
  EXPECT_NEAR(orthoCam->orthographicSize(), 11.547f, 1e-3f);
}

}  // namespace
}  // namespace orlith
