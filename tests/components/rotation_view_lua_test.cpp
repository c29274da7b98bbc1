// The rotation view from Lua: its script class "Orlith.NUIRotationView" with the
// declared functions and properties, on the host's main state.

#include <gtest/gtest.h>

#include "components_fixture.h"
#include "platform/engine/game_object.h"
#include "widgets/layout/nui_rotation_view.h"

namespace orlith::test {
namespace {

using RotationViewLuaTest = ComponentsTest;

TEST_F(RotationViewLuaTest, FunctionsAndPropertiesFromLua) {
  Start("");
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("ring");
  for (const char* name : {"b", "a", "c", "d"}) engine::GameObject::Create(name)->transform()->SetParent(go->transform());
  NUIRotationView* view = go->AddComponent<NUIRotationView>().Get();
  script::PushObject(L(), view);
  lua_setglobal(L(), "ring");
  Run("ring.radius = 50; ring.depthSpace = 1; ring.dampenStrength = 12; ring:RePositionItem(); ring:Rotate(90)");
  EXPECT_EQ(view->radius(), 50);
  EXPECT_EQ(view->angle(), 90);
  EXPECT_EQ(Value("ring.shouldRotate"), "true");
  EXPECT_EQ(Value("ring.alignItemIndex"), "1");
  EXPECT_EQ(Value("ring:GetItem(0).name"), "a");
  Run("ring:AlignItem(3, true)");
  EXPECT_EQ(Value("ring.alignItemIndex"), "3");
  EXPECT_EQ(Value("ring.orginPos.z"), "-50");
  EXPECT_EQ(Value("ring.isDragging"), "false");
}

}  // namespace
}  // namespace orlith::test
