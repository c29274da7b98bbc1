// The rotation views from Lua: the script classes "Orlith.NUIRotationView" and
// "Orlith.DragRotationView" with their declared members, on the host's main state.

#include <gtest/gtest.h>

#include "components_fixture.h"
#include "platform/engine/game_object.h"
#include "widgets/layout/drag_rotation_view.h"
#include "widgets/layout/nui_rotation_view.h"

namespace orlith::test {
namespace {

using RotationViewLuaTest = ComponentsTest;

TEST_F(RotationViewLuaTest, FunctionsAndPropertiesFromLua) {
  Start("");
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("ring");
  // The child order is b, a, c, d, so finding "a" as item 0 below shows that the items follow the
  // names and not the order of parenting.
  for (const char* name : {"b", "a", "c", "d"}) engine::GameObject::Create(name)->transform()->SetParent(go->transform());
  NUIRotationView* view = go->AddComponent<NUIRotationView>().Get();
  script::PushObject(L(), view);
  lua_setglobal(L(), "ring");
  // All of this runs in one chunk with no Frame() after it, so the checks read the state the calls
  // leave at once.
  Run("ring.radius = 50; ring.depthSpace = 1; ring.dampenStrength = 12; ring:RePositionItem(); ring:Rotate(90)");
  EXPECT_EQ(view->radius(), 50);
  EXPECT_EQ(view->angle(), 90);
  EXPECT_EQ(Value("ring.shouldRotate"), "true");
  // Four children stand 90 degrees apart, so a turn of 90 moves the aligned index by one, from 0
  // to 1.
  EXPECT_EQ(Value("ring.alignItemIndex"), "1");
  EXPECT_EQ(Value("ring:GetItem(0).name"), "a");
  Run("ring:AlignItem(3, true)");
  // The new index is readable straight after the call, without a stepped frame.
  EXPECT_EQ(Value("ring.alignItemIndex"), "3");
  // The z is the negated radius: 50 gives -50.
  EXPECT_EQ(Value("ring.orginPos.z"), "-50");
  EXPECT_EQ(Value("ring.isDragging"), "false");
}

TEST_F(RotationViewLuaTest, DragRotationViewFromLua) {
  Start("");
  engine::Ref<engine::GameObject> holder = engine::GameObject::Create("holder");
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("carousel");
  go->transform()->SetParent(holder->transform());
  for (const char* name : {"b", "a", "c"}) engine::GameObject::Create(name)->transform()->SetParent(go->transform());
  DragRotationView* view = go->AddComponent<DragRotationView>().Get();
  script::PushObject(L(), view);
  lua_setglobal(L(), "carousel");
  // 190 lies past the half turn and wraps to 190 - 360 = -170. Effect is set as a plain number,
  // and 1 reads back in C++ as Align.
  Run("carousel.Radius = 100; carousel:CheckChilds(); carousel.Angle = 190; carousel.Effect = 1");
  EXPECT_FLOAT_EQ(view->Angle(), -170);
  EXPECT_EQ(view->Effect(), DragRotationView::DragEffect::Align);
  EXPECT_EQ(Value("carousel.Angle"), "-170");
  EXPECT_EQ(Value("carousel.IsPressed"), "false");
  // Trans is the view's own transform, not that of the parent "holder".
  EXPECT_EQ(Value("carousel.Trans.name"), "carousel");
  Run("carousel:Drag(10, 0)");
  // A horizontal drag of 10 adds 10 degrees here: -170 + 10 = -160.
  EXPECT_FLOAT_EQ(view->Angle(), -160);
  // In numbers: -1.33 - 3 = -4.33 rounds to -4, negated 4, and 4 remainder 3 is 1.
  EXPECT_EQ(Value("carousel.CurIndex"), "1");  // -round(-160 x 3 / 360 - 3) remainder 3
}

}  // namespace
}  // namespace orlith::test
