// The texts the toolkit's script components raise, as one Lua table run in the
// host's main state: each row's code must fail with exactly its text.
#include <gtest/gtest.h>

#include "components/toolkit/lua_button_legacy.h"
#include "components/toolkit/nui_lua_widget.h"
#include "components/toolkit/toolkit_lua_button.h"
#include "components/toolkit/toolkit_lua_drag_drop_item.h"
#include "platform/script/registrar.h"
#include "tests/components/components_fixture.h"

namespace orlith {
namespace {

constexpr const char* kCases = R"lua(
local L, B, D = 'invalid arguments to method: LuaButtonLegacy.', 'invalid arguments to method: Button.',
  'invalid arguments to method: ToolkitLuaDragDropItem.'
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

class ToolkitScriptErrorsTest : public test::ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    Start();
    script::Registrar r(L());
    r.BeginModule();
    LuaButtonLegacy::Register(L());
    r.EndModule();
    script::Registrar::ResolveBases(L());
  }
};

TEST_F(ToolkitScriptErrorsTest, EveryTextInOneTable) {
  engine::Ref<LuaButtonLegacy> legacy = Add<LuaButtonLegacy>("legacy");
  engine::Ref<ToolkitLuaButton> button = Add<ToolkitLuaButton>("button");
  engine::Ref<ToolkitLuaDragDropItem> item = Add<ToolkitLuaDragDropItem>("item");
  engine::Ref<LuaCmp> cmp = Add("cmp");
  Run("restriction = item.restriction");
  lua_pushstring(L(), kCases);
  lua_setglobal(L(), "cases");
  Run(kRunner);
  EXPECT_EQ(Value("mismatches"), "");
  // A refused write changes nothing.
  EXPECT_EQ(Value("item.restriction == restriction"), "true");
  for (engine::Component* c : {static_cast<engine::Component*>(legacy.Get()), static_cast<engine::Component*>(button.Get()),
                               static_cast<engine::Component*>(item.Get()), static_cast<engine::Component*>(cmp.Get())}) {
    c->gameObject()->DestroyImmediate();
  }
}

}  // namespace
}  // namespace orlith
