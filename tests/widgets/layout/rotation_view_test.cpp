// The rotation view: ring placement, recycled assignment of logical indices, the
// item window, perspective scale, depths, alpha, alignment and momentum, pointer
// input and the holder's notices, and holders that change the view from inside its
// turn. Frames are stepped with a fixed delta.

#include "widgets/layout/nui_rotation_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/current_input.h"
#include "widgets/layout/binders.h"
#include "widgets/layout/nui_rotation_drag.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::Ref;
using engine::Transform;
using engine::Vector3;
using toolkit::testing::QuadWidget;

// Records what the view tells it; `onInit` may act on the view from inside.
struct Holder final : IRotationViewHolder {
  Holder() = default;
  Holder(const Holder&) = default;
  Holder& operator=(const Holder&) = default;
  virtual ~Holder() = default;
  std::vector<std::pair<std::string, int32_t>> inits;  // item name, index
  std::vector<int32_t> aligns;
  int started = 0, finished = 0;
  std::function<void(IRotationView*)> onInit;
  void OnRotationViewInitItem(IRotationView* v, Transform* item, int32_t index) override {
    inits.emplace_back(item->gameObject()->name(), index);
    if (onInit) onInit(v);
  }
  void OnRotationViewAlignItem(IRotationView*, int32_t index) override { aligns.push_back(index); }
  void OnRotationViewDragStarted(IRotationView*) override { ++started; }
  void OnRotationViewDragFinished(IRotationView*) override { ++finished; }
};

class RotationViewTest : public testing::WidgetsFixture {
 protected:
  // A view with `n` widget children named "i0".."i(n-1)", made in reverse order so
  // only the names order them.
  NUIRotationView* Make(int n) {
    panel = MakePanel();
    Ref<engine::GameObject> go = engine::GameObject::Create("view");
    go->transform()->SetParent(panel->transform(), false);
    for (int i = n - 1; i >= 0; --i) {
      QuadWidget* w = MakeWidget(go->transform(), {0, 0}, 10, 10, 0, "i" + std::to_string(i));
      items.insert(items.begin(), w);
    }
    view = go->AddComponent<NUIRotationView>().Get();
    return view;
  }
  Vector3 Local(int i) const { return items[static_cast<size_t>(i)]->transform()->localPosition(); }

  toolkit::Panel* panel = nullptr;
  NUIRotationView* view = nullptr;
  std::vector<QuadWidget*> items;
  Holder holder;
};

TEST_F(RotationViewTest, SixItemsOnARingAssignedOnceEach) {
  Make(6);
  view->set_holder(&holder);
  Frame();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const float a = -60.0f * static_cast<float>(i) * engine::Mathf::Deg2Rad;
    // (0, 0, -100) turned by -60 i degrees about y.
    ExpectNear(Local(i), {-100 * std::sin(a), 0, -100 * std::cos(a)});
  }
  std::vector<std::pair<std::string, int32_t>> want;
  for (int i = 0; i < 6; ++i) want.emplace_back("i" + std::to_string(i), i);
  EXPECT_EQ(holder.inits, want);
  Frame();
  view->Rotate(60);
  EXPECT_EQ(holder.inits.size(), 6u);  // whole multiple: rotation assigns nothing
}

TEST_F(RotationViewTest, RecycledItemsShowTheirWindowOfTwentyEntries) {
  Make(6);
  view->set_holder(&holder);
  Frame();  // a new holder resets the view, logical count included
  view->set_realCount(20);
  view->set_wrapAngle(180);  // offset 3
  Frame();
  // Slot k sits at -60 k degrees: 0 front, 1 and 2 at -60 and -120, 3 the back,
  // 4 and 5 at +120 and +60.
  const int32_t shows[] = {0, 1, 2, 17, 18, 19};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(view->GetItem(shows[k]), items[static_cast<size_t>(k)]->transform()) << k;
  EXPECT_EQ(view->GetItem(5), nullptr);  // outside the window
  EXPECT_EQ(view->GetItem(20), nullptr);
  holder.inits.clear();
  view->Rotate(60);
  EXPECT_EQ(holder.inits, (std::vector<std::pair<std::string, int32_t>>{{"i3", 3}}));
  holder.inits.clear();
  view->Rotate(-60);
  EXPECT_EQ(holder.inits, (std::vector<std::pair<std::string, int32_t>>{{"i3", 17}}));
  // More than a whole window at once: every slot again.
  holder.inits.clear();
  view->Rotate(60 * 9);
  EXPECT_EQ(holder.inits.size(), 6u);
  IRotationView::Items listed = view->items();
  ASSERT_EQ(listed.size(), 6u);
  for (auto [index, item] : listed) EXPECT_EQ(view->GetItem(index), item) << index;
}

TEST_F(RotationViewTest, NamesOrderItemsAndInactiveChildrenAreLeftOut) {
  Make(4);
  items[2]->gameObject()->SetActive(false);
  view->Reset();
  view->set_holder(&holder);
  Frame();
  EXPECT_EQ(holder.inits, (std::vector<std::pair<std::string, int32_t>>{{"i0", 0}, {"i1", 1}, {"i3", 2}}));
}

TEST_F(RotationViewTest, PerspectiveScaleDepthsAndAlpha) {
  Make(4);
  view->set_scaleFactor(1);
  view->set_depthBase(10);
  view->set_depthSpace(2);
  auto* bound = items[3]->gameObject()->AddComponent<BindWidgetDepth>().Get();
  QuadWidget* other = MakeWidget(panel->transform(), {0, 0}, 4, 4, 100, "other");
  bound->Bind(other, 0);
  Frame();
  EXPECT_NEAR(items[0]->transform()->localScale().x, 1.5f, 1e-5);   // front
  EXPECT_NEAR(items[2]->transform()->localScale().x, 0.75f, 1e-5);  // back: (1 + 2) / (2 + 2)
  // Front (nearest, lowest z) 16, back 10; the two sides 12 and 14 in either order.
  EXPECT_EQ(items[0]->depth(), 16);
  EXPECT_EQ(items[2]->depth(), 10);
  EXPECT_EQ(items[1]->depth() + bound->depthOffset, 26);
  Frame();  // the binder, run first, shows the offset a frame later
  EXPECT_EQ(items[3]->depth(), 100 + bound->depthOffset);

  // No curve keys: alpha alone; a curve: alpha over the turn.
  EXPECT_EQ(items[2]->alpha(), 1);
  view->set_alphaCure(engine::AnimationCurve{engine::Keyframe(0, 1), engine::Keyframe(0.5f, 0), engine::Keyframe(1, 1)});
  Frame();
  EXPECT_NEAR(items[0]->alpha(), 1, 1e-5);
  EXPECT_NEAR(items[2]->alpha(), 0, 1e-5);
}

TEST_F(RotationViewTest, NaNDepthsSortLast) {
  Make(3);
  view->set_depthSpace(1);
  Frame();
  items[1]->transform()->set_localPosition({0, 0, std::numeric_limits<float>::quiet_NaN()});
  view->Rotate(0);
  EXPECT_EQ(items[1]->depth(), 2);  // last: the nearest value
  EXPECT_NE(items[0]->depth(), items[2]->depth());
}

TEST_F(RotationViewTest, FrontPointAlongEachAxis) {
  Make(2);
  struct Case {
    Vector3 axis, front;
  } cases[] = {{{0, 1, 0}, {0, 0, -100}}, {{0, 0, 1}, {100, 0, 0}}, {{0, 0, -1}, {100, 0, 0}}, {{1, 0, 1}, {70.7107f, 0, -70.7107f}}};
  for (const Case& c : cases) {
    view->set_axis(c.axis);
    SCOPED_TRACE(c.axis.z);
    ExpectNear(view->orginPos(), c.front);
    EXPECT_TRUE(std::isfinite(view->orginPos().x));
  }
}

TEST(RotationViewAngles, ClampAngleStaysInRange) {
  struct Case {
    float in, out;
  } cases[] = {{0, 0}, {360, 0}, {725, 5}, {-90, 270}, {-1e-6f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Case& c : cases) EXPECT_EQ(NUIRotationView::ClampAngle(c.in), c.out) << c.in;
  // A momentum decays at 0.9 % a millisecond and turns -0.06 m / ln f in all.
  float m = 10;
  float turned = 0;
  for (int i = 0; i < 2000; ++i) turned += NUIRotationView::SpringDampen(m, 9, 0.02f);
  EXPECT_NEAR(turned, -0.06f * 10 / std::log(0.991f), 1e-2);
}

TEST_F(RotationViewTest, AlignTakesTheShortWayAndSnapsWithoutADecay) {
  Make(10);
  view->set_holder(&holder);
  view->set_alignItem(true);
  Frame();
  view->AlignItem(1, true);  // entry 1 at the front
  EXPECT_FLOAT_EQ(view->angle(), 36);
  EXPECT_EQ(view->alignItemIndex(), 1);
  EXPECT_EQ(holder.aligns.back(), 1);
  view->AlignItem(7, false);
  EXPECT_LT(view->currentMomentum(), 0);  // back by 4 items, not forward by 6
  for (int i = 0; i < 100; ++i) Frame();
  EXPECT_NEAR(view->angle(), 36 - 4 * 36, 0.05);
  EXPECT_EQ(view->alignItemIndex(), 7);
  view->AlignItem(10, true);  // realCount acts as 0
  EXPECT_EQ(view->alignItemIndex(), 0);

  for (float strength : {0.0f, 1000.0f}) {
    SCOPED_TRACE(strength);
    view->dampenStrength = strength;
    view->AlignItem(3, false);
    EXPECT_EQ(view->currentMomentum(), 0);
    EXPECT_EQ(view->alignItemIndex(), 3);
    float m = 5;
    EXPECT_TRUE(std::isfinite(NUIRotationView::SpringDampen(m, strength, 0.02f)));
  }
}

TEST_F(RotationViewTest, WheelAddsOrReplacesMomentum) {
  Make(6);
  Frame();
  struct Case {
    float before, delta, after;
  } cases[] = {{2, 4, 3}, {2, -4, -1}, {-2, 0, 0}, {0, 4, 1}};
  for (const Case& c : cases) {
    view->set_currentMomentum(c.before);
    view->Scroll(c.delta);
    EXPECT_FLOAT_EQ(view->currentMomentum(), c.after) << c.before << " " << c.delta;
  }
}

class RotationInputTest : public RotationViewTest {
 protected:
  void SetUp() override {
    RotationViewTest::SetUp();
    // One world unit a pixel: 64 x 32 pixels over x -32..32, y -16..16.
    Ref<engine::GameObject> camGo = engine::GameObject::Create("camera");
    camGo->transform()->set_position({0, 0, -50});
    camera = camGo->AddComponent<engine::Camera>().Get();
    camera->set_orthographic(true);
    camera->set_orthographicSize(16);
    toolkit::CurrentInput::camera = camera;
    toolkit::CurrentInput::touch = &touch;
  }
  void TearDown() override {
    toolkit::CurrentInput::camera = nullptr;
    toolkit::CurrentInput::touch = nullptr;
    RotationViewTest::TearDown();
  }
  void At(float worldX) { touch.pos = {worldX + 32, 16}; }

  engine::Camera* camera = nullptr;
  toolkit::Touch touch;
};

TEST_F(RotationInputTest, DragTurnsByTheArcAndTellsTheHolder) {
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth);
    holder = {};
    Make(6);
    view->set_radius(10);
    view->momentum = 0;
    view->smoothDragStart = smooth;
    view->set_holder(&holder);
    Frame();
    At(0);
    view->Press(true);
    EXPECT_EQ(holder.started, smooth ? 0 : 1);
    if (smooth) view->Drag();  // the drag begins here; nothing turns
    EXPECT_EQ(view->angle(), 0);
    At(10);  // one radius to the right
    view->Drag();
    EXPECT_NEAR(view->angle(), -57.29578f, 1e-3);
    EXPECT_TRUE(view->isDragging());
    view->Press(false);
    EXPECT_EQ(holder.finished, 1);
    EXPECT_EQ(holder.started, smooth ? 0 : 1);
  }
}

TEST_F(RotationInputTest, ForwarderReleasesTheOldViewBeforeANewOne) {
  NUIRotationView* first = Make(4);
  Frame();
  auto* drag = items[0]->gameObject()->AddComponent<NUIRotationDrag>().Get();
  EXPECT_EQ(drag->rotationView.Raw(), first);
  NUIRotationView* second = Make(4);
  second->smoothDragStart = false;
  first->smoothDragStart = false;
  Frame();
  At(0);
  drag->OnPress(true);
  EXPECT_TRUE(first->isDragging());
  drag->rotationView = Ref<NUIRotationView>(second);
  drag->OnPress(true);
  EXPECT_FALSE(first->isDragging());
  EXPECT_TRUE(second->isDragging());
  drag->set_enabled(false);
  EXPECT_FALSE(second->isDragging());
}

TEST_F(RotationViewTest, HolderMayResetOrDestroyItemsInsideTheTurn) {
  Make(6);
  view->set_holder(&holder);
  Frame();
  view->set_realCount(20);
  int calls = 0;
  holder.onInit = [&](IRotationView* v) {
    if (++calls == 2) {
      v->Reset();                                       // waits for the next frame
      engine::DestroyImmediate(items[4]->gameObject());  // gone mid-walk
      v->set_realCount(0);
    }
  };
  Frame();
  EXPECT_GE(calls, 2);
  Frame();  // the reset asked during the turn runs now: five items
  EXPECT_EQ(view->realCount(), 5);
  EXPECT_EQ(view->items().size(), 5u);
}

}  // namespace
}  // namespace orlith
