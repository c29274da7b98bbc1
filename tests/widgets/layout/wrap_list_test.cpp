// The wrap list on both faces (canvas UIWrapList, widget NUIWrapList): pool, content
// and direction, the focus values and draw order, keyless curves, a zero space; and
// the list geometry's align index and the focus sort.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "face_name.h"
#include "layout_rig.h"
#include "platform/canvas/canvas_group.h"
#include "ui/wrap/ui_wrap_list.h"
#include "widgets/layout/nui_wrap_list.h"

namespace orlith::test {
namespace {

using ListRig = LayoutRig<UIWrapList, NUIWrapList>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

const engine::AnimationCurve kRamp = engine::AnimationCurve::Linear(0, 0, 1, 1);

class WrapList : public ::testing::TestWithParam<Face> {
 protected:
  // A vertical list in a 100 x 500 view, 100 apart.
  std::unique_ptr<ListRig> Make(int32_t count, float space = 100, bool scale = true, bool alpha = false) {
    auto l = std::make_unique<ListRig>(GetParam(), Vector2(100, 500), false);
    l->With([&](auto& list) {
      list.set_space(space);
      if (scale) list.set_scaleCurve(kRamp);
      if (alpha) list.set_alphaCurve(kRamp);
    });
    l->Start(count);
    return l;
  }
  float Alpha(engine::GameObject* item) const {
    if (GetParam() == Face::Canvas) {
      auto group = item->GetComponent<canvas::CanvasGroup>();
      return group.Live() ? group->alpha() : 1.0f;
    }
    return item->GetComponent<toolkit::RectBase>()->alpha();
  }
  // Draw rank: sibling place (canvas), depth / 10 (widget).
  int32_t Rank(engine::GameObject* item) const {
    if (GetParam() == Face::Canvas) return item->transform()->GetSiblingIndex();
    return item->GetComponent<toolkit::Widget>()->depth() / 10;
  }
  // Scrolls so that item i's centre is at the view's centre (the list runs down).
  static void Centre(ListRig& l, float i) {
    l.ScrollLocal(-500 - 100 * i);
    l.Frames(2);
  }
};

TEST_P(WrapList, PoolContentAndStart) {
  struct Case {
    const char* name;
    float space;
    int32_t count;
    int32_t pool;
    float content;
    Vector2 first;  // item 0's centre
  };
  const Case cases[] = {
      {"space 100 in 500 needs 7: 8 stays", 100, 20, 8, 500 + 100 * 19, {50, -250}},
      {"space 50 in 500 needs 12", 50, 20, 12, 500 + 50 * 19, {50, -250}},
      {"one item is one view", 100, 1, 8, 500, {50, -250}},
      {"a negative space runs from the bottom", -100, 20, 8, 500 + 100 * 19, {-50, 250}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = Make(c.count, c.space);
    EXPECT_EQ(l->view().itemCount(), c.pool);
    EXPECT_FLOAT_EQ(l->rig().Content().height, c.content);
    engine::GameObject* first = l->view().GetItem(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(l->Centre(first).x, c.first.x);
    EXPECT_FLOAT_EQ(l->Centre(first).y, c.first.y);
    // It starts with item 0 at the centre of the view.
    EXPECT_FLOAT_EQ(l->view().ScrollLocalPosition() + 250, c.first.y);
  }
}

TEST_P(WrapList, FocusScalesFadesAndDrawsTheCentreItemOnTop) {
  auto l = Make(5, 100, true, true);
  Centre(*l, 2);
  // V = 5 items a view: t = 0.5 at the centre, 0.5 +- 1/5 for the neighbours.
  const std::map<int32_t, float> place = {{0, 0.1f}, {1, 0.3f}, {2, 0.5f}, {3, 0.7f}, {4, 0.9f}};
  // Keys 2, 1, 0, 1, 2 sorted largest first, ties in window order.
  const std::map<int32_t, int32_t> rank = {{0, 0}, {4, 1}, {1, 2}, {3, 3}, {2, 4}};
  for (int32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    engine::GameObject* item = l->view().GetItem(i);
    ASSERT_NE(item, nullptr);
    EXPECT_NEAR(item->transform()->localScale().x, place.at(i), 1e-5);
    EXPECT_NEAR(item->transform()->localScale().z, place.at(i), 1e-5);
    EXPECT_NEAR(Alpha(item), place.at(i), 1e-5);
    EXPECT_EQ(Rank(item), rank.at(i));
  }
  Centre(*l, 0);
  EXPECT_NEAR(l->view().GetItem(0)->transform()->localScale().x, 0.5f, 1e-5);
  EXPECT_NEAR(l->view().GetItem(3)->transform()->localScale().x, 1.0f, 1e-5);  // clamped
}

TEST_P(WrapList, ACurveWithoutKeysLeavesItsPropertyAlone) {
  struct Case {
    bool scale, alpha;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.scale ? "scale only" : "alpha only");
    auto l = Make(5, 100, c.scale, c.alpha);
    Centre(*l, 2);
    engine::GameObject* item = l->view().GetItem(0);
    EXPECT_NEAR(item->transform()->localScale().x, c.scale ? 0.1f : 1.0f, 1e-5);
    EXPECT_NEAR(Alpha(item), c.alpha ? 0.1f : 1.0f, 1e-5);
  }
}

TEST_P(WrapList, AZeroSpaceKeepsTheWindowAndSkipsTheFocus) {
  {
    auto l = Make(20, 0);  // the window never moves off 0
    EXPECT_EQ(l->view().viewEnd(), 0);
    EXPECT_EQ(l->view().alignItemIndex(), 0);
  }
  auto l = Make(20);
  const int32_t end = l->view().viewEnd();
  engine::GameObject* item = l->view().GetItem(0);
  ASSERT_NE(item, nullptr);
  EXPECT_NEAR(item->transform()->localScale().x, 0.5f, 1e-5);
  l->With([](auto& list) { list.set_space(0); });
  l->Frame();
  l->ScrollLocal(l->view().ScrollLocalPosition() - 300);
  l->Frames(3);
  EXPECT_EQ(l->view().viewEnd(), end);
  EXPECT_NEAR(item->transform()->localScale().x, 0.5f, 1e-5);  // no pass, no NaN
  EXPECT_EQ(l->view().alignItemIndex(), 0);
}

TEST_P(WrapList, TheCentreHalfWayBetweenTwoItemsAlignsTheLaterOne) {
  auto l = Make(20);
  l->view().set_align(WrapCore::Align::JustEvent);
  Centre(*l, 3.5f);
  EXPECT_EQ(l->view().alignItemIndex(), 4);
  EXPECT_EQ(l->holder.aligned.back(), 4);
  Centre(*l, 3.49f);
  EXPECT_EQ(l->view().alignItemIndex(), 3);
}

INSTANTIATE_TEST_SUITE_P(BothFaces, WrapList, ::testing::Values(Face::Canvas, Face::Widget), FaceName);

// The widget list asks for a focus pass when its focus settings change; the canvas
// list asks for a layout pass and never for a focus pass.
TEST(WrapListFaces, FocusSettingsRefocusTheWidgetListNextFrame) {
  ListRig w(Face::Widget, {100, 500}, false);
  w.Start(5);
  NUIWrapList* list = nullptr;
  w.With([&](auto& v) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, NUIWrapList>) list = &v;
  });
  engine::GameObject* item = w.view().GetItem(1);
  EXPECT_EQ(item->GetComponent<toolkit::RectBase>()->alpha(), 1.0f);
  list->set_alphaCurve(kRamp);
  EXPECT_TRUE(list->needUpdateFocus());
  EXPECT_EQ(w.view().changeFlag(), WrapCore::ChangeFlag::None);
  w.Frame();
  EXPECT_NEAR(item->GetComponent<toolkit::RectBase>()->alpha(), 0.7f, 1e-5);
  list->set_depthSpace(3);
  w.Frame();
  EXPECT_EQ(item->GetComponent<toolkit::Widget>()->depth(), 3 * 3);  // keys 0 1 2 3 4: item 1 is 4th

  // An item without a rect is given a widget to fade.
  Ref<engine::GameObject> plain = engine::GameObject::CreateTemplate("plain");
  list->set_itemPrefab(plain.Get());
  w.Frames(3);
  list->set_depthSpace(4);  // a focus pass next frame
  w.Frame();
  engine::GameObject* bare = w.view().GetItem(1);
  ASSERT_NE(bare, nullptr);
  ASSERT_TRUE(bare->GetComponent<toolkit::Widget>().Live());
  EXPECT_NEAR(bare->GetComponent<toolkit::Widget>()->alpha(), 0.7f, 1e-5);

  ListRig c(Face::Canvas, {100, 500}, false);
  c.Start(5);
  c.With([&](auto& v) {
    v.set_alphaCurve(kRamp);
    EXPECT_FALSE(v.needUpdateFocus());
  });
  EXPECT_EQ(c.view().changeFlag(), WrapCore::ChangeFlag::Layout);
}

TEST(WrapListGeometry, AlignIndexRoundsHalfWayUpAndFocusSortsNaNLast) {
  struct Case {
    float c;
    float index;
  };
  const Vector2 origin = wrap::ListOrigin(100, {100, 500});
  for (const Case& k : {Case{-250 - 350, 4.0f}, Case{-250 - 349, 3.99f}, Case{-250, 0.5f}}) {
    SCOPED_TRACE(k.c);
    EXPECT_NEAR(wrap::ListAlignIndex(100, origin, false, k.c), k.index, 1e-5);
  }
  EXPECT_EQ(wrap::ListAlignIndex(0, origin, false, 10), 0);
  EXPECT_FALSE(wrap::ListFocus(0, origin, false, 10, 500));
  EXPECT_FALSE(wrap::ListFocus(100, origin, false, kNaN, 500));

  struct Record {
    int id;
    float sort;
  };
  std::vector<Record> records = {{0, 3}, {1, kNaN}, {2, 1}, {3, 5}, {4, kNaN}, {5, 1}};
  wrap::SortFocus(records);
  std::vector<int> order;
  for (const Record& r : records) order.push_back(r.id);
  EXPECT_EQ(order, (std::vector<int>{3, 0, 2, 5, 1, 4}));
}

}  // namespace
}  // namespace orlith::test
