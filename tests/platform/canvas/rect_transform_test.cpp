/*
 * Checks how a rect transform turns anchors, pivot, size delta and anchored position into a
 * rectangle and a local position, with expected numbers worked out by hand. Most tests put
 * children under a 200 x 100 parent centred on its pivot, so its rectangle runs from (-100, -50)
 * to (100, 50). From there they change the child, the parent or one further up and read the child
 * again, since derived values have to follow changes made above. Later tests turn screen points
 * into local ones with and without a camera, and write stored fields behind the setters' backs.
 */
#include "platform/canvas/rect_transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/canvas/canvas_types.h"
#include "platform/engine/field_path.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/screen.h"
#include "platform/engine/template.h"

namespace canvas {
namespace {

using engine::GameObject;
using engine::Rect;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

// Supplies small builders for rect transforms. They return raw pointers after their own Ref has
// gone, so the objects are kept alive by the scene and not by the test.
class RectTransformTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureCanvasTypes(); }

  // A scene object whose transform is a RectTransform, under `parent` when given.
  RectTransform* Make(const std::string& name, engine::Transform* parent = nullptr) {
    Ref<GameObject> go = GameObject::Create(name);
    auto* rt = go->AddComponent<RectTransform>().Get();
    // Passing false keeps the local values as they are, so a child starts at the same defaults
    // under any parent.
    if (parent) rt->SetParent(parent, false);
    return rt;
  }

  // The size delta is left at its default of 100 x 100, so callers that care about the size set it
  // afterwards.
  RectTransform* Anchored(const std::string& name, engine::Transform* parent, Vector2 anchorMin, Vector2 anchorMax,
                          Vector2 pivot) {
    RectTransform* rt = Make(name, parent);
    rt->set_anchorMin(anchorMin);
    rt->set_anchorMax(anchorMax);
    rt->set_pivot(pivot);
    return rt;
  }

  // A 200 x 100 parent with its pivot at the centre.
  RectTransform* Parent() {
    // Has no parent itself, so the size delta set next is its whole size.
    RectTransform* p = Make("parent");
    p->set_sizeDelta({200, 100});
    return p;
  }

  // No test calls it; it only has to exist. As a member it is built before SetUp and goes after
  // TearDown.
  engine::Player player;
};

// Compares field by field, so a failure names the side that is off, and allows for float rounding.
void ExpectRect(const Rect& got, const Rect& want) {
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
  EXPECT_FLOAT_EQ(got.width, want.width);
  EXPECT_FLOAT_EQ(got.height, want.height);
}

void ExpectVec(Vector2 got, Vector2 want) {
  EXPECT_FLOAT_EQ(got.x, want.x);
  EXPECT_FLOAT_EQ(got.y, want.y);
}

TEST_F(RectTransformTest, ReplacesThePlainTransformWithDefaults) {
  Ref<GameObject> root = GameObject::Create("root");
  Ref<GameObject> go = GameObject::Create("ui");
  go->transform()->SetParent(root->transform(), false);
  // Parent and position are set before the component is added, so the new transform has to take
  // both over from the one it replaces.
  go->transform()->set_localPosition({1, 2, 3});
  Ref<RectTransform> rt = go->AddComponent<RectTransform>();
  ASSERT_TRUE(rt.Live());
  EXPECT_EQ(go->transform(), rt.Get());
  EXPECT_EQ(rt->parent(), root->transform());
  EXPECT_EQ(rt->localPosition(), Vector3(1, 2, 3));
  ExpectVec(rt->anchorMin(), {0.5f, 0.5f});
  ExpectVec(rt->anchorMax(), {0.5f, 0.5f});
  ExpectVec(rt->pivot(), {0.5f, 0.5f});
  ExpectVec(rt->sizeDelta(), {100, 100});
  // Compared by address: the lookup must give the one type object, not an equal one.
  EXPECT_EQ(engine::TypeRegistry::FindByName("RectTransform"), &RectTransform::StaticType());
}

// The size is the anchors' span of the parent plus the size delta, and the corner is minus pivot
// times size. For "stretched across only" the width is 1 * 200 + 10 = 210 and the height 0 * 100 +
// 30 = 30; the pivot (0, 1) then puts the corner at (0, -30).
TEST_F(RectTransformTest, RectComesFromTheParentsRect) {
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta;
    Rect want;
  };
  const Case cases[] = {
      {"pinned, centred pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {40, 20}, {-20, -10, 40, 20}},
      {"pinned, corner pivot", {0, 0}, {0, 0}, {0, 0}, {40, 20}, {0, 0, 40, 20}},
      {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -50, 200, 100}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -10}, {-90, -45, 180, 90}},
      {"stretched across only", {0, 0.5f}, {1, 0.5f}, {0, 1}, {10, 30}, {0, -30, 210, 30}},
  };
  RectTransform* parent = Parent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* rt = Anchored(c.what, parent, c.anchorMin, c.anchorMax, c.pivot);
    rt->set_sizeDelta(c.sizeDelta);
    ExpectRect(rt->rect(), c.want);
  }
}

TEST_F(RectTransformTest, WithoutARectParentTheSizeIsTheSizeDelta) {
  Ref<GameObject> plain = GameObject::Create("plain");
  // Covers having no parent and having one that is a plain transform. The cast is needed because a
  // braced list in a loop must have elements of one type.
  for (engine::Transform* parent : {static_cast<engine::Transform*>(nullptr), plain->transform()}) {
    RectTransform* rt = Make("free", parent);
    rt->set_anchorMin({0, 0});
    // The anchors are stretched on purpose: with no parent rectangle to span they must add nothing
    // to the 30 x 10.
    rt->set_anchorMax({1, 1});
    rt->set_sizeDelta({30, 10});
    ExpectRect(rt->rect(), {-15, -5, 30, 10});
    rt->set_localPosition({7, 8, 9});
    // With no anchor reference either, the anchored position is simply the local x and y.
    ExpectVec(rt->anchoredPosition(), {7, 8});
  }
}

// The reference point lies between the two anchors at the fraction given by the pivot. In the
// stretched case that is -100 + 0.25 * 200 = -50 across and -50 + 0.75 * 100 = 25 up. The anchored
// position is added to it, so the bottom-left case gives -100 + 10 = -90 and -50 + 5 = -45.
TEST_F(RectTransformTest, AnchoredPositionIsThePivotFromTheAnchorReference) {
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot;
    Vector2 anchored;
    Vector3 local;  // in the 200 x 100 parent centred on its pivot
  };
  const Case cases[] = {
      {"centre anchor", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 5}, {10, 5, 0}},
      {"bottom-left anchor", {0, 0}, {0, 0}, {0.5f, 0.5f}, {10, 5}, {-90, -45, 0}},
      {"top-right anchor", {1, 1}, {1, 1}, {0, 0}, {-4, -2}, {96, 48, 0}},
      {"stretched, pivot divides the span", {0, 0}, {1, 1}, {0.25f, 0.75f}, {0, 0}, {-50, 25, 0}},
  };
  RectTransform* parent = Parent();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* rt = Anchored(c.what, parent, c.anchorMin, c.anchorMax, c.pivot);
    rt->set_anchoredPosition(c.anchored);
    EXPECT_EQ(rt->localPosition(), c.local);
    // Reading back must undo the sum, so the value set comes out again.
    ExpectVec(rt->anchoredPosition(), c.anchored);
  }
}

TEST_F(RectTransformTest, SettingTheAnchoredPositionKeepsDepth) {
  RectTransform* rt = Make("ui", Parent());
  // The depth has to be there first, so that the setter, which only knows x and y, has something
  // to lose.
  rt->set_localPosition({0, 0, -3});
  rt->set_anchoredPosition({5, 6});
  EXPECT_EQ(rt->localPosition(), Vector3(5, 6, -3));
}

TEST_F(RectTransformTest, ChildrenFollowTheirAnchorsWhenTheParentChanges) {
  RectTransform* parent = Parent();
  RectTransform* corner = Make("corner", parent);  // pinned to the top-right corner
  corner->set_anchorMin({1, 1});
  corner->set_anchorMax({1, 1});
  corner->set_anchoredPosition({-10, -10});
  RectTransform* fill = Make("fill", parent);  // fills the parent, with a pinned child
  fill->set_anchorMin({0, 0});
  fill->set_anchorMax({1, 1});
  fill->set_sizeDelta({0, 0});
  RectTransform* badge = Make("badge", fill);
  badge->set_anchorMin({0, 0});
  badge->set_anchorMax({0, 0});
  badge->set_anchoredPosition({3, 4});

  // The parent now reaches (200, 150), so the corner child sits at 200 - 10 = 190 and 150 - 10 =
  // 140. The badge hangs two levels down, on the corner of fill at (-200, -150), so the change has
  // to pass through fill to reach it.
  parent->set_sizeDelta({400, 300});
  EXPECT_EQ(corner->localPosition(), Vector3(190, 140, 0));
  ExpectVec(corner->anchoredPosition(), {-10, -10});
  ExpectRect(fill->rect(), {-200, -150, 400, 300});
  EXPECT_EQ(badge->localPosition(), Vector3(-197, -146, 0));

  parent->set_pivot({0, 0});  // the parent's rectangle moves, its anchored position stays
  ExpectVec(parent->anchoredPosition(), {0, 0});
  // With the pivot in its corner the parent runs from 0 to 400 and 0 to 300, so the top-right
  // corner less 10 is (390, 290), and the middle, where fill has its pivot, is (200, 150).
  EXPECT_EQ(corner->localPosition(), Vector3(390, 290, 0));
  EXPECT_EQ(fill->localPosition(), Vector3(200, 150, 0));
  EXPECT_EQ(badge->localPosition(), Vector3(-197, -146, 0));  // fill's own rectangle is unchanged
}

TEST_F(RectTransformTest, ChangingAnchorsKeepsTheAnchoredPosition) {
  RectTransform* rt = Make("ui", Parent());
  rt->set_anchoredPosition({10, 20});
  // The anchors move from the centre to the bottom-left corner, so it is the local position that
  // gives way: -100 + 10 = -90 and -50 + 20 = -30.
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0, 0});
  ExpectVec(rt->anchoredPosition(), {10, 20});
  EXPECT_EQ(rt->localPosition(), Vector3(-90, -30, 0));
}

TEST_F(RectTransformTest, CopiesKeepTheLayout) {
  RectTransform* parent = Parent();
  RectTransform* rt = Make("ui", parent);
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({1, 0});
  rt->set_pivot({0.5f, 0});
  rt->set_sizeDelta({-20, 30});
  rt->set_anchoredPosition({0, 8});

  // Copies the parent with its subtree, so the child's copy has a parent rectangle of its own to
  // be measured against.
  Ref<GameObject> copy = engine::Instantiate(parent->gameObject());
  ASSERT_TRUE(copy.Live());
  // The copy's transform must again be a RectTransform; a failed cast gives null, and the
  // assertion stops the test before it is used.
  auto* copyParent = engine::Cast<RectTransform>(copy->transform());
  ASSERT_NE(copyParent, nullptr);
  ASSERT_EQ(copyParent->childCount(), 1);
  auto* c = engine::Cast<RectTransform>(copyParent->GetChild(0));
  ASSERT_NE(c, nullptr);
  ExpectVec(c->anchorMin(), {0, 0});
  ExpectVec(c->anchorMax(), {1, 0});
  ExpectVec(c->pivot(), {0.5f, 0});
  ExpectVec(c->sizeDelta(), {-20, 30});
  ExpectVec(c->anchoredPosition(), {0, 8});
  // Both come to 200 - 20 = 180 wide and 30 high, which needs the copied parent's size as well as
  // the child's own values.
  ExpectRect(c->rect(), rt->rect());
}

TEST_F(RectTransformTest, ReflectionSetsThroughTheProperties) {
  RectTransform* parent = Parent();
  RectTransform* child = Make("child", parent);
  child->set_anchorMin({1, 1});
  child->set_anchorMax({1, 1});
  child->set_anchoredPosition({-5, -5});
  const engine::PropertyInfo* size = engine::FindProperty(RectTransform::StaticType(), "sizeDelta");
  ASSERT_NE(size, nullptr);
  // Writing by reflection has to do what the setter does, children included.
  EXPECT_FALSE(size->Set(*parent, engine::Value(Vector2(100, 50))).Failed());
  ExpectVec(parent->sizeDelta(), {100, 50});
  // The parent's corner moved from (100, 50) to (50, 25). A child left at its old local (95, 45)
  // would now read (45, 20) instead.
  ExpectVec(child->anchoredPosition(), {-5, -5});
  const engine::PropertyInfo* rect = engine::FindProperty(RectTransform::StaticType(), "rect");
  ASSERT_NE(rect, nullptr);
  // The rectangle is derived from the other values, so it can be read but not set.
  EXPECT_FALSE(rect->CanWrite());
  EXPECT_EQ(*rect->Get(*parent).value.To<Rect>(), Rect(-50, -25, 100, 50));
}

// Uses an absolute tolerance, because values that went through scaling and projection may miss
// zero by a little, where a relative comparison is too strict.
void ExpectVec3(Vector3 got, Vector3 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(RectTransformTest, CornersRunFromBottomLeftClockwiseLocallyAndInTheWorld) {
  RectTransform* parent = Parent();
  parent->set_localPosition({10, 20, 5});
  parent->set_localScale({2, 2, 1});
  RectTransform* child = Anchored("child", parent, {0, 0}, {1, 1}, {0.5f, 0.5f});
  child->set_sizeDelta({-20, -10});  // 180 x 90 inside the 200 x 100 parent
  // Bottom-left, top-left, top-right, bottom-right: half of 180 x 90 each way from the centred
  // pivot.
  const Vector3 local[] = {{-90, -45, 0}, {-90, 45, 0}, {90, 45, 0}, {90, -45, 0}};
  auto gotLocal = child->GetLocalCorners();
  auto gotWorld = child->GetWorldCorners();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectVec3(gotLocal[i], local[i]);
    // The child sits on the parent's pivot, so scale and position act on the corners alone: the
    // first is at 10 + 2 * -90 = -170 and 20 + 2 * -45 = -70. Depth is only shifted.
    ExpectVec3(gotWorld[i], Vector3(10 + 2 * local[i].x, 20 + 2 * local[i].y, 5));
  }
}

// An offset is the distance from an anchor to the matching corner. Setting offsetMin to (30, 0)
// moves that corner to -100 + 30 = -70 and -50 + 0 = -50 while (90, 40) stays, so size delta and
// position both have to change.
TEST_F(RectTransformTest, OffsetsMoveOneEdgeAndKeepTheOther) {
  struct Case {
    const char* name;
    bool setMin;
    Vector2 value;
    Rect parentSpace;  // the child's rectangle in the parent's space afterwards
  };
  // The child starts stretched over the parent with a 10-pixel margin: offsetMin
  // (10, 10), offsetMax (-10, -10), so (-90, -40)..(90, 40) in the parent.
  const Case cases[] = {
      {"min", true, {30, 0}, Rect::MinMaxRect(-70, -50, 90, 40)},
      {"max", false, {0, 5}, Rect::MinMaxRect(-90, -40, 100, 55)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform* parent = Parent();
    // An off-centre pivot divides a change in size unequally, so a position that is not adjusted
    // to it would show.
    RectTransform* child = Anchored("child", parent, {0, 0}, {1, 1}, {0.25f, 0.75f});
    child->set_offsetMin({10, 10});
    child->set_offsetMax({-10, -10});
    // The size delta is offsetMax less offsetMin: -10 - 10 = -20.
    ExpectVec(child->sizeDelta(), {-20, -20});
    ExpectVec(child->offsetMin(), {10, 10});
    ExpectVec(child->offsetMax(), {-10, -10});
    if (c.setMin) {
      child->set_offsetMin(c.value);
      ExpectVec(child->offsetMin(), c.value);
      ExpectVec(child->offsetMax(), {-10, -10});
    } else {
      child->set_offsetMax(c.value);
      ExpectVec(child->offsetMax(), c.value);
      ExpectVec(child->offsetMin(), {10, 10});
    }
    // The parent stands at the origin unscaled, so world corners are also corners in its space.
    // Entries 0 and 2 are opposite ones, enough to fix the rectangle.
    auto corners = child->GetWorldCorners();
    ExpectVec3(corners[0], Vector3(c.parentSpace.xMin(), c.parentSpace.yMin(), 0));
    ExpectVec3(corners[2], Vector3(c.parentSpace.xMax(), c.parentSpace.yMax(), 0));
  }
}

// Adds a screen of 200 x 100 and a camera builder to the fixture. The screen size is shared state,
// so TearDown puts it back for the tests that follow.
class ScreenPointTest : public RectTransformTest {
 protected:
  void SetUp() override {
    RectTransformTest::SetUp();
    engine::Screen::SetSize(200, 100);
  }
  void TearDown() override { engine::Screen::Reset(); }

  engine::Camera* MakeCamera(Vector3 at, bool orthographic) {
    Ref<GameObject> go = GameObject::Create("camera");
    go->transform()->set_position(at);
    auto* cam = go->AddComponent<engine::Camera>().Get();
    cam->set_orthographic(orthographic);
    // Half the height of the view; it has no effect on a perspective camera.
    cam->set_orthographicSize(50);  // one world unit per pixel on a 100-pixel-high screen
    return cam;
  }
};

TEST_F(ScreenPointTest, OverlayPointsAreWorldPoints) {
  RectTransform* rt = Make("ui");
  rt->set_position({100, 50, 0});
  rt->set_sizeDelta({40, 20});
  Vector2 local;
  // Without a camera screen pixels are world units, so the result is the distance from the pivot:
  // (110, 45) less (100, 50).
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {110, 45}, nullptr, local));
  ExpectVec(local, {10, -5});
  struct Case {
    Vector2 screen;
    bool inside;
  };
  // The rectangle covers 80..120 by 40..60 and its edges count as inside at both ends; one pixel
  // further on is outside.
  const Case cases[] = {{{100, 50}, true}, {{120, 60}, true}, {{80, 40}, true}, {{121, 50}, false}, {{100, 39}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
    EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(*rt, c.screen, nullptr), c.inside);
  }
}

TEST_F(ScreenPointTest, CameraRaysMeetTheRectanglesPlaneOrMiss) {
  // A rect in front of a camera at z = -100 looking along +z, so the screen
  // centre sees the world origin and the screen's corner lies outside the rect.
  RectTransform* rt = Make("ui");
  rt->set_sizeDelta({40, 20});
  for (bool orthographic : {true, false}) {
    SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
    engine::Camera* cam = MakeCamera({0, 0, -100}, orthographic);
    // Starts at a value the call cannot return here, so a zero below proves that it was written.
    Vector2 local(99, 99);
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {100, 50}, cam, local));
    ExpectVec(local, {0, 0});
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {100, 50}, cam));
    // Under the orthographic camera this is the world point (99, 49), far past the half size of 20
    // x 10.
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {199, 99}, cam));
    // Each pass makes its own camera and removes it again.
    cam->gameObject()->DestroyImmediate();
  }
  // Behind the camera, and edge-on to it: the ray misses, the point is untouched.
  engine::Camera* cam = MakeCamera({0, 0, -10}, false);
  // The camera is at z = -10 looking along +z, so the plane at -20 is behind it.
  rt->set_position({0, 0, -20});
  Vector2 local(7, 7);
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {100, 50}, cam, local));
  // Brought back in front first, so that only the turn can be the cause of the next miss.
  rt->set_position({0, 0, 0});
  // A quarter turn about y lays the plane along the line of sight, so the central ray runs
  // parallel to it.
  rt->set_rotation(engine::Quaternion::Euler(0, 90, 0));
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {100, 50}, cam, local));
  // Neither failed call may write to its output, so the starting value must still be there after
  // both.
  ExpectVec(local, {7, 7});
}

// The rect is part of the transform: a new size, pivot or anchor reaches those who
// compare change counts, down the subtree; setting what is there already does not.
TEST_F(RectTransformTest, RectChangesBumpTheChangeCountDownTheSubtree) {
  RectTransform* p = Parent();
  RectTransform* stretched = Anchored("stretched", p, {0, 0}, {1, 1}, {0.5f, 0.5f});
  struct Case {
    const char* name;
    void (*change)(RectTransform&);
    bool changes;
  };
  // The cases run in this order on the same transform and build on each other: "the same size"
  // changes nothing only because the case before it has just set 300 x 100.
  const Case cases[] = {
      {"size", [](RectTransform& t) { t.set_sizeDelta({300, 100}); }, true},
      {"the same size", [](RectTransform& t) { t.set_sizeDelta({300, 100}); }, false},
      {"pivot", [](RectTransform& t) { t.set_pivot({0, 0}); }, true},
      {"anchor min", [](RectTransform& t) { t.set_anchorMin({0.2f, 0.5f}); }, true},
      {"anchor max", [](RectTransform& t) { t.set_anchorMax({0.2f, 0.5f}); }, true},
      {"offsets", [](RectTransform& t) { t.set_offsetMax({50, 50}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts are compared as before and after, not by an exact step, since one change may raise
    // them more than once.
    const auto own = p->changeCount(), below = stretched->changeCount();
    c.change(*p);
    EXPECT_EQ(p->changeCount() > own, c.changes);
    // The parent stands alone, so its anchors do not affect its size, yet setting them must still
    // reach the child's count.
    EXPECT_EQ(stretched->changeCount() > below, c.changes);
  }
}

// A rectangle read once and then read again after a change must be the new one,
// whichever way the change comes: this transform's setters, a parent or one above
// it resized, a new parent, or reflection writing a stored field past the setters
// (set, through a field path, or filled in place, on this transform or one above).
TEST_F(RectTransformTest, ARectReadBeforeAChangeIsWorkedOutAgainAfterIt) {
  // Three levels, each stretched over the one above, so a change at the top can reach rt only by
  // way of middle.
  struct Chain {
    RectTransform* top;     // 200 x 100
    RectTransform* middle;  // stretched in top, 20 x 10 in: 180 x 90
    RectTransform* rt;      // stretched in middle, 10 x 10 in: 170 x 80
  };
  // Writes through the field's own Set. The assertion inside leaves just this lambda, not the
  // test.
  auto setField = [](RectTransform& t, const char* name, Vector2 v) {
    const engine::FieldInfo* f = engine::FindField(RectTransform::StaticType(), name, engine::kAllInstance);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->Set(t, engine::Value(v)).Failed());
  };
  // Reaches the field by a path, which resolves to a slot that is then set.
  auto setPath = [](RectTransform& t, const char* path, Vector2 v) {
    engine::PathResult at = engine::ResolvePath(t, path);
    ASSERT_TRUE(at.slot.has_value());
    EXPECT_FALSE(at.slot->Set(engine::Value(v)).Failed());
  };
  // As a scene file fills a field: in place, through its address.
  auto fillField = [](RectTransform& t, const char* name, Vector2 v) {
    // Writes straight to the field's address, so the transform gets no call from which it could
    // learn of the change.
    const engine::FieldInfo* f = engine::FindField(RectTransform::StaticType(), name, engine::kAllInstance);
    ASSERT_NE(f, nullptr);
    *static_cast<Vector2*>(f->AddressIn(engine::detail::SelfOf(t))) = v;
  };
  struct Case {
    const char* name;
    // A std::function, because some of the cases capture the writers above.
    std::function<void(Chain&)> change;
    Rect want;
  };
  // Each size comes from the top down. For "field path" middle becomes 0.5 * 200 - 20 = 80 wide,
  // so rt is 80 - 10 = 70 and starts at -35. With no parent the size is the size delta itself, -10
  // x -10, and half of that below the pivot is +5: a negative size is kept as it is.
  const Case cases[] = {
      {"size", [](Chain& c) { c.rt->set_sizeDelta({0, 0}); }, Rect(-90, -45, 180, 90)},
      {"anchor max", [](Chain& c) { c.rt->set_anchorMax({0.5f, 1}); }, Rect(-40, -40, 80, 80)},
      {"anchor min", [](Chain& c) { c.rt->set_anchorMin({0.5f, 0}); }, Rect(-40, -40, 80, 80)},
      {"pivot", [](Chain& c) { c.rt->set_pivot({0, 0}); }, Rect(0, 0, 170, 80)},
      {"offset", [](Chain& c) { c.rt->set_offsetMax({0, 0}); }, Rect(-87.5f, -42.5f, 175, 85)},
      {"parent's size", [](Chain& c) { c.middle->set_sizeDelta({0, 0}); }, Rect(-95, -45, 190, 90)},
      {"size two levels up", [](Chain& c) { c.top->set_sizeDelta({400, 100}); }, Rect(-185, -40, 370, 80)},
      {"new parent", [](Chain& c) { c.rt->SetParent(c.top, false); }, Rect(-95, -45, 190, 90)},
      {"no parent", [](Chain& c) { c.rt->SetParent(nullptr, false); }, Rect(5, 5, -10, -10)},
      {"parent moved under another",
       [](Chain& c) {
         c.middle->SetParent(nullptr, false);
         c.middle->set_sizeDelta({40, 20});
       },
       Rect(-15, -5, 30, 10)},
      {"stored field", [&](Chain& c) { setField(*c.rt, "m_SizeDelta", {0, 0}); }, Rect(-90, -45, 180, 90)},
      {"stored field two levels up", [&](Chain& c) { setField(*c.top, "m_SizeDelta", {400, 100}); },
       Rect(-185, -40, 370, 80)},
      {"field path", [&](Chain& c) { setPath(*c.middle, "m_AnchorMax", {0.5f, 1}); }, Rect(-35, -40, 70, 80)},
      {"field filled in place", [&](Chain& c) { fillField(*c.middle, "m_SizeDelta", {0, 0}); },
       Rect(-95, -45, 190, 90)},
      {"field filled in place up", [&](Chain& c) { fillField(*c.top, "m_SizeDelta", {100, 100}); },
       Rect(-35, -40, 70, 80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new chain for every case, since the changes move, resize or detach its parts.
    RectTransform* top = Make("top");
    top->set_sizeDelta({200, 100});
    // rt stays null until middle has its size and can be its parent.
    Chain chain{top, Anchored("middle", top, {0, 0}, {1, 1}, {0.5f, 0.5f}), nullptr};
    chain.middle->set_sizeDelta({-20, -10});
    chain.rt = Anchored("rt", chain.middle, {0, 0}, {1, 1}, {0.5f, 0.5f});
    chain.rt->set_sizeDelta({-10, -10});
    ExpectRect(chain.rt->rect(), Rect(-85, -40, 170, 80));
    // The second read may be answered from what the first worked out, and must give the same
    // rectangle.
    ExpectRect(chain.rt->rect(), Rect(-85, -40, 170, 80));
    c.change(chain);
    // Nothing is refreshed in between: the read itself has to find out that the earlier result no
    // longer holds.
    ExpectRect(chain.rt->rect(), c.want);
  }
}

}  // namespace
}  // namespace canvas
