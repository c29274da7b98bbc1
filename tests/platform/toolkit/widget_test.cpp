/*
 * Builds small widget trees under a panel, changes them and compares corners, sizes, child lists
 * and baked geometry with numbers worked out by hand. The fixture's MakePanel and MakeWidget set
 * up the tree, and Frame runs the pass that applies anchors and refills geometry, so a check made
 * before Frame tests the immediate effect of a call. Widgets start with a bottom-left pivot, so
 * the position given to MakeWidget is the rect's lower left corner.
 */
#include "platform/toolkit/widget.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/toolkit/rich_widget.h"
#include "toolkit_fixture.h"

namespace toolkit {
namespace {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using testing::QuadWidget;

class WidgetTest : public testing::ToolkitFixture {};

TEST_F(WidgetTest, PivotsPlaceCornersBottomLeftTopLeftTopRightBottomRight) {
  struct Case { Pivot pivot; Vector2 offset; };
  const Case cases[] = {
      {Pivot::TopLeft, {0, 1}},    {Pivot::Top, {0.5f, 1}},    {Pivot::TopRight, {1, 1}},
      {Pivot::Left, {0, 0.5f}},    {Pivot::Center, {0.5f, 0.5f}}, {Pivot::Right, {1, 0.5f}},
      {Pivot::BottomLeft, {0, 0}}, {Pivot::Bottom, {0.5f, 0}}, {Pivot::BottomRight, {1, 0}},
  };
  Panel* panel = MakePanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.pivot));
    EXPECT_EQ(Widget::PivotOffset(c.pivot), c.offset);
    QuadWidget* w = MakeWidget(panel->transform(), {0, 0}, 20, 10);
    w->set_pivot(c.pivot);
    // Changing the pivot moves the transform to keep the rect in place, so the position is put
    // back to zero. The parent's space then equals local space, which the anchorRegion check
    // relies on.
    w->transform()->set_localPosition({0, 0, 0});
    const auto& k = w->localCorners();
    // The pivot is the local origin, so the bottom-left corner lies at minus offset times size:
    // Center on 20 by 10 gives (-10, -5), and the corners go on through (-10, 5) and (10, 5) to
    // (10, -5).
    const Vector3 bl(-c.offset.x * 20, -c.offset.y * 10, 0);
    EXPECT_EQ(k[0], bl);
    EXPECT_EQ(k[1], bl + Vector3(0, 10, 0));
    EXPECT_EQ(k[2], bl + Vector3(20, 10, 0));
    EXPECT_EQ(k[3], bl + Vector3(20, 0, 0));
    EXPECT_EQ(w->drawingDimensions(), Vector4(bl.x, bl.y, bl.x + 20, bl.y + 10));
    EXPECT_EQ(w->localRegion(), engine::Rect(bl.x, bl.y, 20, 10));
    EXPECT_EQ(w->anchorRegion().centre, Vector2(bl.x + 10, bl.y + 5));
  }
}

TEST_F(WidgetTest, PivotChangeKeepsTheRectWhereItIs) {
  Panel* panel = MakePanel();
  QuadWidget* w = MakeWidget(panel->transform(), {5, 7}, 20, 10);
  const auto before = w->worldCorners();
  w->set_pivot(Pivot::TopRight);
  EXPECT_EQ(w->worldCorners(), before);
  // The position follows the pivot by the full size, 5 + 20 and 7 + 10, which lets the corners
  // stay put.
  EXPECT_EQ(w->transform()->localPosition(), Vector3(25, 17, 0));
}

TEST_F(WidgetTest, SizeSettersClampAndSkipEqualValues) {
  Panel* panel = MakePanel();
  QuadWidget* w = MakeWidget(panel->transform(), {0, 0}, 20, 10);
  // The change flag has to be down after this frame, or the check below could not tell the
  // equal-value setters from the widget's creation.
  Frame();
  w->set_width(20);
  w->set_color(w->color());
  EXPECT_FALSE(w->mChanged);
  w->set_width(-5);
  EXPECT_EQ(w->width(), 2);
  EXPECT_TRUE(w->mChanged);
}

TEST_F(WidgetTest, AnchorsFollowTheTargetAndMoveByDelta) {
  Panel* panel = MakePanel();
  QuadWidget* box = MakeWidget(panel->transform(), {0, 0}, 100, 50);
  QuadWidget* inner = MakeWidget(box->transform(), {0, 0}, 10, 10);
  EXPECT_FALSE(inner->isAnchored());
  inner->SetAnchor(box->transform(), 5, 4, -5, -4);
  EXPECT_TRUE(inner->isAnchored());
  inner->UpdateAnchors();
  // SetAnchor takes left, bottom, right and top offsets from the target's matching sides. The left
  // edge is 0 + 5 and the right 100 - 5, so the width is 90; the height runs from 4 to 46.
  EXPECT_EQ(inner->width(), 90);
  EXPECT_EQ(inner->height(), 42);
  EXPECT_EQ(inner->worldCorners()[0], Vector3(5, 4, 0));

  // The anchors apply every frame in the update pass.
  box->set_width(200);
  Frame();
  EXPECT_EQ(inner->width(), 190);

  // Moving an anchored rect has to change its anchors, or the next pass would pull it back.
  // Opposite sides get the same delta (left 5 + 3, right -5 + 3), so the width stays 190, and the
  // corners have moved before another pass runs.
  inner->MoveAnchoredBy({3, -2});
  EXPECT_EQ(inner->leftAnchor.absolute, 8);
  EXPECT_EQ(inner->rightAnchor.absolute, -2);
  EXPECT_EQ(inner->bottomAnchor.absolute, 2);
  EXPECT_EQ(inner->worldCorners()[0], Vector3(8, 2, 0));
  EXPECT_EQ(inner->width(), 190);

  // Relative 0.5 on both sides: a centred strip of the absolute width.
  inner->leftAnchor.Set(box->transform(), 0.5f, -10);
  inner->rightAnchor.Set(box->transform(), 0.5f, 10);
  inner->UpdateAnchors();
  EXPECT_EQ(inner->width(), 20);
  EXPECT_EQ(inner->worldCorners()[0].x, 90);
}

// A widget that places itself, as the particle widgets do.
class SelfPlaced : public QuadWidget {
  ENGINE_OBJECT(SelfPlaced, QuadWidget)

 public:
  SelfPlaced() = default;
  bool canBeAnchored() const override { return false; }
};
ENGINE_DEFINE_TYPE(SelfPlaced, "Tests.SelfPlaced", "Tests")

TEST_F(WidgetTest, ARectThatCannotBeAnchoredIgnoresItsAnchors) {
  Panel* panel = MakePanel();
  QuadWidget* box = MakeWidget(panel->transform(), {0, 0}, 100, 50);
  SelfPlaced* w = MakeWidget<SelfPlaced>(box->transform(), {7, 3}, 10, 10);
  w->SetAnchor(box->transform(), 5, 4, -5, -4);
  EXPECT_FALSE(w->isAnchored());
  // Anchors written straight into the fields stay unapplied, also by the frame's pass.
  w->leftAnchor.Set(box->transform(), 0, 5);
  w->rightAnchor.Set(box->transform(), 1, -5);
  w->UpdateAnchors();
  Frame();
  // Applied anchors would have put the left edge at 5 and made the width 90, so the old values
  // show that neither the direct call nor the frame's pass touched the rect.
  EXPECT_EQ(w->width(), 10);
  EXPECT_EQ(w->worldCorners()[0], Vector3(7, 3, 0));
}

TEST_F(WidgetTest, ChildRectsKeepArrivalOrderThroughDisableAndReparenting) {
  Panel* panel = MakePanel();
  QuadWidget* box = MakeWidget(panel->transform(), {0, 0}, 100, 50, 0, "box");
  QuadWidget* a = MakeWidget(box->transform(), {0, 0}, 10, 10, 0, "a");
  QuadWidget* b = MakeWidget(box->transform(), {0, 0}, 10, 10, 0, "b");
  // A grandchild belongs to its own parent rect, not to box.
  MakeWidget(a->transform(), {0, 0}, 10, 10, 0, "c");
  auto names = [](const RectBase* r) {
    std::string out;
    for (const engine::Ref<RectBase>& e : r->childRects()) out += e->gameObject()->name();
    return out;
  };
  EXPECT_EQ(names(box), "ab");
  EXPECT_EQ(names(a), "c");
  EXPECT_EQ(names(panel), "box");
  a->set_enabled(false);
  a->set_enabled(true);
  EXPECT_EQ(names(box), "ab") << "a re-enabled rect keeps its place";
  b->transform()->SetParent(a->transform(), false);
  // With both calls done, b has left box's list and stands behind c, which was in a's list first.
  b->ParentHasChanged();
  EXPECT_EQ(names(box), "a");
  EXPECT_EQ(names(a), "cb");
  b->transform()->SetParent(box->transform(), false);
  b->ParentHasChanged();
  EXPECT_EQ(names(box), "ab");
  engine::DestroyImmediate(a->gameObject());
  EXPECT_EQ(names(box), "b");
}

TEST_F(WidgetTest, AnchorRegionIsReadAndWrittenInTheParentsSpace) {
  Panel* panel = MakePanel();
  QuadWidget* box = MakeWidget(panel->transform(), {0, 0}, 100, 50);
  QuadWidget* w = MakeWidget(box->transform(), {30, 20}, 20, 10);  // bottom-left pivot
  EXPECT_EQ(w->anchorRegion(), (RectBase::AnchorRegion{{40, 25}, 20, 10}));
  w->set_pivot(Pivot::TopRight);
  EXPECT_EQ(w->anchorRegion(), (RectBase::AnchorRegion{{40, 25}, 20, 10}));
  w->set_anchorRegion({{60, 10}, 30, 40});
  EXPECT_EQ(w->anchorRegion(), (RectBase::AnchorRegion{{60, 10}, 30, 40}));
  // Centre minus half the size: 60 - 15 = 45 and 10 - 20 = -10, whatever the pivot, here top
  // right.
  EXPECT_EQ(w->worldCorners()[0], Vector3(45, -10, 0));
}

TEST_F(WidgetTest, ResetAnchorsKeepsEachSideWhereItIs) {
  Panel* panel = MakePanel();
  QuadWidget* box = MakeWidget(panel->transform(), {0, 0}, 100, 50);
  QuadWidget* w = MakeWidget(box->transform(), {10.4f, 20}, 30, 10);
  // The offsets of 99 match no edge, so a side that is not recomputed shows up. The relative part
  // picks the line on box to measure from: for the bottom side, 1 is box's top at 50, so an edge
  // at 20 gives -30.
  w->leftAnchor.Set(box->transform(), 0, 99);
  w->rightAnchor.Set(box->transform(), 0.5f, 99);
  w->bottomAnchor.Set(box->transform(), 1, 99);
  w->topAnchor.Set(w->transform(), 1, 7);  // its own transform: no usable target
  w->ResetAnchors();
  EXPECT_EQ(w->leftAnchor.absolute, 10);    // 10.4 rounded
  EXPECT_EQ(w->rightAnchor.absolute, -10);  // edge 40.4 from the midpoint 50
  EXPECT_EQ(w->bottomAnchor.absolute, -30);
  EXPECT_EQ(w->topAnchor.absolute, 7);
  EXPECT_FLOAT_EQ(w->rightAnchor.relative, 0.5f);
  const auto before = w->worldCorners();
  w->UpdateAnchors();
  // Rounded offsets may shift a side by up to half a unit. Here left becomes 10 and right 50 - 10
  // = 40, so the rect moves by 0.4 and keeps its width of 30.
  EXPECT_NEAR(w->worldCorners()[0].x, before[0].x, 0.5f);
  EXPECT_EQ(w->width(), 30);
}

TEST_F(WidgetTest, HierarchyDepthAndBounds) {
  Panel* panel = MakePanel("root");
  QuadWidget* a = MakeWidget(panel->transform(), {0, 0}, 10, 10, 3, "a");
  QuadWidget* b = MakeWidget(a->transform(), {20, 5}, 10, 10, 7, "b");
  EXPECT_EQ(GetHierarchy(b->gameObject()), "root/a/b");
  EXPECT_EQ(GetHierarchy(nullptr), "");
  // One more than the highest depth in the object and below it: 3 and 7 give 8 from the panel, and
  // b alone gives the same. Without a widget the answer is 0.
  EXPECT_EQ(Widget::GetNextDepth(panel->gameObject()), 8);
  EXPECT_EQ(Widget::GetNextDepth(b->gameObject()), 8);
  Ref<engine::GameObject> empty = engine::GameObject::Create("empty");
  EXPECT_EQ(Widget::GetNextDepth(empty.Get()), 0);

  // Moving the panel makes its space differ from world space, so the bounds are shown to be
  // relative to it. b covers (20, 5) to (30, 15), which sets the maximum while it is active.
  panel->transform()->set_localPosition({100, 0, 0});
  engine::Bounds bounds = Widget::CalculateRelativeWidgetBounds(panel->transform(), a->transform());
  EXPECT_EQ(bounds.min(), Vector3(0, 0, 0));
  EXPECT_EQ(bounds.max(), Vector3(30, 15, 0));
  b->gameObject()->SetActive(false);
  bounds = Widget::CalculateRelativeWidgetBounds(panel->transform(), a->transform());
  EXPECT_EQ(bounds.max(), Vector3(10, 10, 0));
  bounds = Widget::CalculateRelativeWidgetBounds(panel->transform(), a->transform(), true);
  EXPECT_EQ(bounds.max(), Vector3(30, 15, 0));
}

class PlainRich : public RichWidget {
  ENGINE_OBJECT(PlainRich, RichWidget)

 public:
  PlainRich() = default;
  Ref<engine::Texture> own;
  Ref<engine::Texture> texture() const override { return own; }
  engine::Rect GetUVRegion() const override { return {0.5f, 0.5f, 0.5f, 0.5f}; }
};
ENGINE_DEFINE_TYPE(PlainRich, "Tests.PlainRich", "Tests")

// Packs everything into slot 1 and maps uv rects by halving them.
class FakeServices : public RichServices {
 public:
  std::vector<RichWidget*> packed;
  Ref<engine::Texture> pack = Ref<engine::Texture>(engine::Texture2D::Create(8, 8).Get());
  // Answers through OnPackTexture before it returns, so the widget is packed as soon as
  // set_packable(true) is done. The texture index counts from 0, and the matrix scales both axes
  // by half.
  bool AddToPacker(RichWidget& w) override {
    packed.push_back(&w);
    w.OnPackTexture(0, {0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 1});
    return true;
  }
  void RemoveFromPacker(RichWidget& w) override {
    std::erase(packed, &w);
    w.OnPackTexture(-1, {});
  }
  Ref<engine::Texture> firstPackTexture() override { return pack; }
  Ref<engine::Material> defaultMaterial() override { return {}; }
  Ref<engine::Material> additiveMaterial() override { return {}; }
  bool IsDefaultMaterial(const engine::Material*) override { return false; }
  Ref<engine::Shader> defaultShader() override { return {}; }
  engine::Rect MultiplyRect(const PackMatrix& m, engine::Rect r) override {
    return {r.x * m[0], r.y * m[4], r.width * m[0], r.height * m[4]};
  }
};

TEST_F(WidgetTest, RichWidgetIsNeutralUntilServicesAreInstalled) {
  Panel* panel = MakePanel();
  panel->set_generateUV2(true);
  PlainRich* w = MakeWidget<PlainRich>(panel->transform(), {0, 0}, 10, 10);
  w->own = Ref<engine::Texture>(engine::Texture2D::Create(4, 4).Get());
  w->set_gray(2.0f);
  EXPECT_EQ(w->gray(), 1.0f);
  w->set_round(3);
  w->set_packable(true);
  Frame();
  EXPECT_FALSE(w->hasPacked());
  EXPECT_FLOAT_EQ(w->geometry().mSliceAndGray, 0.2f);  // short form: slot 0, full grey
  // The round value of 3 is kept in the widget but stays out of the geometry until services are
  // installed; the same field then reads 3 below.
  EXPECT_EQ(w->geometry().mRound, -1);
  EXPECT_EQ(w->mainTexture(), w->own);

  FakeServices services;
  // services lives on the stack, so nullptr is installed before the test ends. Packing is switched
  // off before that, while there is still a packer to take the widget out.
  InstallRichServices(&services);
  // packable was already true before the install. Turning it off and on makes the widget ask
  // again, now that a packer can answer.
  w->set_packable(false);
  w->set_packable(true);
  EXPECT_EQ(w->mPackTexID, 0);
  EXPECT_TRUE(w->hasPacked());
  EXPECT_EQ(w->mainTexture(), services.pack);
  Frame();
  EXPECT_FLOAT_EQ(w->geometry().mSliceAndGray, 1.2f);  // slot 1 for pack texture 0
  EXPECT_EQ(w->geometry().mRound, 3);
  EXPECT_EQ(w->geometry().mUVRegion, Vector4(0.25f, 0.25f, 0.25f, 0.25f));
  w->set_uvRepeat(false);
  EXPECT_EQ(w->uvWrapMode(), UVWrapMode::Clamp);
  w->set_packable(false);
  InstallRichServices(nullptr);
  EXPECT_FALSE(w->hasPacked());
}

// The parent rect is looked up once and kept while the parent object's components
// stay as they were: each change below must still be seen, in the alpha a fill
// bakes in too.
TEST_F(WidgetTest, TheParentRectFollowsEveryChangeAboveIt) {
  struct Scene {
    Panel* panel;
    QuadWidget* upper;  // on the middle object, between the panel and the widget
    engine::GameObject* middle;
    QuadWidget* widget;
  };
  struct Case {
    const char* name;
    std::function<RectBase*(Scene&)> change;  // answers the rect expected above the widget
  };
  const Case cases[] = {
      {"unchanged", [](Scene& s) -> RectBase* { return s.upper; }},
      {"parent rect destroyed now",
       [](Scene& s) -> RectBase* {
         engine::DestroyImmediate(Ref<engine::Component>(s.upper));
         return s.panel;
       }},
      {"parent rect destroyed at the frame's end",
       [&](Scene& s) -> RectBase* {
         // Destroy waits for the end of the frame, so a frame has to run before the panel becomes
         // the parent rect.
         engine::Destroy(Ref<engine::Component>(s.upper));
         Frame();
         return s.panel;
       }},
      {"a second rect joins the parent object", [](Scene& s) -> RectBase* {
         s.middle->AddComponent<QuadWidget>();
         return s.upper;
       }},
      {"replaced on the parent object",
       [](Scene& s) -> RectBase* {
         engine::DestroyImmediate(Ref<engine::Component>(s.upper));
         return s.middle->AddComponent<QuadWidget>().Get();
       }},
      {"moved below the panel", [](Scene& s) -> RectBase* {
         // ParentHasChanged is not called here, so parentRect has to notice the move by itself.
         s.widget->transform()->SetParent(s.panel->transform(), false);
         return s.panel;
       }},
      {"moved below another rect", [&](Scene& s) -> RectBase* {
         QuadWidget* other = MakeWidget(s.panel->transform(), {0, 0}, 8, 8);
         s.widget->transform()->SetParent(other->transform(), false);
         return other;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.panel = MakePanel();
    s.upper = MakeWidget(s.panel->transform(), {0, 0}, 10, 10);
    s.middle = s.upper->gameObject();
    s.widget = MakeWidget(s.upper->transform(), {0, 0}, 4, 4);
    // Half alpha marks upper: 0.5 * 255 rounds to 128 in the widget's colours, while a parent rect
    // with full alpha gives 255.
    s.upper->set_alpha(0.5f);
    // Asks once before the change, so that a lookup kept from here would show up as a stale
    // answer.
    ASSERT_EQ(s.widget->parentRect(), s.upper);
    Frame();
    ASSERT_EQ(s.widget->geometry().colors()[0].a, 128);
    RectBase* expected = c.change(s);
    EXPECT_EQ(s.widget->parentRect(), expected);
    // Colours are baked when geometry is filled, so the widget is marked to be filled again.
    s.widget->MarkAsChanged();
    Frame();
    EXPECT_EQ(s.widget->geometry().colors()[0].a, expected == s.upper ? 128 : 255);
    engine::DestroyImmediate(Ref<engine::GameObject>(s.panel->gameObject()));
  }
}

}  // namespace
}  // namespace toolkit
