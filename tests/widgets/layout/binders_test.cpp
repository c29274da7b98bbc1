// Binders, one table or scenario each: what follows what, when (once, or every
// frame), the subscriptions of the colour binder, and destroyed sources.

#include "widgets/layout/binders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"
#include "platform/toolkit/draw_call.h"
#include "platform/tween/tween.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Color32;
using engine::Ref;
using engine::Vector3;
using toolkit::testing::QuadWidget;

class BindersTest : public testing::WidgetsFixture {
 protected:
  void SetUp() override {
    WidgetsFixture::SetUp();
    panel = MakePanel();
  }
  // Puts the binder on the same object as the given component. The object owns it, so the raw
  // pointer is good only while that object lives.
  template <class T>
  T* Add(engine::Component* on) {
    return on->gameObject()->AddComponent<T>().Get();
  }
  // Parented without keeping the world position, so `at` is a position in the panel's space.
  Ref<engine::GameObject> Object(const std::string& name, Vector3 at = {}) {
    Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->SetParent(panel->transform(), false);
    go->transform()->set_localPosition(at);
    return go;
  }
  toolkit::Panel* panel = nullptr;
};

TEST_F(BindersTest, LabelMaxWidthIsTheCeilingOfTheBoundWidthPlusOffset) {
  struct Case {
    float width;
    int32_t offset;
    int32_t overflow;
  } cases[] = {{200.4f, -10, 191}, {50, 0, 50}, {0.2f, 3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    toolkit::Panel* rect = MakePanel("rect");
    // The clip region supplies the width the binder reads from this panel.
    rect->set_clipping(toolkit::Clipping::HardClip);
    rect->set_baseClipRegion({0, 0, c.width, 30});
    auto* label = MakeWidget<toolkit::Label>(panel->transform(), {0, 0}, 10, 10);
    auto* binder = Add<BindLabelMaxWidth>(label);
    binder->bind = Ref<toolkit::RectBase>(rect);
    binder->offset = c.offset;
    Frame();
    // The test never sets `label`; the binder finds the one on its own object.
    EXPECT_EQ(binder->label.Raw(), label);
    EXPECT_EQ(label->overflowWidth(), c.overflow);
  }
}

TEST_F(BindersTest, ResizeFreelyLabelWrapsAtItsOverflowWidth) {
  auto* label = MakeWidget<toolkit::Label>(panel->transform(), {0, 0}, 10, 10);
  label->set_trueTypeFont(engine::Font::GetBuiltin("Arial.ttf"));
  label->set_overflowMethod(toolkit::Label::Overflow::ResizeFreely);
  label->set_text("aaa bbb ccc");
  const int32_t oneLine = label->width();
  // Half the width of the single line cannot hold all three words, so the text has to break at a
  // space. A limit of 0 below means no limit, and the label returns to its first width.
  label->set_overflowWidth(oneLine / 2);
  EXPECT_LE(label->width(), oneLine / 2);
  EXPECT_NE(label->processedText().find('\n'), std::string::npos);
  label->set_overflowWidth(0);
  EXPECT_EQ(label->width(), oneLine);
}

TEST_F(BindersTest, PanelFollowsDepthAndEnabledOfTheNearestPanelAbove) {
  toolkit::Panel* own = MakePanel("own", panel->transform());
  panel->set_depth(4);
  auto* binder = Add<BindPanel>(own);
  binder->depthOffset = 3;
  Frame();
  EXPECT_EQ(binder->bind.Raw(), panel);  // found above the parent
  // The bound depth plus the offset: 4 + 3 = 7, and further down -2 + 3 = 1.
  EXPECT_EQ(own->depth(), 7);
  panel->set_enabled(false);
  Frame();
  // Only the panel component is switched off, not the binder beside it, which is why the binder
  // can switch the panel on again when the bound one returns.
  EXPECT_FALSE(own->enabled());
  panel->set_enabled(true);
  panel->set_depth(-2);
  Frame();
  EXPECT_TRUE(own->enabled());
  EXPECT_EQ(own->depth(), 1);
  // From here the bound panel's enabled state is no longer copied, while its depth still is.
  binder->bindEnable = false;
  panel->set_enabled(false);
  Frame();
  EXPECT_TRUE(own->enabled());

  binder->Set(own, 9);  // itself: refused
  EXPECT_EQ(binder->bind.Raw(), panel);
  // Switched off: follows once more.
  panel->set_depth(10);
  binder->set_enabled(false);
  // No frame runs in between, so the disabling itself does the last follow. The result is 10 + 3:
  // the refused Set left the offset at 3 as well, or this would be 19.
  EXPECT_EQ(own->depth(), 13);
}

// The rect spans x 10 to 50 and y 20 to 50. Values 0 to 3 of `dre` choose left, top, right and
// bottom, and only the axis of that edge is written; 7 chooses none, so the follower stays put.
TEST_F(BindersTest, RectCornerTakesTheEdgeOnceUntilItMoves) {
  QuadWidget* rect = MakeWidget(panel->transform(), {10, 20}, 40, 30);
  struct Case {
    int32_t dre;
    float x, y;  // the own local position after the first follow (started at 0, 0)
  } cases[] = {{0, 10 + 5, 0}, {1, 0, 50 + 5}, {2, 50 + 5, 0}, {3, 0, 20 + 5}, {7, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dre);
    Ref<engine::GameObject> go = Object("follower");
    auto* binder = go->AddComponent<BindRectCorner>().Get();
    binder->rect = Ref<toolkit::RectBase>(rect);
    binder->dre = c.dre;
    binder->offset = 5;
    Frame();
    EXPECT_EQ(go->transform()->localPosition(), Vector3(c.x, c.y, 0));
  }
  Ref<engine::GameObject> go = Object("follower");
  auto* binder = go->AddComponent<BindRectCorner>().Get();
  binder->rect = Ref<toolkit::RectBase>(rect);
  binder->dre = 2;
  binder->offset = 5;
  Frame();
  // Moves the follower away by hand to show whether the binder writes again. It does so only when
  // the edge moves or MarkAsChanged asks for it.
  go->transform()->set_localPosition({0, 0, 0});
  Frame();
  EXPECT_EQ(go->transform()->localPosition().x, 0);  // the edge did not move
  binder->MarkAsChanged();
  Frame();
  EXPECT_EQ(go->transform()->localPosition().x, 55);
  rect->transform()->set_localPosition({20, 20, 0});
  Frame();
  // The rect moved 10 to the right, so its right edge is at 60, and the offset of 5 makes 65.
  EXPECT_EQ(go->transform()->localPosition().x, 65);
}

TEST_F(BindersTest, RenderAlphaWritesTheRenderersOwnMaterial) {
  QuadWidget* widget = MakeWidget(panel->transform(), {0, 0}, 10, 10);
  widget->set_alpha(0.5f);
  panel->set_alpha(0.5f);
  Ref<engine::GameObject> go = Object("mesh");
  auto* renderer = go->AddComponent<engine::MeshRenderer>().Get();
  Ref<engine::Material> shared = engine::Material::Create();
  shared->set_color({1, 0.5f, 0.25f, 1});
  renderer->set_sharedMaterial(shared);
  auto* binder = go->AddComponent<BindRenderAlpha>().Get();
  EXPECT_FALSE(binder->enabled());  // no widget yet
  // Binding a widget is what switches the binder on; until then it has nothing to read.
  binder->SetBind(widget, 0.8f);
  ASSERT_TRUE(binder->enabled());
  Frame();
  const Color got = renderer->material()->GetColor("_Color");
  // The given alpha times the widget's final alpha: 0.8 x (0.5 x 0.5) = 0.2. The other channels
  // come through from the shared material unchanged.
  EXPECT_FLOAT_EQ(got.a, 0.8f * 0.25f);
  EXPECT_EQ(got.r, 1);
  EXPECT_EQ(got.g, 0.5f);
  // Writing to the shared material would fade every renderer that uses it.
  EXPECT_EQ(shared->color().a, 1);  // the shared one untouched
}

TEST_F(BindersTest, RenderQueueAppliesOncePerBindingOrEnable) {
  QuadWidget* widget = MakeWidget(panel->transform(), {0, 0}, 10, 10);
  panel->set_sortingOrder(6);
  Ref<engine::GameObject> go = Object("mesh");
  auto* renderer = go->AddComponent<engine::MeshRenderer>().Get();
  renderer->set_sharedMaterial(engine::Material::Create());
  auto* binder = go->AddComponent<BindRenderQueue>().Get();
  binder->SetBind(widget, 2);
  Frame();
  Frame();
  // The queue and sorting order are read from the widget's draw call, so one must exist before the
  // binder can apply anything.
  ASSERT_NE(widget->drawCall(), nullptr);
  const int32_t queue = widget->drawCall()->finalRenderQueue + 2;
  EXPECT_EQ(renderer->material()->renderQueue(), queue);
  EXPECT_EQ(renderer->sortingOrder(), widget->drawCall()->sortingOrder);
  EXPECT_FALSE(binder->notSet);
  // A value written by hand serves as a probe: if it survives the next frame, the binder did not
  // write again.
  renderer->material()->set_renderQueue(1);
  Frame();
  EXPECT_EQ(renderer->material()->renderQueue(), 1);  // once only
  binder->set_enabled(false);
  binder->set_enabled(true);
  Frame();
  EXPECT_EQ(renderer->material()->renderQueue(), queue);
  renderer->material()->set_renderQueue(1);
  // With this set the binder writes in every frame, so the probe is overwritten without another
  // enable.
  binder->allways = true;
  Frame();
  EXPECT_EQ(renderer->material()->renderQueue(), queue);
}

class WidgetColorTest : public BindersTest {
 protected:
  // A parent widget of colour `bound` and a white child with a colour binder.
  void Make(Color bound) {
    parent = MakeWidget(panel->transform(), {0, 0}, 20, 20, 0, "parent");
    parent->set_color(bound);
    child = MakeWidget(parent->transform(), {0, 0}, 10, 10, 1, "child");
    child->set_color({1, 1, 0.5f, 1});
    // Added last, when the child already has its parent, because the binder looks for a widget
    // above it.
    binder = Add<BindWidgetColor>(child);
  }
  // Reads the filled vertices, where the binder's product ends up, not the widget's own colour
  // property. It needs a frame first: at(0) throws while there are no vertices.
  Color32 ChildColour() const { return child->geometry().colors().at(0); }

  QuadWidget* parent = nullptr;
  QuadWidget* child = nullptr;
  BindWidgetColor* binder = nullptr;
};

TEST_F(WidgetColorTest, ChildVerticesTakeTheBoundColourOnce) {
  Make({0.5f, 1, 1, 1});
  Frame();
  EXPECT_EQ(binder->Bind().Raw(), parent);
  // Channel by channel (1, 1, 0.5) x (0.5, 1, 1) = (0.5, 1, 0.5), and 0.5 x 255 = 127.5 is rounded
  // to 128.
  EXPECT_EQ(ChildColour(), Color32(128, 255, 128, 255));
  // Repeated enables and rebinding keep one subscription each side: the colour is
  // multiplied in once, and a refill of the old bound widget no longer reaches here.
  for (int i = 0; i < 3; ++i) {
    // A subscription left over from each enable would multiply the colour in again, taking red
    // from 128 to about 64.
    binder->set_enabled(false);
    binder->set_enabled(true);
  }
  QuadWidget* other = MakeWidget(panel->transform(), {0, 0}, 5, 5, 0, "other");
  other->set_color({1, 0, 1, 1});
  binder->set_Bind(Ref<toolkit::Widget>(other));
  binder->set_Bind(Ref<toolkit::Widget>(other));
  binder->set_Bind(Ref<toolkit::Widget>(parent));
  child->MarkAsChanged();
  Frame();
  // The binding has gone to `other` twice and back to the parent. A leftover subscription to
  // `other`, whose green is 0, would have turned green to 0.
  EXPECT_EQ(ChildColour(), Color32(128, 255, 128, 255));

  binder->set_Bind(Ref<toolkit::Widget>(other));
  Frame();
  EXPECT_EQ(ChildColour(), Color32(128, 255, 128, 255));  // kept until it refills
  child->MarkAsChanged();
  Frame();
  // Now the product with (1, 0, 1): red is full, green is gone and blue stays at 0.5.
  EXPECT_EQ(ChildColour(), Color32(255, 0, 128, 255));
  // Taken before the old bound widget refills; a subscription still held there would raise the
  // child's count.
  const int fills = child->fills;
  parent->MarkAsChanged();
  Frame();
  EXPECT_EQ(child->fills, fills);  // the old bound widget is not listened to

  // The bound colour changes: the bound widget refills, then the child.
  other->set_color({0, 1, 1, 1});
  Frame();
  Frame();
  EXPECT_EQ(ChildColour(), Color32(0, 255, 128, 255));
}

TEST_F(WidgetColorTest, NoBoundWidgetDisablesAndADestroyedOneIsNotFollowed) {
  Ref<engine::GameObject> plain = Object("plain");
  QuadWidget* lone = MakeWidget(plain->transform(), {0, 0}, 10, 10);
  auto* b = Add<BindWidgetColor>(lone);
  // The parent object carries no widget, so the binder finds nothing to follow and switches itself
  // off.
  EXPECT_FALSE(b->enabled());

  Make({0.5f, 0.5f, 0.5f, 1});
  Frame();
  // Binder and bound widget go together here; the frame after it only has to run through.
  engine::DestroyImmediate(parent->gameObject());  // the child goes with it
  Frame();
  Make({0.5f, 0.5f, 0.5f, 1});
  Frame();
  // Here the binder outlives the widget it follows. The child's refill must then show its own
  // colour (1, 1, 0.5) without the factor 0.5, and must not touch the destroyed widget.
  engine::DestroyImmediate(parent);  // the widget only: the child keeps its object
  child->MarkAsChanged();
  Frame();
  EXPECT_EQ(ChildColour(), Color32(255, 255, 128, 255));
}

TEST_F(WidgetColorTest, TwoBindersBoundToEachOtherRefillAtMostOncePerFrame) {
  Make({0.5f, 1, 1, 1});
  auto* back = Add<BindWidgetColor>(parent);
  // It therefore has to be bound and then enabled by hand to close the ring.
  EXPECT_FALSE(back->enabled());  // no widget on the panel's object
  back->set_Bind(Ref<toolkit::Widget>(child));
  back->set_enabled(true);
  binder->set_Bind(Ref<toolkit::Widget>(parent));
  Frame();
  for (int i = 0; i < 10; ++i) {
    // Each refill can set off one in the other widget. The limit per frame shows that the ring
    // does not keep going round within a frame.
    const int p = parent->fills, c = child->fills;
    Frame();
    EXPECT_LE(parent->fills - p, 1);
    EXPECT_LE(child->fills - c, 1);
  }
  // Each multiplies by the other's colour property, never by its vertices.
  EXPECT_EQ(ChildColour(), Color32(128, 255, 128, 255));
  // Both widgets show the same product, (0.5, 1, 1) x (1, 1, 0.5). Multiplying by the other's
  // vertices instead would darken both with each round.
  EXPECT_EQ(parent->geometry().colors().at(0), Color32(128, 255, 128, 255));
}

TEST_F(BindersTest, WidgetDepthFollowsAndItselfIsRefused) {
  QuadWidget* bound = MakeWidget(panel->transform(), {0, 0}, 10, 10, 5);
  QuadWidget* own = MakeWidget(panel->transform(), {0, 0}, 10, 10, 0);
  auto* binder = Add<BindWidgetDepth>(own);
  binder->Bind(bound, -2);
  Frame();
  EXPECT_EQ(own->depth(), 3);
  bound->set_depth(9);
  Frame();
  EXPECT_EQ(own->depth(), 7);
  engine::DestroyImmediate(bound);
  Frame();
  // With the bound widget gone the last depth, 9 - 2 = 7, is kept.
  EXPECT_EQ(own->depth(), 7);

  QuadWidget* self = MakeWidget(panel->transform(), {0, 0}, 10, 10, 4);
  auto* selfBinder = Add<BindWidgetDepth>(self);
  selfBinder->Bind(self, 1);
  Frame();
  // A widget bound to its own depth would climb by the offset in every frame, so the binding is
  // dropped and the depth stays at 4.
  EXPECT_FALSE(selfBinder->bind.Live());
  EXPECT_EQ(self->depth(), 4);
}

TEST_F(BindersTest, MinDisPushesOutAndRemovesATween) {
  // The target is at the origin and the minimum distance is 100. A mover closer than that goes
  // outward along its own direction, so (0, -60) ends at (0, -100), and loses its tween; one at
  // 150 keeps both place and tween. At distance 0 the tween still goes, though the position cannot
  // change.
  struct Case {
    Vector3 at;
    Vector3 after;
    bool tweenGone;
  } cases[] = {
      {{30, 0, 0}, {100, 0, 0}, true},
      {{150, 0, 0}, {150, 0, 0}, false},
      {{0, -60, 0}, {0, -100, 0}, true},
      {{0, 0, 0}, {0, 0, 0}, true},  // on the target: no direction, stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x + c.at.y);
    Ref<engine::GameObject> target = Object("target");
    Ref<engine::GameObject> go = Object("mover", c.at);
    tween::Spec spec;
    spec.kind = tween::Kind::Move;
    spec.local = true;
    // The tween aims at the place where the mover already is and lasts 100 s, so it neither moves
    // it nor ends by itself; if it is gone after the frame, the binder removed it.
    spec.value = {c.at.x, c.at.y, 0, 0};
    spec.duration = 100;
    Ref<tween::Tween> t = tween::Tween::Begin(go.Get(), spec);
    auto* binder = go->AddComponent<BindMinDis>().Get();
    EXPECT_FALSE(binder->enabled());
    binder->Bind(target->transform(), 100);
    ASSERT_TRUE(binder->enabled());
    Frame();
    EXPECT_EQ(go->transform()->localPosition(), c.after);
    EXPECT_EQ(t.Live(), !c.tweenGone);
  }
}

TEST_F(BindersTest, PositionBindersFollowLocallyOrInTheWorld) {
  Ref<engine::GameObject> holder = Object("holder", {100, 0, 0});
  Ref<engine::GameObject> target = Object("target", {10, 20, 0});
  Ref<engine::GameObject> a = engine::GameObject::Create("a");
  a->transform()->SetParent(holder->transform(), false);
  Ref<engine::GameObject> b = engine::GameObject::Create("b");
  b->transform()->SetParent(holder->transform(), false);
  auto* local = a->AddComponent<BindLocalPosition>().Get();
  auto* world = b->AddComponent<BindPosition>().Get();
  EXPECT_FALSE(local->enabled());
  for (TransformBinder* binder : {static_cast<TransformBinder*>(local), static_cast<TransformBinder*>(world)}) {
    // Without a target the binders start switched off, and here the target is a plain field, so
    // each has to be enabled by hand after it is set.
    binder->target = Ref<engine::Transform>(target->transform());
    binder->set_enabled(true);
  }
  local->dev = {1, 1, 0};
  world->dev = {1, 1, 0};
  Frame();
  // The local binder copies the numbers of the target's local position although the parents
  // differ: `a` gets (11, 21) under a holder at 100, so it does not stand beside the target. The
  // world binder does put `b` beside it.
  EXPECT_EQ(a->transform()->localPosition(), Vector3(11, 21, 0));
  EXPECT_EQ(b->transform()->position(), target->transform()->position() + Vector3(1, 1, 0));
  engine::DestroyImmediate(target.Get());
  Frame();
  // The target is destroyed, and the follower stays at its last position instead of falling back
  // to the origin or to `dev`.
  EXPECT_EQ(a->transform()->localPosition(), Vector3(11, 21, 0));
}

}  // namespace
}  // namespace orlith
