// The toolkit's script components: the panel-move bridge calling a method of its
// table from real Lua, and the script-formatted label localiser ("STRF").

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "components/toolkit/panel_move_lua.h"
#include "host/localization.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/toolkit_types.h"
#include "tests/components/components_fixture.h"

namespace orlith {
namespace {

using test::ComponentsTest;

class PanelMoveLuaTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    toolkit::EnsureToolkitTypes();
    Start(std::string(test::kHooks) +
          "function Note(...) local s = {} for i = 1, select('#', ...) do s[i] = tostring(select(i, ...)) end "
          "note(table.concat(s, ',')) end\n"
          "function STRF(f, ...) note('STRF ' .. f .. ' ' .. table.concat({...}, '+')) return string.format(f, ...) end");
  }
  // A clipping panel with a bridge on its object, the bridge as the global "b".
  engine::Ref<UIPanelMoveLuaEvent> Bridge() {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("view");
    panel = go->AddComponent<toolkit::Panel>().Get();
    panel->set_clipping(toolkit::Clipping::HardClip);
    engine::Ref<UIPanelMoveLuaEvent> b = go->AddComponent<UIPanelMoveLuaEvent>();
    script::PushObject(L(), b.Get());
    lua_setglobal(L(), "b");
    return b;
  }
  void Move(float x) { panel->set_clipOffset({x, 0}); }
  toolkit::Panel* panel = nullptr;
};

TEST_F(PanelMoveLuaTest, EachMoveCallsTheMethodWithTableBridgeAndParam) {
  engine::Ref<UIPanelMoveLuaEvent> b = Bridge();
  EXPECT_EQ(b->mPanel.Get(), panel);
  EXPECT_EQ(b->MaxFuncCount(), 1);
  Add("owner");
  Run("tbl = {Moved = function(...) Note(...) end}; owner.luaTable = tbl\n"
      "b.luaCmp = owner; b:SetFunction(0, 'Moved'); b.transferSelf = true; b.param = 7");
  Seen();
  Move(5);
  EXPECT_EQ(Seen(), Value("tostring(tbl) .. ',' .. tostring(b) .. ',7'"));
  Run("b.transferSelf = false; b.param = nil");
  Move(6);
  EXPECT_EQ(Seen(), Value("tostring(tbl)"));
  // Disabled: no call; enabled again: one call a move, not two.
  b->set_enabled(false);
  Move(7);
  EXPECT_EQ(Seen(), "");
  b->set_enabled(true);
  Move(8);
  EXPECT_EQ(Seen(), Value("tostring(tbl)"));
}

TEST_F(PanelMoveLuaTest, NoScriptComponentNoCallAndTheOldPanelIsLeft) {
  engine::Ref<UIPanelMoveLuaEvent> b = Bridge();
  Frame();  // the start finds no script component on the object
  Move(3);
  EXPECT_EQ(Seen(), "");
  // Another panel set while enabled: disabling leaves the one subscribed to.
  Add("owner");
  Run("owner.luaTable = {Moved = function() note('moved') end}; b.luaCmp = owner; b:SetFunction(0, 'Moved')");
  Seen();
  toolkit::Panel* first = panel;
  engine::Ref<engine::GameObject> other = engine::GameObject::Create("other");
  b->mPanel = other->AddComponent<toolkit::Panel>();
  b->set_enabled(false);
  first->set_clipOffset({9, 0});
  EXPECT_EQ(Seen(), "");
  b->set_enabled(true);  // now the new panel
  first->set_clipOffset({10, 0});
  EXPECT_EQ(Seen(), "");
  b->mPanel->set_clipOffset({1, 1});
  EXPECT_EQ(Seen(), "moved");
}

TEST_F(PanelMoveLuaTest, LabelLocaliserFormatsThroughStrf) {
  L::Reset();
  const std::string table = "hp=%s of %s\nten=10";
  L::AppendToLib(std::span(reinterpret_cast<const uint8_t*>(table.data()), table.size()));
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("label");
  go->SetActive(false);
  go->AddComponent<toolkit::Label>()->set_text("hp");
  LuaNUILabelLocalize* l = go->AddComponent<LuaNUILabelLocalize>().Get();
  l->mStyle = BaseUILocalize::Style::CustomFormat;
  l->mTexts = {{"3", true}, {"ten", false}};
  go->SetActive(true);
  EXPECT_EQ(go->GetComponent<toolkit::Label>()->text(), "3 of 10");
  EXPECT_EQ(Seen(), "STRF %s of %s 3+10");
  // Without a label: nothing read, writes go nowhere.
  engine::Ref<engine::GameObject> bare = engine::GameObject::Create("bare");
  LuaNUILabelLocalize* lone = bare->AddComponent<LuaNUILabelLocalize>().Get();
  EXPECT_FALSE(lone->localText());
  lone->SetText("ten", false);
  EXPECT_FALSE(lone->localText());
  L::Reset();
}

}  // namespace
}  // namespace orlith
