// The tagged wrap grid on both faces (canvas UIWrapGridTag with layout rects,
// widget NUIWrapGridTag with toolkit rects): where tags and items go, the content
// length, SetTag's moves and replacements, removed and destroyed tags; and the
// align index and visibility of plain and tagged grids in every orientation.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "face_name.h"
#include "layout_rig.h"
#include "ui/wrap/ui_wrap_grid.h"
#include "widgets/layout/nui_wrap_grid.h"

namespace orlith::test {

// The geometry's protected answers, for the properties below.
template <class Base>
class Probe : public Base {
 public:
  using Base::GetAlignIndex;
  using Base::IsVisible;
};
class ProbeGrid : public Probe<UIWrapGrid> {
  ENGINE_SCRIPT(ProbeGrid, UIWrapGrid)
};
class ProbeGridTag : public Probe<UIWrapGridTag> {
  ENGINE_SCRIPT(ProbeGridTag, UIWrapGridTag)
};
ENGINE_DEFINE_TYPE(ProbeGrid, "Test.ProbeGrid", "Test")
ENGINE_DEFINE_TYPE(ProbeGridTag, "Test.ProbeGridTag", "Test")
ENGINE_REFLECT(ProbeGrid) { (void)r; }
ENGINE_REFLECT(ProbeGridTag) { (void)r; }

namespace {

using TagRig = LayoutRig<UIWrapGridTag, NUIWrapGridTag>;

// A tag rect of the face's kind, w x h about its centre (a layout rect anchored at
// the content's start corner, as the items are).
engine::GameObject* MakeTag(Face face, Vector2 size) {
  Ref<engine::GameObject> go = engine::GameObject::Create("tag");
  if (face == Face::Canvas) {
    auto* rt = go->AddComponent<canvas::RectTransform>().Get();
    rt->set_anchorMin({0, 1});
    rt->set_anchorMax({0, 1});
    rt->set_sizeDelta(size);
  } else {
    auto* w = go->AddComponent<toolkit::testing::QuadWidget>().Get();
    w->set_width(static_cast<int32_t>(size.x));
    w->set_height(static_cast<int32_t>(size.y));
  }
  return go.Get();
}
canvas::RectTransform* RectOf(UIWrapGridTag&, engine::GameObject* go) {
  return engine::Cast<canvas::RectTransform>(go->transform());
}
toolkit::RectBase* RectOf(NUIWrapGridTag&, engine::GameObject* go) {
  return go->GetComponent<toolkit::RectBase>().Get();
}
Vector2 TagCentre(Face face, engine::GameObject* go) {
  if (face == Face::Canvas) return Vector2(go->transform()->localPosition());
  return go->GetComponent<toolkit::RectBase>()->anchorRegion().centre;
}

class WrapGridTag : public ::testing::TestWithParam<Face> {
 protected:
  // A vertical grid, 3 cells of 200 a line in a 640 x 1000 view, tags 640 x 50.
  std::unique_ptr<TagRig> Make(int32_t count, const std::vector<int32_t>& indices) {
    auto g = std::make_unique<TagRig>(GetParam(), Vector2(640, 1000), false);
    g->Start(count, 24);
    tags.clear();
    for (int32_t index : indices) {
      engine::GameObject* tag = MakeTag(GetParam(), {640, 50});
      g->With([&](auto& grid) { grid.SetTag(RectOf(grid, tag), index); });
      tags.push_back(tag);
    }
    // A bounds pass places the tags; the items shown already move at a layout pass.
    g->view().MarkLayoutChanged();
    g->Frames(3);
    return g;
  }
  // Each shown item lies after the last tag at or before its index and before the next.
  void ExpectBetweenTheirTags(TagRig& g, const std::vector<int32_t>& indices) {
    for (const auto& [i, item] : g.view().items()) {
      if (i >= g.view().realCount()) continue;
      SCOPED_TRACE(i);
      const float y = g.Centre(item).y;
      for (size_t k = 0; k < indices.size(); ++k) {
        if (indices[k] >= g.view().realCount()) continue;  // hidden, never placed
        const float tagY = TagCentre(GetParam(), tags[k]).y;
        if (indices[k] <= i) {
          EXPECT_GE(tagY - 25, y + 100 - 1e-3);
        } else {
          EXPECT_LE(tagY + 25, y - 100 + 1e-3);
        }
      }
    }
  }
  std::vector<engine::GameObject*> tags;
};

TEST_P(WrapGridTag, TagsTakeTheirLengthAndItemsAfterThemStartAFreshLine) {
  struct Case {
    const char* name;
    std::vector<int32_t> indices;
    int32_t count;
    float content;
  };
  const Case cases[] = {
      {"a header", {0}, 10, 50 + 4 * 200},
      {"at 4 and 8: 2 + 2 + 1 lines", {4, 8}, 10, 5 * 200 + 2 * 50},
      {"five tags", {1, 2, 4, 6, 9}, 10, (1 + 1 + 1 + 1 + 1 + 1) * 200 + 5 * 50},
      {"the last beyond the data: its lines still count", {4, 12}, 10, 4 * 200 + 50},
      {"every tag beyond the data", {10, 12}, 10, 4 * 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = Make(c.count, c.indices);
    EXPECT_FLOAT_EQ(g->rig().Content().height, std::max(c.content, 1000.0f));
    g->With([&](auto& grid) { EXPECT_FLOAT_EQ(grid.contentSize(), c.content); });
    for (size_t k = 0; k < c.indices.size(); ++k) {
      EXPECT_EQ(tags[k]->activeSelf(), c.indices[k] < c.count) << c.indices[k];
    }
    ExpectBetweenTheirTags(*g, c.indices);
  }
}

TEST_P(WrapGridTag, PlacesTagsInTheGapsTheyLeave) {
  auto g = Make(10, {4, 8});
  struct Expect {
    engine::GameObject* object;
    Vector2 centre;
  };
  const Expect expects[] = {
      {tags[0], {340, -425}},  // left edge at the line's start (20), gap -400..-450
      {tags[1], {340, -875}},
      {g->view().GetItem(3), {120, -300}},
      {g->view().GetItem(4), {120, -550}},
      {g->view().GetItem(8), {120, -1000}},
  };
  for (const Expect& e : expects) {
    ASSERT_NE(e.object, nullptr);
    EXPECT_FLOAT_EQ(TagCentre(GetParam(), e.object).x, e.centre.x);
    EXPECT_FLOAT_EQ(TagCentre(GetParam(), e.object).y, e.centre.y);
  }
  EXPECT_EQ(tags[0]->transform()->parent(), g->view().content());
}

TEST_P(WrapGridTag, SetTagMovesReplacesOrLeavesAlone) {
  auto g = Make(20, {4, 8});
  g->With([&](auto& grid) {
    using Flag = WrapCore::ChangeFlag;
    grid.SetTag(RectOf(grid, tags[0]), 4);  // same rect, same index
    EXPECT_EQ(grid.changeFlag(), Flag::None);
    grid.SetTag(RectOf(grid, tags[0]), 6);  // moved
    EXPECT_EQ(grid.changeFlag(), Flag::Bounds);
    EXPECT_EQ(grid.tagCount(), 2);
    // Before the next tag pass the list is unsorted: searches still find by index.
    typename std::decay_t<decltype(grid)>::Tag found;
    ASSERT_TRUE(grid.FindTag(7, found));
    EXPECT_EQ(found.index, 6);
    ASSERT_TRUE(grid.FindTag(9, found));
    EXPECT_EQ(found.index, 8);
    EXPECT_FALSE(grid.FindTag(3, found));
    // Index 8 is held by tags[1]: that tag takes tags[0], whose own tag goes.
    grid.SetTag(RectOf(grid, tags[0]), 8);
    EXPECT_EQ(grid.tagCount(), 1);
    EXPECT_EQ(grid.GetTagIndex(0), 8);
    EXPECT_EQ(grid.tags()[0].rect.Get(), RectOf(grid, tags[0]));
    // A new rect at an index held by another: replaced, the old rect stays put.
    engine::GameObject* fresh = MakeTag(GetParam(), {640, 50});
    grid.SetTag(RectOf(grid, fresh), 8);
    EXPECT_EQ(grid.tagCount(), 1);
    EXPECT_EQ(fresh->transform()->parent(), grid.content());
    EXPECT_EQ(tags[0]->transform()->parent(), grid.content());
    EXPECT_TRUE(tags[0]->activeSelf());
    // Refused: a negative index, no rect.
    grid.SetTag(RectOf(grid, tags[1]), -1);
    grid.SetTag(nullptr, 3);
    EXPECT_EQ(grid.tagCount(), 1);
    // RemoveTag leaves the rect alone.
    grid.RemoveTag(RectOf(grid, fresh));
    EXPECT_EQ(grid.tagCount(), 0);
    EXPECT_TRUE(fresh->activeSelf());
    EXPECT_EQ(fresh->transform()->parent(), grid.content());
  });
}

TEST_P(WrapGridTag, ADestroyedTagRectTakesNoRoomAndHasNoIndex) {
  auto g = Make(10, {4, 8});
  engine::DestroyImmediate(tags[0]);
  g->With([&](auto& grid) {
    EXPECT_EQ(grid.GetTagIndex(0), -1);
    EXPECT_EQ(grid.GetTagIndex(1), 8);
    EXPECT_EQ(grid.GetTagIndex(2), -1);
    grid.MarkBoundsChanged();
  });
  g->Frames(2);
  g->view().RepositionAllItem(false);
  g->With([&](auto& grid) { EXPECT_FLOAT_EQ(grid.contentSize(), 3 * 200 + 50 + 200); });
  // Items 0..7 run on without a gap at 4.
  EXPECT_FLOAT_EQ(g->Centre(g->view().GetItem(4)).y, -300);
  EXPECT_FLOAT_EQ(g->Centre(g->view().GetItem(8)).y, -750);
  g->With([&](auto& grid) { grid.ClearTag(); });
  EXPECT_FALSE(tags[1]->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(BothFaces, WrapGridTag, ::testing::Values(Face::Canvas, Face::Widget), FaceName);

// One cell a line, every sign of the cell size on both axes, with and without tags:
// the align index of an item's position (and of points within its cell) floors to
// the item, and every cell meeting the view is visible.
template <class View>
void CheckAlignAndVisibility(bool tagged) {
  for (bool horizontal : {false, true}) {
    for (float sx : {1.0f, -1.0f}) {
      for (float sy : {1.0f, -1.0f}) {
        SCOPED_TRACE(testing::Message() << "horizontal " << horizontal << " signs " << sx << ", " << sy);
        LayoutRig<View, NUIWrapGridTag> g(Face::Canvas, {300, 300}, horizontal);
        View* grid = nullptr;
        g.With([&](auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, View>) grid = &v;
        });
        grid->set_gridCountPerLine(1);
        grid->set_cellWidth(100 * sx);
        grid->set_cellHeight(60 * sy);
        g.Start(14, 20);
        if constexpr (std::is_same_v<View, ProbeGridTag>) {
          if (tagged) {
            for (int32_t index : {0, 4, 9}) {
              grid->SetTag(engine::Cast<canvas::RectTransform>(MakeTag(Face::Canvas, {80, 50})->transform()), index);
            }
          }
        }
        g.view().MarkLayoutChanged();
        g.Frames(3);
        const int axis = horizontal ? 0 : 1;
        const float cell = horizontal ? 100.0f : 60.0f;
        for (int32_t i = 0; i < 14; ++i) {
          const float q = grid->GetItemPosition(i)[axis];
          for (float within : {0.0f, -0.49f, 0.49f}) {
            EXPECT_EQ(std::floor(grid->GetAlignIndex(q + within * cell)), i) << i << " " << within;
          }
        }
        for (float n : {0.0f, 0.3f, 0.5f, 0.8f, 1.0f}) {
          g.scroll().ScrollNormalized(horizontal ? n : NAN, horizontal ? NAN : n, 0);
          g.Frame();
          const float s = g.view().ScrollLocalPosition();
          for (int32_t i = 0; i < 14; ++i) {
            const float q = grid->GetItemPosition(i)[axis];
            if (q + cell / 2 > s && q - cell / 2 < s + 300) {
              EXPECT_TRUE(grid->IsVisible(i, false)) << i << " at " << s;
            }
          }
        }
      }
    }
  }
}

TEST(WrapGridGeometry, AlignIndexInvertsPositionsAndCellsInViewAreVisible) {
  engine::EnsureRegistered<ProbeGrid, ProbeGridTag>();
  CheckAlignAndVisibility<ProbeGrid>(false);
  CheckAlignAndVisibility<ProbeGridTag>(true);
}

}  // namespace
}  // namespace orlith::test
