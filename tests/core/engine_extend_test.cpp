/*
 * Tries the EngineExtend helpers on small object trees and on plain vectors: searching up and down
 * a hierarchy, adding and destroying children, setting layers and coordinates, mapping the pointer
 * and screen into local space, and rotating. The trees live under the fixture's player, and its
 * Step ends a frame, which is when pending destructions are carried out. The math tests need no
 * player. Results are compared exactly where a value should pass through untouched, and within a
 * tolerance where rounding can creep in.
 */
#include "core/engine_extend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/input.h"
#include "platform/engine/player.h"
#include "platform/engine/screen.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

// SubMark derives from this, so a search for Mark has to return both kinds while one for SubMark
// skips plain marks.
class Mark : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Mark, engine::ScriptBehaviour)
};
ENGINE_DEFINE_TYPE(Mark, "Test.Extend.Mark", "Test.CoreModule")

class SubMark : public Mark {
  ENGINE_SCRIPT(SubMark, Mark)
};
ENGINE_DEFINE_TYPE(SubMark, "Test.Extend.SubMark", "Test.CoreModule")

void ExpectNear(Vector3 got, Vector3 want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.y, want.y, tolerance) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.z, want.z, tolerance) << got.ToString() << " vs " << want.ToString();
}

class EngineExtendTest : public ::testing::Test {
 protected:
  Ref<GameObject> Child(const char* name, GameObject* parent) {
    Ref<GameObject> go = GameObject::Create(name);
    // With false the child keeps its local placement and moves along with the parent's, instead of
    // staying where it was in the world.
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  engine::Player player;
};

// root
//   a  (Mark, disabled)
//     b  (SubMark, inactive)
//   c  (Mark)
TEST_F(EngineExtendTest, SearchesAreDepthFirstAndIncludeInactive) {
  Ref<GameObject> root = GameObject::Create("root");
  Ref<GameObject> a = Child("a", root.Get());
  Ref<GameObject> b = Child("b", a.Get());
  Ref<GameObject> c = Child("c", root.Get());
  Ref<Mark> ma = a->AddComponent<Mark>();
  Ref<SubMark> mb = b->AddComponent<SubMark>();
  Ref<Mark> mc = c->AddComponent<Mark>();
  // Two separate ways of being off: the component here and the whole object on the next line. The
  // searches must ignore both.
  ma->set_enabled(false);
  b->SetActive(false);

  // A search that matches on b and on c returns b's: a's whole subtree comes first.
  EXPECT_EQ(EngineExtend::SearchComponent<SubMark>(root->transform()), mb);
  // c has no children, so this match shows that SearchComponent looks at the starting transform
  // too.
  EXPECT_EQ(EngineExtend::SearchComponent<Mark>(c->transform()), mc);
  std::vector<Ref<Mark>> all;
  EngineExtend::SearchComponents(root->transform(), all);
  // A parent comes before its children, and siblings follow in the order they were added.
  EXPECT_EQ(all, (std::vector<Ref<Mark>>{ma, mb, mc}));

  // Without self the receiver's own components never count.
  EXPECT_EQ(EngineExtend::GetComponentInAllChild<Mark>(a.Get(), false), mb);
  EXPECT_EQ(EngineExtend::GetComponentInAllChild<Mark>(a.Get(), true), ma);
  // The helper also accepts a component as receiver. c has nothing below it, so the result is an
  // empty Ref.
  EXPECT_EQ(EngineExtend::GetComponentInAllChild<Mark>(mc.Get(), false), Ref<Mark>());
  EXPECT_EQ(EngineExtend::GetComponentsInAllChild<Mark>(root.Get(), false), (std::vector<Ref<Mark>>{ma, mb, mc}));
  EXPECT_EQ(EngineExtend::GetComponentsInAllChild<Mark>(a.Get(), false), (std::vector<Ref<Mark>>{mb}));
  EXPECT_TRUE(EngineExtend::GetComponentsInAllChild<Mark>(c.Get(), false).empty());

  // Upwards: never the object itself.
  EXPECT_EQ(EngineExtend::FindCmpInParent<Mark>(b->transform()), ma);
  EXPECT_EQ(EngineExtend::FindCmpInParent<Mark>(a->transform()), Ref<Mark>());
  a->set_tag("Panel");
  b->set_tag("Panel");
  // Both objects carry the tag: true begins at b itself, false begins at its parent and so finds
  // a.
  EXPECT_EQ(EngineExtend::FindInParentByTag(b->transform(), "Panel", true), b->transform());
  EXPECT_EQ(EngineExtend::FindInParentByTag(b->transform(), "Panel", false), a->transform());
  EXPECT_EQ(EngineExtend::FindInParentByTag(a->transform(), "Panel", false), nullptr);
}

TEST_F(EngineExtendTest, AbsentArgumentsDoNothing) {
  Ref<GameObject> gone = GameObject::Create("gone");
  Ref<Mark> mark = gone->AddComponent<Mark>();
  engine::DestroyImmediate(gone);
  // Raw still gives the pointer of a destroyed object, so the helpers get a transform that is not
  // null but whose object is gone.
  Transform* deadTrans = gone.Raw()->transform();
  // The cast gives both list entries one type; a bare nullptr next to a Transform* would not
  // compile here.
  for (Transform* t : {static_cast<Transform*>(nullptr), deadTrans}) {
    EXPECT_FALSE(EngineExtend::SearchComponent<Mark>(t));
    EXPECT_FALSE(EngineExtend::FindCmpInParent<Mark>(t));
    EXPECT_EQ(EngineExtend::FindInParentByTag(t, "Untagged", true), nullptr);
    EngineExtend::SetLocalX(t, 1);
    EngineExtend::DestroyAllChild(t, nullptr);
    EXPECT_EQ(EngineExtend::GetMousePosition(t, nullptr), Vector3::zero);
  }
  EXPECT_FALSE(EngineExtend::GetComponentInAllChild<Mark>(gone.Raw(), true));
  EXPECT_FALSE(EngineExtend::AddChild(gone.Raw(), "x", true));
  Ref<GameObject> live = GameObject::Create("live");
  EXPECT_FALSE(EngineExtend::AddChild(live.Get(), gone.Raw(), "x", true));
  // These calls have no result to compare; they pass by returning normally.
  EngineExtend::DestructIfOnly(mark.Raw());
  EngineExtend::Destruct(nullptr);
  EngineExtend::SetLayer(nullptr, 3);
}

TEST_F(EngineExtendTest, DestructIfOnlyCountsTheTransform) {
  struct Case {
    const char* name;
    bool extra;           // a further component besides the transform and the mark
    bool objectDestroyed;
  };
  // The transform counts as a component. With the mark alone there are two and the object goes;
  // with SubMark there are three and only the mark goes.
  const Case cases[] = {{"only the mark", false, true}, {"mark and another", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ref<GameObject> go = GameObject::Create("go");
    Ref<Mark> mark = go->AddComponent<Mark>();
    if (c.extra) go->AddComponent<SubMark>();
    EngineExtend::DestructIfOnly(mark.Get());
    EXPECT_TRUE(mark.Live());  // destruction waits for the end of the frame
    player.Step(0.02f);
    EXPECT_FALSE(mark.Live());
    EXPECT_EQ(go.Live(), !c.objectDestroyed);
  }
}

TEST_F(EngineExtendTest, DestroyAllChildEmptiesAtOnceAndDestroysAtFrameEnd) {
  Ref<GameObject> parent = GameObject::Create("parent");
  Ref<GameObject> dump = GameObject::Create("dump");
  // Puts first at 5 + 1 = 6 in the world. The dump stands elsewhere, so keeping that place
  // requires a new local position.
  parent->transform()->set_position({5, 0, 0});
  Ref<GameObject> first = Child("first", parent.Get());
  Ref<GameObject> second = Child("second", parent.Get());
  first->transform()->set_localPosition({1, 0, 0});
  EngineExtend::DestroyChilds(parent.Get(), dump->transform());
  // The children are moved away immediately, so the parent is empty before any frame ends although
  // they are still live.
  EXPECT_EQ(parent->transform()->childCount(), 0);
  ASSERT_TRUE(first.Live());
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->transform()->parent(), dump->transform());
  ExpectNear(first->transform()->position(), {6, 0, 0});  // world placement kept
  // Walked from the last child: it went under the dump first.
  EXPECT_EQ(dump->transform()->GetChild(0), second->transform());

  // Without a dump there is nowhere to collect the children, so this one ends up at the root until
  // the frame is over.
  Ref<GameObject> loose = Child("loose", parent.Get());
  EngineExtend::DestroyAllChild(parent->transform(), nullptr);
  EXPECT_EQ(loose->transform()->parent(), nullptr);
  player.Step(0.02f);
  EXPECT_FALSE(first.Live());
  EXPECT_FALSE(second.Live());
  EXPECT_FALSE(loose.Live());
  EXPECT_TRUE(dump.Live());
}

TEST_F(EngineExtendTest, AddChild) {
  Ref<GameObject> parent = GameObject::Create("parent");
  parent->set_layer(5);
  parent->transform()->set_position({10, 0, 0});

  Ref<GameObject> empty = EngineExtend::AddChild(parent.Get(), "", false);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name(), GameObject::kDefaultName);
  EXPECT_EQ(empty->layer(), 5);
  EXPECT_EQ(empty->transform()->parent(), parent->transform());
  // Zero relative to a parent at x = 10: had the new object kept its world place at the origin,
  // this would be -10.
  EXPECT_EQ(empty->transform()->localPosition(), Vector3::zero);

  Ref<GameObject> prefab = GameObject::CreateTemplate("Icon");
  // Differs from the parent's 5, since a copy of a template keeps its own layer while an empty
  // child takes the parent's.
  prefab->set_layer(2);
  prefab->transform()->set_localPosition({1, 2, 3});
  prefab->transform()->set_localScale({2, 2, 2});
  prefab->AddComponent<Mark>();
  struct Case {
    std::string name;
    bool initTrans;
    std::string wantName;
    Vector3 wantPos, wantScale;
  };
  // An empty name falls back to the template's. The flag decides the placement: false keeps
  // position and scale as stored, true resets them to zero and one.
  const Case cases[] = {
      {"", false, "Icon", {1, 2, 3}, {2, 2, 2}},
      {"slot", true, "slot", {0, 0, 0}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantName);
    Ref<GameObject> child = EngineExtend::AddChild(parent.Get(), prefab.Get(), c.name, c.initTrans);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->name(), c.wantName);
    EXPECT_EQ(child->layer(), 2);
    EXPECT_EQ(child->transform()->parent(), parent->transform());
    EXPECT_EQ(child->transform()->localPosition(), c.wantPos);
    EXPECT_EQ(child->transform()->localScale(), c.wantScale);
    EXPECT_TRUE(child->GetComponent<Mark>());
  }
}

TEST_F(EngineExtendTest, LayersAndLocalCoordinates) {
  Ref<GameObject> root = GameObject::Create("root");
  Ref<GameObject> a = Child("a", root.Get());
  Ref<GameObject> b = Child("b", a.Get());
  EngineExtend::SetLayer(root.Get(), 8);
  EXPECT_EQ(root->layer(), 8);
  // b is two levels down, so the layer has to reach the whole subtree and not just direct
  // children.
  EXPECT_EQ(b->layer(), 8);

  Transform* t = a->transform();
  t->set_localPosition({1, 2, 3});
  EngineExtend::SetLocalX(t, 7);
  EngineExtend::SetLocalY(t, 8);
  // Each setter must change one coordinate and leave the others: y still holds 2 after the first
  // call, and z holds 3 throughout.
  EXPECT_EQ(t->localPosition(), (Vector3{7, 8, 3}));
  EngineExtend::SetLocalZ(t, 9);
  EXPECT_EQ(t->localPosition(), (Vector3{7, 8, 9}));
}

TEST_F(EngineExtendTest, PointerAndScreenInLocalSpace) {
  engine::Screen::SetSize(1280, 720);
  Ref<GameObject> target = GameObject::Create("target");
  EXPECT_EQ(EngineExtend::GetScreenRect(target->transform(), nullptr), engine::Rect());  // no camera at all

  Ref<GameObject> camGo = GameObject::Create("cam");
  // The tag lets the helpers find this camera when they are passed none, as the null arguments
  // below do.
  camGo->set_tag("MainCamera");
  camGo->transform()->set_position({0, 0, -10});
  Ref<engine::Camera> cam = camGo->AddComponent<engine::Camera>();
  cam->set_orthographic(true);
  cam->set_orthographicSize(5);
  target->transform()->set_position({1, 2, 0});

  // The orthographic size is half the visible height, so 5 gives a height of 10, and the 1280 by
  // 720 screen widens the half to about 8.89.
  const float halfWidth = 5.0f * 1280.0f / 720.0f;
  engine::Rect r = EngineExtend::GetScreenRect(target->transform(), nullptr);
  // The target stands at (1, 2), so in its space the left edge is about -8.89 - 1 = -9.89 and the
  // bottom is -5 - 2 = -7.
  EXPECT_NEAR(r.x, -halfWidth - 1, 1e-4f);
  EXPECT_NEAR(r.y, -5 - 2, 1e-4f);
  EXPECT_NEAR(r.width, 2 * halfWidth, 1e-4f);
  EXPECT_NEAR(r.height, 10, 1e-4f);

  // The middle of the screen lies on the camera's axis. The point is taken at the camera's own
  // depth, so (0, 0, -10) less (1, 2, 0) gives (-1, -2, -10).
  engine::Input::MovePointer({640, 360});
  player.Step(0.02f);
  ExpectNear(EngineExtend::GetMousePosition(target->transform(), cam.Get()), {-1, -2, -10});
  ExpectNear(EngineExtend::GetMousePosition(target->transform(), nullptr), {-1, -2, -10});
}

TEST(EngineExtendMath, HasVolume) {
  struct Case {
    Vector3 size;
    bool volume;
  };
  // One size that is zero or negative is enough to have no volume; the centre plays no part.
  const Case cases[] = {{{1, 1, 1}, true}, {{1, 0, 1}, false}, {{1, 1, -1}, false}, {{0, 0, 0}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(EngineExtend::HasVolume(engine::Bounds({3, 3, 3}, c.size)), c.volume) << c.size.ToString();
  }
}

TEST(EngineExtendMath, Rotations) {
  const float halfPi = std::numbers::pi_v<float> / 2;
  // Only components below 1e-10 become 0: cos of the float nearest pi/2 stays.
  Vector3 z = EngineExtend::RotateZ({1, 0, 0}, halfPi);
  // The cosine is about -4.4e-8, well above the limit in size, so it must come through exactly.
  EXPECT_EQ(z.x, std::cos(halfPi));
  EXPECT_NE(z.x, 0.0f);
  EXPECT_EQ(z.y, 1.0f);
  EXPECT_EQ(z.z, 0.0f);
  // The angle is 0, so the rotation itself changes nothing and only the rounding can turn 1e-11
  // into 0.
  EXPECT_EQ(EngineExtend::RotateX({0, 1e-11f, 1}, 0), (Vector3{0, 0, 1}));
  ExpectNear(EngineExtend::RotateX({0, 1, 0}, halfPi), {0, 0, 1});
  // Fixes the direction of this helper: a quarter turn takes +x to +z.
  ExpectNear(EngineExtend::RotateY({1, 0, 0}, halfPi), {0, 0, 1});

  // About (1, 0, 0) RotateAxis turns the other way from RotateX.
  const Vector3 samples[] = {{0, 1, 0}, {0.3f, -2, 5}, {1, 1, 1}};
  for (Vector3 v : samples) {
    for (float a : {0.5f, 2.0f, -1.25f}) {
      ExpectNear(EngineExtend::RotateAxis(v, {1, 0, 0}, a), EngineExtend::RotateX(v, -a));
      // An axis of length 3 must give the same result as a unit axis, so its length may not scale
      // the vector.
      ExpectNear(EngineExtend::RotateAxis(v, {0, 0, 3}, a), EngineExtend::RotateZ(v, -a));
    }
  }
  // Unchanged, not even rounded, for zero vectors and parallel ones.
  const Vector3 tiny{1e-11f, 0, 0};
  // Rounding would have turned 1e-11 into 0, so exact equality shows that a vector parallel to the
  // axis is returned before that step.
  EXPECT_EQ(EngineExtend::RotateAxis(tiny, {2, 0, 0}, 1), tiny);
  EXPECT_EQ(EngineExtend::RotateAxis({0, 0, 0}, {1, 0, 0}, 1), Vector3::zero);
  // A zero axis has no direction to turn about, and normalising it would divide by zero, so the
  // input comes back as it is.
  EXPECT_EQ(EngineExtend::RotateAxis({1, 2, 3}, {0, 0, 0}, 1), (Vector3{1, 2, 3}));
}

}  // namespace
}  // namespace orlith
