// tests/platform/toolkit/input/drag_drop_test.cpp
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_fixture.h"
#include "platform/toolkit/input/drag_drop_item.h"
#include "platform/toolkit/input/drag_object.h"

namespace toolkit::testing {
namespace {

using engine::Vector2;
using Codes = std::vector<int32_t>;

// Records the clone hook and the surface of each release.
class WatchedItem : public DragDropItem {
  ENGINE_OBJECT(WatchedItem, DragDropItem)

 public:
  WatchedItem() = default;
  // The steps are static because an original and its clone are separate components that must write
  // to one record.
  static std::vector<std::string> steps;

 protected:
  void OnClone(engine::GameObject* original) override {
    // Both overrides run the base behaviour first and record afterwards. The surface may be null
    // when nothing lies beneath the release, hence the "nothing" entry.
    DragDropItem::OnClone(original);
    steps.push_back("clone of " + original->name());
  }
  void OnDragDropRelease(engine::GameObject* surface) override {
    DragDropItem::OnDragDropRelease(surface);
    steps.push_back("released on " + (surface ? surface->name() : std::string("nothing")));
  }
};
std::vector<std::string> WatchedItem::steps;
ENGINE_DEFINE_TYPE(WatchedItem, "Tests.ToolkitWatchedItem", "Tests")

class DragDropTest : public InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    engine::EnsureRegistered<WatchedItem>();
    // The static record outlives each test, so it is emptied here before the next one compares
    // against it.
    WatchedItem::steps.clear();
    panel = MakePanel();
    Target(panel, "slot", {40, 0}, 20, 20, 1);
  }
  // Press at `from`, move to `to` in one frame after `hold` seconds, release there.
  void Gesture(Vector2 from, Vector2 to, float hold = 0.1f) {
    MouseDown(from);
    MouseTo(to, hold);
    MouseUp(to);
  }
  Panel* panel = nullptr;
};

TEST_F(DragDropTest, DragObjectReportsStatusesAndMovesItsTarget) {
  QuadWidget* handle = Target(panel, "handle", {0, 0}, 20, 20, 5);
  engine::Ref<engine::GameObject> moved = engine::GameObject::Create("moved");
  auto drag = handle->gameObject()->AddComponent<DragObject>();
  // The target is a separate object and not the handle itself, which shows that the drag moves
  // whatever it is pointed at.
  drag->target = engine::Ref<engine::Transform>(moved->transform());
  Codes codes;
  drag->onDragStatus().Add([&](DragObject* d, int32_t status) {
    EXPECT_EQ(d, drag.Get());
    codes.push_back(status);
  });
  struct Case {
    const char* what;
    Vector2 to;
    Codes statuses;
    float movedX;
  };
  // Moving from x 5 to 6 is too little to begin a drag, so only the release is reported and the
  // target stays put. Moving to 15 begins one, and the target travels the full 10 pixels,
  // including the part before the drag was recognised.
  const Case cases[] = {
      {"a press without a drag", {6, 5}, {kReleasedWithoutDrag}, 0},
      {"a drag", {15, 5}, {kDragBegan, kReleasedAfterDrag}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    codes.clear();
    moved->transform()->set_position({0, 0, 0});
    Gesture({5, 5}, c.to);
    EXPECT_EQ(codes, c.statuses);
    EXPECT_FLOAT_EQ(moved->transform()->position().x, c.movedX);
  }
}

TEST_F(DragDropTest, ItemIsCarriedAndReleasedOnTheSurfaceBeneath) {
  QuadWidget* w = Target(panel, "item", {0, 0}, 20, 20, 5);
  auto item = w->gameObject()->AddComponent<WatchedItem>();
  Codes codes;
  item->onDragStatus().Add([&](DragDropItem*, int32_t status) { codes.push_back(status); });
  MouseDown({5, 5});
  MouseTo({25, 5});
  EXPECT_TRUE(item->isDragging());
  // The item's collider is switched off while it is carried. Otherwise the item itself would lie
  // under the pointer and hide the slot from the release.
  EXPECT_FALSE(w->GetComponent<engine::BoxCollider2D>()->enabled());
  MouseTo({45, 5});
  // The item keeps its offset to the pointer: pressed at x 5 and carried to 45, it stands at 40.
  EXPECT_FLOAT_EQ(w->transform()->position().x, 40);
  MouseUp({45, 5});
  EXPECT_EQ(codes, (Codes{kDragBegan, kReleasedAfterDrag}));
  EXPECT_EQ(WatchedItem::steps, (std::vector<std::string>{"released on slot"}));
  EXPECT_TRUE(w->GetComponent<engine::BoxCollider2D>()->enabled());
  EXPECT_FALSE(item->isDragging());
}

TEST_F(DragDropTest, CloneOnDragDragsACopyThatGoesAwayOnRelease) {
  QuadWidget* w = Target(panel, "item", {0, 0}, 20, 20, 5);
  auto item = w->gameObject()->AddComponent<WatchedItem>();
  item->cloneOnDrag = true;
  Codes codes;
  item->onDragStatus().Add([&](DragDropItem* who, int32_t status) {
    EXPECT_EQ(who, item.Get());  // the pressed item reports, not its copy
    codes.push_back(status);
  });
  MouseDown({5, 5});
  MouseTo({25, 5});
  ASSERT_EQ(WatchedItem::steps, (std::vector<std::string>{"clone of item"}));
  // The copy is a new object found by its name. It takes over the movement, reaching 30 - 5 = 25,
  // while the original stays at 0.
  engine::Ref<engine::GameObject> copy = engine::GameObject::Find("item(Clone)");
  ASSERT_TRUE(copy.Live());
  EXPECT_EQ(copy->GetComponent<WatchedItem>()->source(), item.Get());
  MouseTo({30, 5});
  EXPECT_FLOAT_EQ(copy->transform()->position().x, 25);
  EXPECT_FLOAT_EQ(w->transform()->position().x, 0);
  MouseUp({30, 5});
  EXPECT_EQ(codes, (Codes{kDragBegan, kReleasedAfterDrag}));
  // The copy is already gone when the release returns, with no further frame needed.
  EXPECT_FALSE(copy.Live());
  EXPECT_TRUE(w->GetComponent<engine::BoxCollider2D>()->enabled());
}

TEST_F(DragDropTest, ACopyKeepsBeingDraggedWhenItsOriginalGoesAway) {
  QuadWidget* w = Target(panel, "item", {0, 0}, 20, 20, 5);
  auto item = w->gameObject()->AddComponent<DragDropItem>();
  item->cloneOnDrag = true;
  MouseDown({5, 5});
  MouseTo({25, 5});
  engine::Ref<engine::GameObject> copy = engine::GameObject::Find("item(Clone)");
  ASSERT_TRUE(copy.Live());
  // The original is destroyed in the middle of the drag. The copy must carry on without it: its
  // source() turns null, and it still follows the pointer to 35 - 5 = 30.
  engine::DestroyImmediate(w->gameObject());
  MouseTo({35, 5});
  EXPECT_FLOAT_EQ(copy->transform()->position().x, 30);
  EXPECT_EQ(copy->GetComponent<DragDropItem>()->source(), nullptr);
  MouseUp({35, 5});
  EXPECT_FALSE(copy.Live());
  // The dragging state is static, so it has to end with the release even though the pressed object
  // no longer exists.
  EXPECT_FALSE(EventCamera::isDragging());
}

TEST_F(DragDropTest, RestrictionsDecideWhetherADragStarts) {
  QuadWidget* w = Target(panel, "item", {0, 0}, 20, 20, 5);
  auto item = w->gameObject()->AddComponent<DragDropItem>();
  Codes codes;
  item->onDragStatus().Add([&](DragDropItem*, int32_t status) { codes.push_back(status); });
  using R = DragDropItem::Restriction;
  struct Case {
    const char* what;
    R restriction;
    bool interactable;
    Vector2 to;
    float hold;
    bool drags;
  };
  // The gestures start at (5, 5), so (15, 7) moves 10 across and 2 up, which counts as sideways,
  // and (7, 15) is the reverse. For press and hold, 0.5 seconds is too short and 1.2 is enough. A
  // drag that is ruled out still reports a release without drag, whereas an item that is not
  // interactable reports nothing.
  const Case cases[] = {
      {"free", R::None, true, {5, 15}, 0.1f, true},
      {"horizontal, moved sideways", R::Horizontal, true, {15, 7}, 0.1f, true},
      {"horizontal, moved up", R::Horizontal, true, {7, 15}, 0.1f, false},
      {"vertical, moved up", R::Vertical, true, {7, 15}, 0.1f, true},
      {"vertical, moved sideways", R::Vertical, true, {15, 7}, 0.1f, false},
      {"press and hold, too short", R::PressAndHold, true, {15, 5}, 0.5f, false},
      {"press and hold, held", R::PressAndHold, true, {15, 5}, 1.2f, true},
      {"not interactable", R::None, false, {15, 5}, 0.1f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A successful drag leaves the item elsewhere, so it is put back for the next press at (5, 5)
    // to hit it.
    w->transform()->set_localPosition({0, 0, 0});
    item->restriction = c.restriction;
    item->interactable = c.interactable;
    codes.clear();
    Gesture({5, 5}, c.to, c.hold);
    const Codes want = c.drags ? Codes{kDragBegan, kReleasedAfterDrag}
                               : (c.interactable ? Codes{kReleasedWithoutDrag} : Codes{});
    EXPECT_EQ(codes, want);
  }
}

TEST_F(DragDropTest, RestrictionCodesOutsideTheKindsAreRefused) {
  QuadWidget* w = Target(panel, "item", {0, 0}, 20, 20, 5);
  auto item = w->gameObject()->AddComponent<DragDropItem>();
  item->set_restrictionCode(2);
  // An unknown code is ignored and does not fall back to a default: the 2 set before it stays in
  // force.
  item->set_restrictionCode(9);
  EXPECT_EQ(item->restrictionCode(), 2);
}

}  // namespace
}  // namespace toolkit::testing
