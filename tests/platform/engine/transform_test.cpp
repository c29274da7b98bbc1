/*
 * Checks the transform hierarchy: how local and world values follow from each other, and how
 * changes are announced. Most tests hang objects under one parent that is moved, turned and
 * scaled, so an omitted or misordered step gives a visibly wrong number. The later tests compare
 * change counts before and after an action, both per transform and per subtree. Their cases run in
 * order on one hierarchy, and some depend on the state left by the one before.
 */
#include "platform/engine/transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "platform/engine/game_object.h"
#include "platform/engine/player.h"

namespace engine {
namespace {

// Compares axis by axis, since turns and scales leave rounding errors that exact equality would
// reject; a failure prints both vectors.
void ExpectNear(Vector3 got, Vector3 want, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.y, want.y, tolerance) << got.ToString() << " vs " << want.ToString();
  EXPECT_NEAR(got.z, want.z, tolerance) << got.ToString() << " vs " << want.ToString();
}

class TransformTest : public ::testing::Test {
 protected:
  // Must stay above parent: members are built in order of declaration, so the player exists before
  // the initialiser below creates a game object.
  Player player;
  // At (10, 0, 0), turned 90 degrees about y, scaled 2.
  Ref<GameObject> parent = [] {
    Ref<GameObject> p = GameObject::Create("parent");
    p->transform()->set_localPosition({10, 0, 0});
    p->transform()->set_localEulerAngles({0, 90, 0});
    p->transform()->set_localScale({2, 2, 2});
    return p;
  }();
};

TEST_F(TransformTest, SetParentKeepsWorldOrLocalValues) {
  struct Case {
    bool worldPositionStays;
    Vector3 local, world;
    Vector3 localEuler;
  };
  // A turn of 90 degrees about y maps (x, y, z) to (z, y, -x).
  const Case cases[] = {
      {true, {-1.5f, 1, -4.5f}, {1, 2, 3}, {0, 270, 0}},
      {false, {1, 2, 3}, {16, 4, -2}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worldPositionStays);
    Ref<GameObject> child = GameObject::Create("child");
    Transform* t = child->transform();
    t->set_position({1, 2, 3});
    // Keeping the world position: (1, 2, 3) less (10, 0, 0) is (-9, 2, 3), turned back it is (-3,
    // 2, -9), and halved (-1.5, 1, -4.5). Keeping local values: (1, 2, 3) doubled is (2, 4, 6),
    // turned it is (6, 4, -2), and moved by 10 it is (16, 4, -2).
    t->SetParent(parent->transform(), c.worldPositionStays);
    ExpectNear(t->localPosition(), c.local);
    ExpectNear(t->position(), c.world);
    ExpectNear(t->localEulerAngles(), c.localEuler);
    // To keep a world scale of 1 under a parent scaled by 2, the local scale must become 0.5;
    // otherwise the local 1 stays and the world scale doubles.
    ExpectNear(t->localScale(), c.worldPositionStays ? Vector3(0.5f, 0.5f, 0.5f) : Vector3(1, 1, 1));
    ExpectNear(t->lossyScale(), c.worldPositionStays ? Vector3(1, 1, 1) : Vector3(2, 2, 2));
    // Back to the root keeping the world values.
    Vector3 world = t->position();
    // SetParent keeps world values when the flag is left out, and at the root local and world
    // position are the same.
    t->SetParent(nullptr);
    ExpectNear(t->position(), world);
    ExpectNear(t->localPosition(), world);
  }
}

TEST_F(TransformTest, PointsDirectionsAndVectorsRoundTrip) {
  Ref<GameObject> child = GameObject::Create("child");
  Transform* t = child->transform();
  t->SetParent(parent->transform(), false);
  t->set_localPosition({0, 1, 0});
  t->set_localEulerAngles({30, 0, 45});
  // Uneven on purpose, so that mixing up the axes or applying scale and turn in the wrong order
  // breaks the round trip.
  t->set_localScale({1, 3, 0.5f});
  const Vector3 samples[] = {{0, 0, 0}, {1, 0, 0}, {-2, 5, 7}, {0.25f, -0.5f, 100}};
  for (Vector3 p : samples) {
    SCOPED_TRACE(p.ToString());
    ExpectNear(t->InverseTransformPoint(t->TransformPoint(p)), p, 1e-3f);
    // Directions are turned but neither scaled nor moved, as the comparison with rotation() below
    // shows, hence the tighter tolerance than for points and vectors.
    ExpectNear(t->InverseTransformDirection(t->TransformDirection(p)), p, 1e-4f);
    ExpectNear(t->InverseTransformVector(t->TransformVector(p)), p, 1e-3f);
    ExpectNear(t->TransformDirection(p), t->rotation() * p);
  }
  ExpectNear(t->TransformPoint({0, 0, 0}), t->position());
  // The parent's point (0, 1, 0) scaled by 2 and unturned up: (10, 2, 0).
  ExpectNear(t->position(), {10, 2, 0});
}

TEST_F(TransformTest, EulerAnglesApplyZThenXThenY) {
  struct Case {
    Vector3 euler;
    // Where the local +z and +x axes end up; two axes are enough to fix the whole turn.
    Vector3 forward, right;
  };
  const Case cases[] = {
      {{90, 0, 0}, {0, -1, 0}, {1, 0, 0}},
      {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}},
      // z first: right turns up about z, then y leaves up alone.
      {{0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
  };
  Ref<GameObject> go = GameObject::Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.euler.ToString());
    go->transform()->set_eulerAngles(c.euler);
    ExpectNear(go->transform()->forward(), c.forward);
    ExpectNear(go->transform()->right(), c.right);
    // At 90 degrees about x, turns about y and z have the same effect, so many angle triples
    // describe one rotation. The reading must still give back (90, 0, 0).
    ExpectNear(go->transform()->eulerAngles(), c.euler, 1e-3f);
  }
}

TEST_F(TransformTest, ChangesReachTheSubtreeAndSetHasChanged) {
  Ref<GameObject> child = GameObject::Create("child");
  Ref<GameObject> grandchild = GameObject::Create("grandchild");
  child->transform()->SetParent(parent->transform(), false);
  grandchild->transform()->SetParent(child->transform(), false);
  grandchild->transform()->set_localPosition({0, 0, 1});
  // The local (0, 0, 1) is doubled and turned to (2, 0, 0), then moved by the parent's 10. Reading
  // it here means the later move has to invalidate a value already worked out.
  ExpectNear(grandchild->transform()->position(), {12, 0, 0});  // cached now
  grandchild->transform()->set_hasChanged(false);
  std::uint64_t seen = grandchild->transform()->changeCount();
  parent->transform()->set_position({0, 0, 0});
  EXPECT_TRUE(grandchild->transform()->hasChanged());
  // A consumer that compares counts sees the change even after another cleared the flag.
  grandchild->transform()->set_hasChanged(false);
  EXPECT_GT(grandchild->transform()->changeCount(), seen);
  ExpectNear(grandchild->transform()->position(), {2, 0, 0});
  parent->transform()->Translate({0, 0, 1});  // along its own forward, world +x
  ExpectNear(parent->transform()->position(), {1, 0, 0});
  parent->transform()->Translate({0, 0, 1}, Space::World);
  ExpectNear(parent->transform()->position(), {1, 0, 1});
  // Undoes the parent's turn of 90 degrees, so its forward is world +z again.
  parent->transform()->Rotate({0, -90, 0});
  ExpectNear(parent->transform()->forward(), {0, 0, 1});
  // From (1, 0, 1) the target lies straight along +z, so forward stays the same.
  parent->transform()->LookAt(Vector3{1, 0, 5});
  ExpectNear(parent->transform()->forward(), {0, 0, 1});
  // The parent is at (1, 0, 1) without a turn, so the doubled offset (0, 0, 2) is added directly.
  ExpectNear(grandchild->transform()->position(), {1, 0, 3});
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Consumers compare change counts instead of clearing hasChanged for each other, so
// every kind of change must reach both, down the subtree, and a no-op must not.
TEST_F(TransformTest, EveryChangeBumpsTheCountAndSetsTheFlag) {
  Ref<GameObject> a = GameObject::Create("a");
  Ref<GameObject> b = GameObject::Create("b");
  Ref<GameObject> leaf = GameObject::Create("leaf");
  a->transform()->SetParent(parent->transform(), false);
  b->transform()->SetParent(parent->transform(), false);
  leaf->transform()->SetParent(a->transform(), false);
  // A second root, used as the new parent in the later cases; moving it must then reach a and its
  // leaf.
  Ref<GameObject> other = GameObject::Create("other");
  struct Case {
    const char* name;
    std::function<void()> change;
    bool changes;
  };
  Transform* t = a->transform();
  // The order matters. The first SetAsLastSibling turns the children from a, b into b, a, so the
  // second finds nothing to move. Likewise the second SetParent names the parent a already has,
  // and counts as no change although its flag differs.
  const Case cases[] = {
      {"localPosition", [&] { t->set_localPosition({1, 2, 3}); }, true},
      {"localRotation", [&] { t->set_localEulerAngles({0, 0, 30}); }, true},
      {"localScale", [&] { t->set_localScale({3, 3, 3}); }, true},
      {"position", [&] { t->set_position({0, 1, 0}); }, true},
      {"rotation", [&] { t->set_rotation(Quaternion::identity); }, true},
      {"position and rotation", [&] { t->SetPositionAndRotation({4, 0, 0}, Quaternion::identity); }, true},
      {"translate", [&] { t->Translate({1, 0, 0}); }, true},
      {"rotate", [&] { t->Rotate({0, 10, 0}); }, true},
      {"look at", [&] { t->LookAt(Vector3{0, 0, 50}); }, true},
      {"sibling move", [&] { t->SetAsLastSibling(); }, true},
      {"sibling move to where it is", [&] { t->SetAsLastSibling(); }, false},
      {"first sibling", [&] { t->SetAsFirstSibling(); }, true},
      {"new parent", [&] { t->SetParent(other->transform(), true); }, true},
      {"the same parent", [&] { t->SetParent(other->transform(), false); }, false},
      {"parent above moves", [&] { other->transform()->set_localPosition({0, 9, 0}); }, true},
      {"flag set by a user", [&] { t->set_hasChanged(true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Transform* x : {t, leaf->transform()}) x->set_hasChanged(false);
    // Counts are not reset like the flags above, so they are compared with a reading taken just
    // before the change.
    const std::uint64_t before = t->changeCount(), leafBefore = leaf->transform()->changeCount();
    c.change();
    EXPECT_EQ(t->changeCount() > before, c.changes);
    EXPECT_EQ(t->hasChanged(), c.changes);
    // Setting the flag by hand concerns t itself, so the leaf is not checked in that case. The
    // string_view compares the text, where two char pointers would compare addresses.
    if (std::string_view(c.name) != "flag set by a user") {
      EXPECT_EQ(leaf->transform()->changeCount() > leafBefore, c.changes);
      EXPECT_EQ(leaf->transform()->hasChanged(), c.changes);
    }
  }
  // Clearing the flag is no change.
  const std::uint64_t count = t->changeCount();
  t->set_hasChanged(false);
  EXPECT_EQ(t->changeCount(), count);
  // All the moves were made to a, so its sibling must still be under the first parent.
  EXPECT_EQ(b->transform()->parent(), parent->transform());
}

// A subtree's count is what lets a consumer of many transforms (a panel over its
// widgets) skip them all in one read; a change it misses is a widget left where it
// was. The cases run in order on one hierarchy, each read by every reader first.
TEST_F(TransformTest, TheTreeCountMovesForEveryChangeInOrAboveTheSubtree) {
  Ref<GameObject> a = GameObject::Create("a");
  Ref<GameObject> b = GameObject::Create("b");
  Ref<GameObject> leaf = GameObject::Create("leaf");
  Ref<GameObject> other = GameObject::Create("other");
  a->transform()->SetParent(parent->transform(), false);
  b->transform()->SetParent(parent->transform(), false);
  leaf->transform()->SetParent(a->transform(), false);
  // The order must match the letters below: P is parent, A is a, B is b, L is leaf and O is other.
  Transform* readers[] = {parent->transform(), a->transform(), b->transform(), leaf->transform(),
                          other->transform()};
  const std::string_view names = "PABLO";
  Transform* l = leaf->transform();
  struct Case {
    const char* name;
    std::function<void()> change;
    std::string_view moved;  // readers whose count moves
  };
  // A change shows in the transform itself, in its ancestors and, when it moves what lies below,
  // in its descendants. Moving the leaf under a gives "PAL" and leaves b alone; moving the parent
  // reaches a, b and leaf, so "PABL".
  const Case cases[] = {
      {"a leaf moves", [&] { l->set_localPosition({1, 0, 0}); }, "PAL"},
      {"the same leaf again, after the reads", [&] { l->set_localPosition({2, 0, 0}); }, "PAL"},
      {"twice before a read", [&] {
         l->set_localPosition({3, 0, 0});
         // No reader looks between the two writes, so one difference in the count is enough to
         // cover both.
         l->set_localPosition({4, 0, 0});
       }, "PAL"},
      {"a middle one scales", [&] { a->transform()->set_localScale({2, 2, 2}); }, "PAL"},
      {"the root moves", [&] { parent->transform()->set_localPosition({0, 1, 0}); }, "PABL"},
      {"flag set by a user", [&] { b->transform()->set_hasChanged(true); }, "PB"},
      // The leaf holds the current round when it moves: its new parent must still see it.
      {"a change, then a move to another parent", [&] {
         l->set_localPosition({5, 0, 0});
         // The old parent a has lost the leaf and the new parent b has gained it, so both must
         // notice, along with the shared parent above them.
         l->SetParent(b->transform(), false);
       }, "PABL"},
      {"a move out to another root", [&] { l->SetParent(other->transform(), true); }, "PBLO"},
      {"a change under the other root", [&] { l->set_localRotation(Quaternion::Euler({0, 0, 30})); }, "LO"},
      {"a new place among siblings", [&] { a->transform()->SetAsLastSibling(); }, "PA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t before[5];
    // All readers are read before the change. The reads are part of the test: a change that
    // follows a read must move the count again.
    for (size_t i = 0; i < 5; ++i) before[i] = readers[i]->treeChangeCount();
    c.change();
    for (size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(names[i]);
      // Tests for inequality because a reader needs to know no more than that something differs.
      // With "PAL", entries 0, 1 and 3 must differ, while 2 and 4 must stay equal, so needless
      // notices fail as well as missed ones.
      EXPECT_EQ(readers[i]->treeChangeCount() != before[i], c.moved.find(names[i]) != std::string_view::npos);
    }
  }
}

}  // namespace
}  // namespace engine
