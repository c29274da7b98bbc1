/*
 * Builds small trees of panels and children under one canvas, runs layout, and compares where each
 * child ends up with figures worked out by hand. Layout runs by one of three routes: a forced
 * canvas update, a player step that plays a whole frame, or an immediate rebuild of one panel.
 * Sizes are measured from the children upwards and then handed out from the parents downwards, and
 * many expected numbers depend on that order. Placements are read as distances from the parent's
 * top-left corner, while the transforms themselves have y pointing up. A probe element and a small
 * registry element check when layout runs and what happens when an element throws.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "platform/canvas/canvas_update_registry.h"
#include "platform/canvas/layout_element.h"
#include "platform/canvas/layout_grid.h"
#include "platform/canvas/layout_group.h"
#include "platform/canvas/layout_rebuilder.h"
#include "platform/canvas/layout_size_fitter.h"
#include "platform/canvas/layout_utility.h"
#include "platform/engine/log.h"

namespace canvas {
namespace {

using testing::Box;

using engine::Vector2;

// A layout element that can throw, and notes whether layout was being rebuilt
// when it was asked.
class Probe : public engine::Behaviour, public ILayoutElement {
  ENGINE_OBJECT(Probe, engine::Behaviour)

 public:
  Probe() = default;
  float width = 10;
  bool fail = false;
  int asked = 0;
  bool sawRebuilding = false;
  void CalculateLayoutInputHorizontal() override {
    // Counting and noting the stage come before the throw, so both are recorded for a failing
    // probe as well.
    ++asked;
    sawRebuilding = CanvasUpdateRegistry::IsRebuildingLayout();
    if (fail) throw std::runtime_error("layout input failed");
  }
  void CalculateLayoutInputVertical() override {}
  // A negative value means the element has no say on that size, so the probe affects layout
  // through its preferred width alone.
  float minWidth() const override { return -1; }
  float preferredWidth() const override { return width; }
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return -1; }
  float preferredHeight() const override { return -1; }
  float flexibleHeight() const override { return -1; }
  int32_t layoutPriority() const override { return 0; }
};
ENGINE_DEFINE_TYPE(Probe, "Tests.LayoutProbe", "Tests")

// Where a child sits in its parent: left and top edges measured in from the
// parent's top-left corner, and its size.
struct Placement {
  float left, top, width, height;
};

// The local position is that of the child's pivot, so its own rect is added to find its edges. The
// top is measured down from the parent's upper edge: with a parent rect reaching y 30, a child at
// y 22 whose rect reaches 8 above its pivot has a top of 30 - (22 + 8) = 0. The child must have a
// RectTransform as its parent and be neither scaled nor rotated.
Placement PlacementOf(const RectTransform& child) {
  auto* parent = static_cast<const RectTransform*>(child.parent());
  engine::Rect p = parent->rect(), c = child.rect();
  engine::Vector3 at = child.localPosition();
  return {at.x + c.xMin() - p.xMin(), p.yMax() - (at.y + c.yMax()), c.width, c.height};
}

void ExpectPlacement(const RectTransform& child, Placement expected) {
  Placement got = PlacementOf(child);
  SCOPED_TRACE(child.gameObject()->name());
  // The tolerance is there for widths such as 26 / 3, which have no exact float value.
  EXPECT_NEAR(got.left, expected.left, 1e-3f);
  EXPECT_NEAR(got.top, expected.top, 1e-3f);
  EXPECT_NEAR(got.width, expected.width, 1e-3f);
  EXPECT_NEAR(got.height, expected.height, 1e-3f);
}

class LayoutTest : public testing::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    engine::EnsureRegistered<Probe>();
    canvas_ = MakeCanvas();
  }

  RectTransform* MakePanel(Vector2 size) { return Place(MakeRect("panel", canvas_->transform()), {0, 0}, size); }

  // A child with a layout element: min, preferred and flexible width, then height.
  RectTransform* MakeChild(RectTransform* parent, const std::string& name, std::array<float, 6> sizes) {
    RectTransform* rt = MakeRect(name, parent);
    auto* e = rt->gameObject()->AddComponent<LayoutElement>().Get();
    e->set_minWidth(sizes[0]);
    e->set_preferredWidth(sizes[1]);
    e->set_flexibleWidth(sizes[2]);
    e->set_minHeight(sizes[3]);
    e->set_preferredHeight(sizes[4]);
    e->set_flexibleHeight(sizes[5]);
    return rt;
  }

  Canvas* canvas_ = nullptr;
};

// Two elements on one object compete for the same size. Priority decides first, the larger value
// decides between equals, and values that are negative, NaN or from a disabled element are left
// out.
TEST_F(LayoutTest, TheHighestPriorityThenTheLargestValueWins) {
  RectTransform* rt = MakePanel({10, 10});
  auto* a = rt->gameObject()->AddComponent<LayoutElement>().Get();
  auto* b = rt->gameObject()->AddComponent<LayoutElement>().Get();
  struct Case {
    const char* name;
    float aPreferred, bPreferred, aMin;
    int aPriority, bPriority;
    bool bEnabled;
    float preferred;
  };
  const Case cases[] = {
      {"no say at all", -1, -1, -1, 1, 1, true, 0},
      {"one says", 30, -1, -1, 1, 1, true, 30},
      {"equal priorities: the largest", 30, 50, -1, 1, 1, true, 50},
      {"a higher priority wins even when smaller", 20, 50, -1, 2, 1, true, 20},
      {"a disabled element has no say", 20, 50, -1, 1, 1, false, 20},
      {"NaN has no say", 20, NAN, -1, 1, 1, true, 20},
      {"preferred is at least the minimum", 20, -1, 35, 1, 1, true, 35},
  };
  // The same two elements serve all rows, so each row sets every value that it depends on,
  // including the enabled flag.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a->set_preferredWidth(c.aPreferred);
    b->set_preferredWidth(c.bPreferred);
    a->set_minWidth(c.aMin);
    a->set_layoutPriority(c.aPriority);
    b->set_layoutPriority(c.bPriority);
    b->set_enabled(c.bEnabled);
    // In the last row the preferred 20 is below the minimum 35, so the answer is 35.
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(*rt), c.preferred);
    // Neither element sets a flexible width, and a size that nobody speaks for comes out as 0.
    EXPECT_EQ(LayoutUtility::GetFlexibleWidth(*rt), 0);
  }
}

TEST_F(LayoutTest, AHorizontalGroupSharesItsWidthAndPlacesEachChildAcross) {
  struct Case {
    const char* name;
    float width;
    bool forceExpandWidth, forceExpandHeight, controlWidth;
    TextAnchor alignment;
    std::vector<Placement> expected;
  };
  // Three children: min width 10, preferred 20; min height 0, preferred 12. Padding
  // left 5, right 5, top 4, bottom 6; spacing 2; the panel is 40 high.
  const float third = 26.0f / 3;  // 100 - 74 shared by three flexible children
  // Here the needed width is 3 * 7 for the children, 2 * 2 for spacing and 10 for padding, which
  // makes 35. A cell is then 7 + share wide, and a centred child starts share / 2 into it.
  const float share = 65.0f / 3;  // 100 - 35 when the children keep their width of 7
  // With controlled widths the group prefers 3 * 20 + 4 + 10 = 74. At 100 wide that leaves 26, so
  // a centred block starts at 5 + 13 = 18 and a right-aligned one at 5 + 26 = 31. At 50 wide the
  // group is (50 - 44) / (74 - 44) = 0.2 of the way from minimum to preferred, so a child gets 10
  // + 0.2 * 10 = 12.
  const Case cases[] = {
      {"force expand shares the surplus",
       100, true, true, true, TextAnchor::UpperLeft,
       {{5, 4, 20 + third, 30}, {27 + third, 4, 20 + third, 30}, {49 + 2 * third, 4, 20 + third, 30}}},
      {"no flexible space: aligned as a block",
       100, false, false, true, TextAnchor::MiddleCenter,
       {{18, 13, 20, 12}, {40, 13, 20, 12}, {62, 13, 20, 12}}},
      {"lower right",
       100, false, false, true, TextAnchor::LowerRight,
       {{31, 22, 20, 12}, {53, 22, 20, 12}, {75, 22, 20, 12}}},
      {"too narrow: between minimum and preferred",
       50, false, true, true, TextAnchor::UpperLeft,
       {{5, 4, 12, 30}, {19, 4, 12, 30}, {33, 4, 12, 30}}},
      {"uncontrolled widths keep their size, aligned in their cells",
       100, true, false, false, TextAnchor::UpperCenter,
       {{5 + share / 2, 4, 7, 12}, {14 + share + share / 2, 4, 7, 12}, {23 + 2 * share + share / 2, 4, 7, 12}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform* panel = MakePanel({c.width, 40});
    auto* group = panel->gameObject()->AddComponent<HorizontalLayoutGroup>().Get();
    group->set_padding({5, 5, 4, 6});
    group->set_spacing(2);
    group->set_childForceExpandWidth(c.forceExpandWidth);
    group->set_childForceExpandHeight(c.forceExpandHeight);
    group->set_childControlWidth(c.controlWidth);
    group->set_childAlignment(c.alignment);
    std::vector<RectTransform*> children;
    for (int i = 0; i < 3; ++i) {
      children.push_back(MakeChild(panel, "child " + std::to_string(i), {10, 20, -1, 0, 12, -1}));
      // The width of 7 survives only in the row that leaves widths uncontrolled. In the others the
      // group must overwrite it.
      children.back()->set_sizeDelta({7, 3});
    }
    Canvas::ForceUpdateCanvases();
    for (size_t i = 0; i < children.size(); ++i) ExpectPlacement(*children[i], c.expected[i]);
    // The minimum is 3 * 10 + 4 + 10 = 44 when the group controls widths. Otherwise a child's
    // current width stands for both its minimum and its preferred size, which gives 35 twice.
    EXPECT_NEAR(group->minWidth(), c.controlWidth ? 44 : 35, 1e-4f);
    EXPECT_NEAR(group->preferredWidth(), c.controlWidth ? 74 : 35, 1e-4f);
    // Removed at once, so that the next row's canvas update does not lay out this panel as well.
    panel->gameObject()->DestroyImmediate();
  }
}

TEST_F(LayoutTest, AVerticalGroupStacksFromTheTopAndReportsWhatItNeeds) {
  RectTransform* panel = MakePanel({50, 100});
  auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>().Get();
  group->set_padding({1, 2, 3, 4});
  group->set_spacing(5);
  // With forced expansion off, the spare height goes by the children's own flexible values, and b
  // is the only counted child that has one.
  group->set_childForceExpandHeight(false);
  RectTransform* a = MakeChild(panel, "a", {0, 30, -1, 10, 20, -1});
  RectTransform* b = MakeChild(panel, "b", {0, 60, -1, 5, 8, 1});  // takes the spare height
  RectTransform* ignored = MakeChild(panel, "ignored", {0, 0, -1, 50, 50, -1});
  // Its heights of 50 would change all the sums below if they were counted, and its own size must
  // stay as set.
  ignored->GetComponent<LayoutElement>()->set_ignoreLayout(true);
  ignored->set_sizeDelta({9, 9});
  Canvas::ForceUpdateCanvases();
  // 100 - 7 padding - 5 spacing - 28 preferred = 60 spare, all to b.
  ExpectPlacement(*a, {1, 3, 47, 20});
  // The top is 3 padding + 20 for a + 5 spacing = 28, and the height is the preferred 8 plus the
  // spare 60. The width is 50 - 1 - 2 = 47, the whole inside of the panel.
  ExpectPlacement(*b, {1, 28, 47, 68});
  EXPECT_EQ(ignored->sizeDelta(), Vector2(9, 9));
  // Laid out again with everything in place: no transform changes.
  const std::uint64_t aChanges = a->changeCount(), bChanges = b->changeCount();
  // A rebuild that writes equal values must not count as a change, or settled layouts would keep
  // reporting movement.
  LayoutRebuilder::ForceRebuildLayoutImmediate(*panel);
  EXPECT_EQ(a->changeCount(), aChanges);
  EXPECT_EQ(b->changeCount(), bChanges);
  // Along the stacking axis the children add up, while across it the widest child decides, hence
  // 60 and not 30 + 60 for the width below.
  EXPECT_EQ(LayoutUtility::GetPreferredHeight(*panel), 7 + 20 + 5 + 8);
  EXPECT_EQ(LayoutUtility::GetMinHeight(*panel), 7 + 10 + 5 + 5);
  EXPECT_EQ(LayoutUtility::GetPreferredWidth(*panel), 3 + 60);
  EXPECT_EQ(LayoutUtility::GetFlexibleHeight(*panel), 1);
}

// The start corner decides where the first cell goes and the start axis decides whether rows or
// columns fill first. The alignment then places the block of used cells in the panel, so filling
// from the lower left with two rows in use puts the first cell at top 9, not at the panel's bottom
// edge.
TEST_F(LayoutTest, AGridFillsLinesFromItsStartCornerAlongItsStartAxis) {
  using Corner = GridLayoutGroup::Corner;
  using Axis = GridLayoutGroup::Axis;
  using Constraint = GridLayoutGroup::Constraint;
  struct Cell {
    float left, top;
  };
  struct Case {
    const char* name;
    Corner corner;
    Axis axis;
    Constraint constraint;
    TextAnchor alignment;
    std::vector<Cell> cells;
  };
  // Five 10 x 8 cells, spacing 2 across and 1 down, in 40 x 30: three columns fit.
  const Case cases[] = {
      {"rows from the upper left", Corner::UpperLeft, Axis::Horizontal, Constraint::Flexible, TextAnchor::UpperLeft,
       {{0, 0}, {12, 0}, {24, 0}, {0, 9}, {12, 9}}},
      {"rows from the upper right", Corner::UpperRight, Axis::Horizontal, Constraint::Flexible,
       TextAnchor::UpperLeft, {{24, 0}, {12, 0}, {0, 0}, {24, 9}, {12, 9}}},
      {"rows from the lower left", Corner::LowerLeft, Axis::Horizontal, Constraint::Flexible, TextAnchor::UpperLeft,
       {{0, 9}, {12, 9}, {24, 9}, {0, 0}, {12, 0}}},
      {"columns", Corner::UpperLeft, Axis::Vertical, Constraint::Flexible, TextAnchor::UpperLeft,
       {{0, 0}, {0, 9}, {0, 18}, {12, 0}, {12, 9}}},
      {"two columns, centred", Corner::UpperLeft, Axis::Horizontal, Constraint::FixedColumnCount,
       TextAnchor::MiddleCenter, {{9, 2}, {21, 2}, {9, 11}, {21, 11}, {9, 20}}},
      {"two rows", Corner::UpperLeft, Axis::Horizontal, Constraint::FixedRowCount, TextAnchor::UpperLeft,
       {{0, 0}, {12, 0}, {24, 0}, {0, 9}, {12, 9}}},
  };
  // Columns that fit are (40 + 2) / (10 + 2) = 3.5, so 3, and rows are (30 + 1) / (8 + 1), also 3.
  // Two fixed columns need three rows, a block of 22 x 26, which centred starts at 9 across and 2
  // down. Two fixed rows need three columns for five cells.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform* panel = MakePanel({40, 30});
    auto* grid = panel->gameObject()->AddComponent<GridLayoutGroup>().Get();
    grid->set_cellSize({10, 8});
    grid->set_spacing({2, 1});
    grid->set_startCorner(c.corner);
    grid->set_startAxis(c.axis);
    grid->set_constraint(c.constraint);
    // Set for all rows, but it counts only under a fixed constraint: the flexible rows still get
    // three columns.
    grid->set_constraintCount(2);
    grid->set_childAlignment(c.alignment);
    std::vector<RectTransform*> children;
    // The cells carry no layout element, because the grid takes their size from its own cell size.
    for (int i = 0; i < 5; ++i) children.push_back(MakeRect("cell " + std::to_string(i), panel));
    Canvas::ForceUpdateCanvases();
    for (size_t i = 0; i < children.size(); ++i) {
      ExpectPlacement(*children[i], {c.cells[i].left, c.cells[i].top, 10, 8});
    }
    panel->gameObject()->DestroyImmediate();
  }
}

TEST_F(LayoutTest, AGridReportsTheSizeItsConstraintNeeds) {
  RectTransform* panel = MakePanel({40, 30});
  auto* grid = panel->gameObject()->AddComponent<GridLayoutGroup>().Get();
  grid->set_cellSize({10, 8});
  grid->set_spacing({2, 1});
  grid->set_constraint(GridLayoutGroup::Constraint::FixedColumnCount);
  grid->set_constraintCount(0);  // at least 1
  EXPECT_EQ(grid->constraintCount(), 1);
  grid->set_constraintCount(2);
  for (int i = 0; i < 5; ++i) MakeRect("cell", panel);
  Canvas::ForceUpdateCanvases();
  // Two columns are 2 * 10 + 2 = 22 wide, and five cells in two columns make three rows, 3 * 8 + 2
  // * 1 = 26 high.
  EXPECT_EQ(grid->preferredWidth(), 22);
  EXPECT_EQ(grid->preferredHeight(), 26);
  // Cells that do not advance fit without bound: one line, no division by zero.
  grid->set_constraint(GridLayoutGroup::Constraint::Flexible);
  grid->set_cellSize({0, 0});
  grid->set_spacing({0, 0});
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(grid->preferredHeight(), 0);
}

// The group measures and the fitter on the same object applies the result, so the panel's size is
// an outcome here and not an input.
TEST_F(LayoutTest, ASizeFitterFollowsItsContentAsChildrenComeAndGo) {
  RectTransform* panel = MakePanel({50, 50});
  auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>().Get();
  group->set_padding({2, 2, 2, 2});
  group->set_spacing(1);
  auto* fitter = panel->gameObject()->AddComponent<ContentSizeFitter>().Get();
  fitter->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
  fitter->set_horizontalFit(ContentSizeFitter::FitMode::MinSize);
  MakeChild(panel, "a", {6, 20, -1, 0, 10, -1});
  RectTransform* b = MakeChild(panel, "b", {8, 20, -1, 0, 10, -1});
  player.Step(0.1f);
  // The width is the larger minimum, 8, plus 4 padding. The height is 10 + 1 + 10 plus 4 padding.
  EXPECT_EQ(panel->rect().size(), Vector2(12, 25));

  // A new child and a hidden one are seen in the next frame.
  MakeChild(panel, "c", {0, 0, -1, 0, 5, -1});
  player.Step(0.1f);
  // The new child adds its 5 and one more spacing: 25 + 1 + 5 = 31.
  EXPECT_EQ(panel->rect().height, 31);
  b->gameObject()->SetActive(false);
  player.Step(0.1f);
  // Hiding b takes away its 10 and one spacing, leaving 20. The width falls to 6 + 4 = 10, since a
  // now has the largest minimum.
  EXPECT_EQ(panel->rect().height, 20);
  EXPECT_EQ(panel->rect().width, 10);

  // Someone else resizing it: fitted again.
  panel->set_sizeDelta({3, 3});
  // Changing the size has to mark the layout by itself, because nothing else asks for a rebuild
  // here.
  player.Step(0.1f);
  EXPECT_EQ(panel->rect().size(), Vector2(10, 20));
}

TEST_F(LayoutTest, AGroupReachedOnlyByTheControlPassSkipsChildrenThatAreGone) {
  // The fitter's object is no layout element, so the input pass stops there while
  // the control pass goes on down to the group below it.
  RectTransform* outer = MakePanel({50, 50});
  auto* fitter = outer->gameObject()->AddComponent<ContentSizeFitter>().Get();
  RectTransform* row = Place(MakeRect("row", outer), {0, 0}, {40, 10});
  row->gameObject()->AddComponent<HorizontalLayoutGroup>();
  RectTransform* first = MakeChild(row, "first", {0, 10, -1, 0, 0, -1});
  RectTransform* gone = MakeChild(row, "gone", {0, 10, -1, 0, 0, -1});
  player.Step(0.1f);
  // The row's 40 is shared by two children that prefer 10 each: 20 is spare, so each gets 10 more.
  ExpectPlacement(*first, {0, 0, 20, 10});
  gone->gameObject()->DestroyImmediate();
  fitter->set_verticalFit(ContentSizeFitter::FitMode::MinSize);  // marks the outer root
  player.Step(0.1f);
  // The remaining child takes the whole 40. If the destroyed one were still counted, it would stay
  // at 20.
  ExpectPlacement(*first, {0, 0, 40, 10});
}

TEST_F(LayoutTest, NestedGroupsLayOutParentsFirstOnChildrenMeasuredFirst) {
  RectTransform* panel = MakePanel({60, 100});
  auto* outer = panel->gameObject()->AddComponent<VerticalLayoutGroup>().Get();
  outer->set_padding({4, 4, 0, 0});
  // The spare height is left unused, so the lower-left alignment decides where the stack begins.
  outer->set_childForceExpandHeight(false);
  outer->set_childAlignment(TextAnchor::LowerLeft);  // placed by the outer group's measured total
  RectTransform* row = MakeRect("row", panel);
  auto* inner = row->gameObject()->AddComponent<HorizontalLayoutGroup>().Get();
  inner->set_spacing(2);
  inner->set_childForceExpandHeight(false);  // so the row asks for no spare height
  RectTransform* left = MakeChild(row, "left", {0, 10, -1, 0, 6, -1});
  RectTransform* right = MakeChild(row, "right", {0, 10, -1, 0, 9, -1});
  RectTransform* below = MakeChild(panel, "below", {0, 0, -1, 0, 5, -1});
  player.Step(0.1f);
  // The row is as high as its tallest child and as wide as the outer group's inside;
  // its children share that width (laid out after the row was sized).
  EXPECT_EQ(LayoutUtility::GetPreferredHeight(*panel), 14);
  // The stack is 9 + 5 = 14 high, so it starts at 100 - 14 = 86. The row is 60 - 8 = 52 wide and
  // its children get (52 - 2) / 2 = 25 each, which they could not if the inner group ran before
  // the row had its width.
  ExpectPlacement(*row, {4, 86, 52, 9});
  ExpectPlacement(*below, {4, 95, 52, 5});
  ExpectPlacement(*left, {0, 0, 25, 6});
  ExpectPlacement(*right, {27, 0, 25, 9});

  // A change deep inside reaches the outer group through the one mark.
  right->GetComponent<LayoutElement>()->set_preferredHeight(15);
  player.Step(0.1f);
  // The row grows from 9 to 15, so the stack is 20 high and starts at 80, while the child below it
  // stays at the bottom.
  ExpectPlacement(*row, {4, 80, 52, 15});
  ExpectPlacement(*below, {4, 95, 52, 5});

  // Laid out at once when asked, outside the pass.
  left->GetComponent<LayoutElement>()->set_preferredHeight(20);
  LayoutRebuilder::ForceRebuildLayoutImmediate(*panel);
  // Now the left child is the tallest: 20 + 5 = 25, so the row starts at 75. No frame is played
  // between the change and this check.
  ExpectPlacement(*row, {4, 75, 52, 20});
  ExpectPlacement(*below, {4, 95, 52, 5});

  // The panel resized: everything follows in the next frame.
  panel->set_sizeDelta({80, 100});
  player.Step(0.1f);
  ExpectPlacement(*row, {4, 75, 72, 20});
  // The row is now 80 - 8 = 72 wide, so a child gets (72 - 2) / 2 = 35 and the second starts at 35
  // + 2 = 37.
  ExpectPlacement(*right, {37, 0, 35, 15});
}

TEST_F(LayoutTest, AGraphicResizedByLayoutTakesNewVerticesInTheSameFrame) {
  RectTransform* panel = MakePanel({100, 20});
  auto* group = panel->gameObject()->AddComponent<HorizontalLayoutGroup>().Get();
  // Without this the box would be stretched to the panel's 100 and its preferred width would not
  // show.
  group->set_childForceExpandWidth(false);
  RectTransform* child = MakeChild(panel, "box", {0, 20, -1, 0, 0, -1});
  Box* box = child->gameObject()->AddComponent<Box>().Get();
  // Reads the width from the mesh held by the renderer and not from the rect, since a resized rect
  // with old vertices is the very thing this test must catch.
  auto width = [&] {
    const auto& v = box->canvasRenderer()->mesh()->vertices();
    return v.at(2).x - v.at(0).x;
  };
  player.Step(0.1f);
  EXPECT_EQ(width(), 20);
  child->GetComponent<LayoutElement>()->set_preferredWidth(30);
  // A single step has to cover both stages, layout first and vertices after it. In the opposite
  // order the mesh would still be 20 wide here.
  player.Step(0.1f);
  EXPECT_EQ(width(), 30);
}

TEST_F(LayoutTest, LayoutRunsInItsStageAndAThrowingElementLeavesTheOthersLaidOut) {
  engine::LogCapture log;
  RectTransform* panel = MakePanel({100, 20});
  auto* group = panel->gameObject()->AddComponent<HorizontalLayoutGroup>().Get();
  group->set_childForceExpandWidth(false);
  RectTransform* failing = MakeRect("failing", panel);
  Probe* bad = failing->gameObject()->AddComponent<Probe>().Get();
  bad->fail = true;
  RectTransform* fine = MakeRect("fine", panel);
  Probe* good = fine->gameObject()->AddComponent<Probe>().Get();
  good->width = 30;
  EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
  // The exception must end up in the log and not leave this call, or the test would stop here.
  Canvas::ForceUpdateCanvases();
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "layout input failed"));
  EXPECT_TRUE(good->sawRebuilding);
  // The flag has to be lowered even though an element threw during the pass.
  EXPECT_FALSE(CanvasUpdateRegistry::IsRebuildingLayout());
  // The left edge of 10 is the failing probe's preferred width, so the group still gives that
  // child its place.
  ExpectPlacement(*fine, {10, 0, 30, 20});

  // Nothing marked: nothing laid out again.
  int asked = good->asked;
  Canvas::ForceUpdateCanvases();
  EXPECT_EQ(good->asked, asked);
}

TEST_F(LayoutTest, AMarkMadeWhileLayoutRunsWaitsForTheNextPass) {
  RectTransform* panel = MakePanel({100, 20});
  panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  RectTransform* child = MakeRect("child", panel);
  Probe* probe = child->gameObject()->AddComponent<Probe>().Get();
  Canvas::ForceUpdateCanvases();
  int asked = probe->asked;
  // Marked from inside the layout stage (as a graphic resized by it would be).
  struct Remark : ICanvasElement {
    RectTransform* rt;
    engine::Component& elementComponent() override { return *rt; }
    void Rebuild(CanvasUpdate stage) override {
      // The mark is made in a single stage, at a point where layout is already running.
      if (stage == CanvasUpdate::PostLayout) LayoutRebuilder::MarkLayoutForRebuild(*rt);
    }
  } remark;
  remark.rt = child;
  // Registers the element alone and does not mark the child, so the probe has no reason to be
  // asked in the coming pass.
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(remark);
  Canvas::ForceUpdateCanvases();
  // The mark was made during this pass and must not be served by it.
  EXPECT_EQ(probe->asked, asked);
  Canvas::ForceUpdateCanvases();
  // The mark was kept and is served exactly once. The extra element was registered for one pass
  // only, so it makes no further mark here.
  EXPECT_EQ(probe->asked, asked + 1);
}

}  // namespace
}  // namespace canvas
