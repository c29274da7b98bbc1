// The script drag-and-drop item: its phases by name after the item's own step, the
// surface of the end, the re-parenting under `dragParent`, the drag copy's own hold
// on the param, and its script properties (their texts: toolkit_script_errors_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "components/toolkit/toolkit_lua_drag_drop_item.h"
#include "platform/engine/template.h"
#include "tests/components/toolkit_input_fixture.h"

namespace orlith {
namespace {

class ToolkitLuaDragDropItemTest : public test::ToolkitInputTest {
 protected:
  engine::Ref<ToolkitLuaDragDropItem> Item(engine::GameObject& go, const std::string& global = "item") {
    engine::Ref<ToolkitLuaDragDropItem> item = go.AddComponent<ToolkitLuaDragDropItem>();
    Global(global, item);
    return item;
  }
  // The registry's references to the global `p`.
  std::string ParamRefs() {
    return Value("(function() local n = 0 for _, v in pairs(debug.getregistry()) do "
                 "if rawequal(v, p) then n = n + 1 end end return n end)()");
  }
};

TEST_F(ToolkitLuaDragDropItemTest, PhasesCallTheTableAfterTheItemsOwnStep) {
  engine::Ref<engine::GameObject> go = Target("item", {0, 0});
  Target("slot", {40, 0});
  engine::Ref<ToolkitLuaDragDropItem> item = Item(*go);
  // Without a script component the item drags as the toolkit's own.
  MouseDown({5, 5});
  MouseTo({25, 5});
  MouseUp({25, 5});
  EXPECT_FLOAT_EQ(go->transform()->position().x, 20);
  EXPECT_FALSE(item->isDragging());
  engine::Ref<LuaCmp> owner = Add("owner");
  engine::Ref<engine::GameObject> other = Make("other");
  Global("tr", other);
  Run("tbl = {} owner.luaTable = tbl; item.luaCmp = owner; p = {} "
      "for _, k in ipairs({'Start', 'Move', 'End'}) do tbl['On' .. k] = function(...) Note(k, ...) end end "
      "item.onDragDropStart = 'OnStart'; item.onDragDropMove = 'OnMove'; item.onDragDropEnd = 'OnEnd'; "
      "function tbl.OnMove(...) Note('Move', item.transform.position.x, ...) end");
  // The item's own step reports the drag before the script hears of it.
  item->onDragStatus().Add([this](toolkit::DragDropItem*, int32_t status) {
    lua_getglobal(L(), "note");
    lua_pushstring(L(), ("status " + std::to_string(status)).c_str());
    lua_call(L(), 1, 0);
  });
  struct Case {
    const char* what;
    const char* setup;
    float dropX;
    const char* expected;
  };
  const Case cases[] = {
      {"onto a surface", "item.transfer = false; item.param = nil", 45,
       "status 0|Start,T|Move,20,T|Move,40,T|status 2|End,T,slot"},
      {"onto nothing, with transfer and param", "item.transfer = tr; item.param = p", 15,
       "status 0|Start,T,X,P|Move,20,T,X,P|Move,10,T,X,P|status 2|End,T,nil,X,P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    go->transform()->set_position({0, 0, 0});
    Run(c.setup);
    Seen();
    MouseDown({5, 5});
    MouseTo({25, 5});
    MouseTo({c.dropX, 5});
    MouseUp({c.dropX, 5});
    // The surface is pushed as its object: its name stands for it here.
    Run("for i, s in ipairs(seen) do seen[i] = s:gsub('GameObject.-slot.-,', 'slot,'):gsub(',[^,]*slot[^,]*$', ',slot') end");
    EXPECT_EQ(Seen(), c.expected);
  }
}

TEST_F(ToolkitLuaDragDropItemTest, DragParentKeepsTheWorldPosition) {
  engine::Ref<engine::GameObject> go = Target("item", {0, 0});
  engine::Ref<engine::GameObject> layer = Make("layer");
  layer->transform()->set_position({3, 4, 0});
  engine::Ref<ToolkitLuaDragDropItem> item = Item(*go);
  item->dragParent = engine::Ref<engine::Transform>(layer->transform());
  MouseDown({5, 5});
  MouseTo({25, 5});
  EXPECT_EQ(go->transform()->parent(), layer->transform());
  // Picked up at x 0, then moved with the pointer's 20 pixels.
  EXPECT_FLOAT_EQ(go->transform()->position().x, 20);
  EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 17);
  MouseUp({25, 5});
}

TEST_F(ToolkitLuaDragDropItemTest, ADragCopyHoldsTheParamOfItsOwn) {
  engine::Ref<engine::GameObject> go = Target("item", {0, 0});
  engine::Ref<ToolkitLuaDragDropItem> item = Item(*go);
  engine::Ref<LuaCmp> owner = Add("owner");
  Run("p = {} tbl = {OnStart = function(...) Note('Start', ...) end} owner.luaTable = tbl "
      "item.luaCmp = owner; item.onDragDropStart = 'OnStart'; item.cloneOnDrag = true; item.param = p");
  EXPECT_EQ(ParamRefs(), "1");
  // A copy made outside a drag has no param: it is no stored field.
  engine::Ref<engine::GameObject> plain = engine::Instantiate(go.Get());
  made_.push_back(plain);
  EXPECT_TRUE(plain->GetComponent<ToolkitLuaDragDropItem>()->mParam.get().IsNone());
  plain->DestroyImmediate();
  EXPECT_EQ(ParamRefs(), "1");
  Seen();
  MouseDown({5, 5});
  MouseTo({25, 5});
  engine::Ref<engine::GameObject> copy = engine::GameObject::Find("item(Clone)");
  ASSERT_TRUE(copy.Live());
  EXPECT_EQ(Seen(), "Start,T,P");
  EXPECT_EQ(copy->GetComponent<ToolkitLuaDragDropItem>()->mParam.get().table, item->mParam.get().table);
  MouseUp({25, 5});
  Frame();
  EXPECT_FALSE(copy.Live());
  EXPECT_EQ(ParamRefs(), "1");
  go->DestroyImmediate();
  EXPECT_EQ(ParamRefs(), "0");
}

TEST_F(ToolkitLuaDragDropItemTest, Properties) {
  engine::Ref<engine::GameObject> go = Make("item");
  engine::Ref<ToolkitLuaDragDropItem> item = Item(*go);
  Add("cmp");
  Run("item.clickToDrag = true; item.cloneOnDrag = true; item.interactable = false; "
      "item.pressAndHoldDelay = 0.5; item.restriction = 3; item.onDragDropEnd = 'E'; item.onDragDropEnd = nil; "
      "item.luaCmp = cmp; item.transfer = true");
  EXPECT_TRUE(item->clickToDrag);
  EXPECT_TRUE(item->cloneOnDrag);
  EXPECT_FALSE(item->interactable);
  EXPECT_FLOAT_EQ(item->pressAndHoldDelay, 0.5f);
  EXPECT_EQ(item->restriction, toolkit::DragDropItem::Restriction::PressAndHold);
  EXPECT_EQ(item->onDragDropEnd, "");
  EXPECT_EQ(Value("item.restriction .. item.pressAndHoldDelay .. tostring(item.luaCmp == cmp) .. "
                  "tostring(item.transfer == item) .. tostring(item == item) .. tostring(item.enabled)"),
            "30.5truetruetruetrue");
}

}  // namespace
}  // namespace orlith
