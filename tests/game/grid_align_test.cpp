// Snapping the grid's view to a row's line and reporting the centred row.

#include <gtest/gtest.h>

#include <cmath>

#include "grid_rig.h"
#include "platform/toolkit/scroll/springs.h"

namespace orlith::test {
namespace {

using engine::Vector3;

// Works in the panel's vertical units: a row is 100 high and row r's centre sits at 200 - 100r in
// the grid, so row 2 is centred before any scrolling. Centred(5) is therefore 300, and 280 with an
// offset of 20.
class GridAlignTest : public GridTest {
 protected:
  // A disabled spring counts as none, so a component left over from an earlier snap does not pass
  // for a new one.
  toolkit::SpringPanel* Spring() {
    toolkit::SpringPanel* s = panel->gameObject()->GetComponent<toolkit::SpringPanel>().Get();
    return s && s->enabled() ? s : nullptr;
  }
  // The panel position that puts row r's line at the view centre, less `offset`.
  static float Centred(int32_t r, float offset = 0) { return -(200.0f - 100 * r) - offset; }
};

TEST_F(GridAlignTest, AlignItemSnapsARowWithAlignmentOffAndNothingWithoutOne) {
  Start(20);
  Settle();
  // With alignment off, -1 names no row and there is no nearest-row fallback, so no spring starts;
  // a valid row still snaps.
  grid->AlignItem(-1);
  EXPECT_FALSE(Spring());
  grid->AlignItem(5);
  ASSERT_TRUE(Spring());
  EXPECT_EQ(Spring()->strength, 9);
  ExpectNear(Spring()->target, {0, Centred(5), 0});
  EXPECT_EQ(grid->indexTarget(), 5 + 3);  // row 5 plus half a view of lines (ceil 2.5)
}

TEST_F(GridAlignTest, AlignOffsetRestsTheLineBelowTheCentre) {
  Start(20);
  Settle();
  grid->set_alignOffset(20);
  grid->AlignItem(5);
  ASSERT_TRUE(Spring());
  ExpectNear(Spring()->target, {0, Centred(5, 20), 0});  // row 5 20 below the centre
}

TEST_F(GridAlignTest, OutOfRangeIndexSnapsToTheNearestRowAtRest) {
  Start(20);
  Settle();
  grid->set_alignItem(true);
  ScrollBy(130);  // the centre 3.3 rows down
  // The view does not move between passes, so each bad index falls back to the same row: 3.3
  // rounds to 3, a target of 100.
  for (int32_t index : {-1, 20, 500}) {
    SCOPED_TRACE(index);
    grid->AlignItem(index);
    ASSERT_TRUE(Spring());
    ExpectNear(Spring()->target, {0, Centred(3), 0});
  }
}

TEST_F(GridAlignTest, CoastingViewKeepsCoastingOntoALine) {
  Start(20);
  Settle();
  grid->set_alignItem(true);
  ScrollBy(130);
  scroll->set_currentMomentum({0, 40, 0});
  grid->AlignItem(-1);
  EXPECT_FALSE(Spring());
  const Vector3 m = scroll->currentMomentum();
  // An unchanged 40 would mean the coast was never adjusted to end on a line.
  ASSERT_NE(m.y, 40);
  // Where the new momentum comes to rest, in the grid's frame, is a line's centre.
  const float decay = std::log(1 - 0.001f * scroll->dampenStrength);
  // The decay is a negative logarithm, so the added term moves the centre against the momentum:
  // content going up brings later rows to the centre. With a strength of 9, a momentum of 40 would
  // travel about 265 units.
  const Vector3 centre = panel->transform()->TransformPoint({panel->clipOffset().x, panel->clipOffset().y, 0});
  const Vector3 rest = grid->transform()->InverseTransformPoint(centre + m * 0.06f / decay);
  const float line = (rest.y - 200) / -100;
  EXPECT_NEAR(line, std::nearbyint(line), 1e-3);
  // A requirement past twice the momentum springs instead.
  scroll->set_currentMomentum({0, 0.01f, 0});
  ScrollBy(30);
  grid->AlignItem(2);
  EXPECT_TRUE(Spring());
}

TEST_F(GridAlignTest, NoDampeningStopsAtOnceAndSprings) {
  Start(20);
  Settle();
  grid->set_alignItem(true);
  // None of these strengths gives a usable coasting distance: the logarithm is 0 for 0, minus
  // infinity for 1000 and NaN for 5000. The target and index must still come out finite and in
  // range.
  for (float damping : {0.0f, 1000.0f, 5000.0f}) {
    SCOPED_TRACE(damping);
    scroll->dampenStrength = damping;
    scroll->set_currentMomentum({0, 40, 0});
    grid->AlignItem(-1);
    ASSERT_TRUE(Spring());
    EXPECT_TRUE(std::isfinite(Spring()->target.y));
    EXPECT_GE(grid->indexTarget(), 0);
    EXPECT_LE(grid->indexTarget(), 20);
    // Switched off so that the next pass can only find a spring that its own AlignItem() started.
    Spring()->set_enabled(false);
  }
}

TEST_F(GridAlignTest, BeforeAnyItemTheViewMovesAtOnce) {
  // A refused fill keeps the view end at 0, which is the state this test needs.
  holder.onInit = [](NUIWrapGridOld*, int32_t) { return false; };
  Start(20);
  Frames(3);
  ASSERT_EQ(grid->viewEnd(), 0);
  grid->AlignItem(5);
  EXPECT_FALSE(Spring());
  // The panel goes straight to 300 and its clip offset to -300; the opposite signs keep the
  // visible window in place while the content moves.
  EXPECT_NEAR(panel->transform()->localPosition().y, Centred(5), 1e-3);
  EXPECT_NEAR(panel->clipOffset().y, -Centred(5), 1e-3);
}

TEST_F(GridAlignTest, CentredRowIsReportedOnChangesAsTheFirstOfItsLine) {
  grid->set_gridCountPerLine(3);
  grid->set_gridWidth(30);
  Start(60);
  Settle();
  grid->set_alignItem(true);
  EXPECT_EQ(holder.aligned, (std::vector<int32_t>{6}));  // line 2 (row 6) at the centre
  for (int k = 0; k < 6; ++k) {
    ScrollBy(70);
    Frame();
  }
  ASSERT_GT(holder.aligned.size(), 2u);
  for (size_t k = 1; k < holder.aligned.size(); ++k) {
    EXPECT_EQ(holder.aligned[k] % 3, 0);
    EXPECT_NE(holder.aligned[k], holder.aligned[k - 1]);  // changes only
  }
}

TEST_F(GridAlignTest, ReadingTheIndexWithAlignmentOffReportsNothing) {
  Start(20);
  Settle();
  ScrollBy(130);
  EXPECT_EQ(grid->alignItemIndex(), 3);
  EXPECT_TRUE(holder.aligned.empty());
  grid->Reset();
  grid->set_realCount(20);
  grid->set_alignItem(true);  // after a reset the first computation reports
  EXPECT_EQ(holder.aligned, (std::vector<int32_t>{2}));
}

// The holder is set, so an empty list shows that no row was reported rather than that nobody was
// listening.
TEST_F(GridAlignTest, WithoutAPanelTheRowStaysAndNothingSnaps) {
  engine::Ref<engine::GameObject> lone = engine::GameObject::Create("lone");
  NUIWrapGridOld* g = lone->AddComponent<NUIWrapGridOld>().Get();
  g->set_holder(&holder);
  g->Reset();
  g->set_realCount(10);
  g->set_alignItem(true);
  g->AlignItem(3);
  EXPECT_EQ(g->alignItemIndex(), -1);
  EXPECT_TRUE(holder.aligned.empty());
}

}  // namespace
}  // namespace orlith::test
