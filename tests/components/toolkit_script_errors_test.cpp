// The texts the toolkit's script components raise, as one Lua table run in the
// host's main state: each row's code must fail with exactly its text.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "components/toolkit/lua_button_legacy.h"
#include "components/toolkit/nui_lua_widget.h"
#include "components/toolkit/toolkit_lua_button.h"
#include "components/toolkit/toolkit_lua_drag_drop_item.h"
#include "platform/engine/animation.h"
#include "platform/engine/collider.h"
#include "platform/engine/transform.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/controls/input_field.h"
#include "platform/toolkit/controls/popup_list.h"
#include "platform/toolkit/rich_widget.h"
#include "platform/toolkit/sprites.h"
#include "tests/components/components_fixture.h"

namespace orlith {
namespace {

// This chunk returns a list of {code, text} pairs, and the locals at its top only build the
// expected texts. Each row's code is compiled as a chunk of its own, so it sees globals such as
// legacy, cmp, item and tSprite but none of these locals. Rows run in order on the same objects:
// the popup rows expect "0 items" in their texts, so an accepted insert in one row would change
// what the later ones raise. Texts are compared whole, so a source position in front of a message
// counts as a mismatch.
constexpr const char* kCases = R"lua(
local L, B, D = 'invalid arguments to method: LuaButtonLegacy.', 'invalid arguments to method: Button.',
  'invalid arguments to method: ToolkitLuaDragDropItem.'
local P = 'invalid arguments to method: UIPopupList.'
local A = 'AddWidget(GameObject/Component, string/Type, string name = "")'
return {
  -- the legacy toolkit button
  {"legacy.ClearEvent()", B .. "ClearEvent"},
  {"legacy.ClearEvent(cmp)", B .. "ClearEvent"},
  {"legacy:SetClick()", L .. "SetClick"},
  {"legacy:SetDoubleClick()", L .. "SetDoubleClick"},
  {"legacy:SetPress()", L .. "SetPress"},
  {"legacy:SetSelect()", L .. "SetSelect"},
  {"legacy:SetTooltip()", L .. "SetTooltip"},
  {"legacy:SetDrag()", L .. "SetDrag"},
  {"legacy:SetScroll()", L .. "SetScroll"},
  {"legacy.luaCmp = 3", B .. "set_luaCmp"},
  {"legacy.transfer = nil", B .. "set_transfer"},
  {"legacy.transfer = 1", B .. "set_transfer"},
  {"legacy.isEnabled = 1", B .. "isEnabled"},
  {"legacy.SetClick(nil, 'OnX')", L .. "SetClick"},
  {"legacy.SetClick(cmp, 'OnX')", "LuaButtonLegacy expected, got LuaCmp"},
  {"legacy.transferSelf = 1", "boolean expected, got number"},
  {"legacy.toolkitBtn = cmp", "ButtonColor expected, got LuaCmp"},
  {"legacy.color = 1", "Color expected, got number"},
  -- the toolkit script button
  {"button:SetBeginDrag('OnY')", "the event [BeginDrag] not support for ToolkitLuaButton"},
  {"button:EndDrag()", "the event [EndDrag] not support for ToolkitLuaButton"},
  {"button.isEnabled = 1", B .. "isEnabled"},
  {"button.SetClick(button)", "invalid arguments to method: LuaButton.SetClick"},
  -- the script drag-and-drop item
  {"item.transfer = nil", D .. "set_transfer"},
  {"item.transfer = 2", D .. "set_transfer"},
  {"item.luaCmp = item", D .. "set_luaCmp"},
  {"item.onDragDropStart = 1", D .. "set_onDragDropStart"},
  {"item.onDragDropMove = {}", D .. "set_onDragDropMove"},
  {"item.onDragDropEnd = true", D .. "set_onDragDropEnd"},
  {"item.clickToDrag = 1", D .. "set_clickToDrag"},
  {"item.cloneOnDrag = nil", D .. "set_cloneOnDrag"},
  {"item.interactable = 'x'", D .. "set_interactable"},
  {"item.pressAndHoldDelay = '1'", D .. "set_pressAndHoldDelay"},
  {"item.restriction = 1.5", D .. "set_restriction"},
  {"item.restriction = '1'", D .. "set_restriction"},
  -- widgets added by type
  {"cmp:AddWidget()", A .. " requires at least 2 params"},
  {"cmp.AddWidget(nil, tSprite)", A .. " the first param[null] must be GameObject or Component"},
  {"cmp.AddWidget(3, tSprite)", A .. " the first param[number] must be GameObject or Component"},
  {"cmp:AddWidget(true)", A .. " the second param must be string or Type"},
  {"cmp:AddWidget('Nowhere.Thing')", "TypeUtil.GetType can not find type by name : Nowhere.Thing"},
  {"cmp:AddWidget(tBox)", "AddWidget: Engine.BoxCollider is not a widget type"},
  {"cmp:AddWidget(tRich)", 'Cannot add component of abstract type "Toolkit.RichWidget" to cmp'},
  -- popup lists
  {"list:InsertItem(0)", P .. "InsertItem"},
  {"list:InsertItem(0, 'x', 1, 2)", P .. "InsertItem"},
  {"list:InsertItem(1, 'x')", "UIPopupList.InsertItem: index 1 is out of range (0 items)"},
  {"list:InsertItem(-1, 'x')", "UIPopupList.InsertItem: index -1 is out of range (0 items)"},
  {"list:RemoveItemAt()", P .. "RemoveItemAt"},
  {"list:RemoveItemAt(0, 1)", P .. "RemoveItemAt"},
  {"list:RemoveItemAt(0)", "UIPopupList.RemoveItemAt: index 0 is out of range (0 items)"},
  {"list:SetData()", "no overload for method takes '1' arguments"},
  -- sprites and inputs
  {"sprite:EndTimer(1)", "no overload for method takes '2' arguments"},
  {"input:ClearText(1)", "no overload for method takes '2' arguments"},
  -- the effect module
  {"EF.PlayAni(box)", "PlayAnim requires at least 2 params"},
  {"EF.PlayAni(nil, 'open')", "PlayAnim first arg must be Animation/Animator/GameObject/Component"},
  {"EF.PlayAni(5, 'open')", "PlayAnim first arg must be Animation/Animator/GameObject/Component"},
  {"EF.PlayFrame(box)", "PlayFrameAnimation requires at least 2 params"},
  {"EF.PlayFrame(box, 1)", "PlayFrameAnimation first arg must be GameObject/Component"},
  {"EF.TweenClear(5)", "EF.TweenClear: the first argument must be a GameObject or a Component, got number"},
}
)lua";

// Each mismatch as "code: what happened", one a line.
constexpr const char* kRunner = R"lua(
local bad = {}
for _, c in ipairs(assert(loadstring(cases))()) do
  local ok, e = pcall(assert(loadstring(c[1])))
  if ok then bad[#bad + 1] = c[1] .. ': no error'
  elseif e ~= c[2] then bad[#bad + 1] = c[1] .. ': ' .. tostring(e) end
end
mismatches = table.concat(bad, '\n')
)lua";

// Brings up the host's main state with the default entry, then adds LuaButtonLegacy to it, so that
// the rows can use that class beside the toolkit ones.
class ToolkitScriptErrorsTest : public test::ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    Start();
    // The registrar works on the state that Start made, so this has to follow Start. The class is
    // registered between BeginModule and EndModule, which must stay paired.
    script::Registrar r(L());
    r.BeginModule();
    LuaButtonLegacy::Register(L());
    r.EndModule();
    // Bases are resolved last, after the module is closed, so that LuaButtonLegacy is already in
    // the state when its base is looked up.
    script::Registrar::ResolveBases(L());
  }
};

// Makes one object for each kind the rows name, runs the whole table in one go, then checks from
// C++ and Lua that the refused calls left the objects as they were.
TEST_F(ToolkitScriptErrorsTest, EveryTextInOneTable) {
  // The name given to Add is both the Lua global that the rows use and the name of the object: the
  // abstract type row expects its text to end in "to cmp". Renaming one here means changing the
  // table too.
  engine::Ref<LuaButtonLegacy> legacy = Add<LuaButtonLegacy>("legacy");
  engine::Ref<ToolkitLuaButton> button = Add<ToolkitLuaButton>("button");
  engine::Ref<ToolkitLuaDragDropItem> item = Add<ToolkitLuaDragDropItem>("item");
  engine::Ref<LuaCmp> cmp = Add("cmp");
  engine::Ref<toolkit::PopupList> list = Add<toolkit::PopupList>("list");
  engine::Ref<toolkit::Sprite> sprite = Add<toolkit::Sprite>("sprite");
  engine::Ref<toolkit::InputField> input = Add<toolkit::InputField>("input");
  engine::Ref<NUILuaWidget> lw = Add<NUILuaWidget>("lw");
  engine::Ref<engine::Animation> box = Add<engine::Animation>("box");
  // Each type leads AddWidget to a different refusal. Sprite is an acceptable widget, so its rows
  // can fail only on the first parameter; RichWidget is a widget but abstract; BoxCollider is a
  // component but no widget.
  for (auto [name, type] : {std::pair{"tSprite", &toolkit::Sprite::StaticType()},
                            std::pair{"tRich", &toolkit::RichWidget::StaticType()},
                            std::pair{"tBox", &engine::BoxCollider::StaticType()}}) {
    // PushType leaves one value on the stack and lua_setglobal pops it, so the stack is level
    // after each turn.
    script::PushType(L(), type);
    lua_setglobal(L(), name);
  }
  // Saved before any row runs, because two rows try to write 1.5 and '1' to this property. It has
  // to be a global, as the later comparison is a separate chunk.
  Run("restriction = item.restriction");
  // The table goes in as source text, and the runner compiles it with loadstring. That gives the
  // runner the returned list as a value, which running the text here would not.
  lua_pushstring(L(), kCases);
  lua_setglobal(L(), "cases");
  // Needs the global cases and leaves its result in the global mismatches. A row's code is
  // compiled before pcall is entered, so a syntax error in a row stops the whole run, while an
  // error raised by the row's call is caught and compared.
  Run(kRunner);
  // The runner goes on after a bad row and joins all mismatches, so one failure here prints every
  // row that differs along with the text it really gave.
  EXPECT_EQ(Value("mismatches"), "");
  // A refused write changes nothing.
  EXPECT_EQ(Value("item.restriction == restriction"), "true");
  // The popup list keeps its texts and its data in two lists, so both are checked: an insert
  // refused halfway could leave an entry in just one of them.
  EXPECT_TRUE(list->items.empty() && list->itemData.empty());
  EXPECT_EQ(cmp->transform()->childCount(), 0);  // no refused widget was made
  // Every check above is an EXPECT, which does not leave the function, so this cleanup is reached
  // even when a check fails. It runs before the fixture's TearDown, and the Refs above are still
  // in scope while the raw pointers are used.
  for (engine::Component* c : std::initializer_list<engine::Component*>{legacy.Get(), button.Get(), item.Get(), cmp.Get(),
                                                                         list.Get(), sprite.Get(), input.Get(), lw.Get(),
                                                                         box.Get()}) {
    c->gameObject()->DestroyImmediate();
  }
}

}  // namespace
}  // namespace orlith
