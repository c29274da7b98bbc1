// The legacy toolkit script button: its seven events from the toolkit's pointer
// input, the dispatch rows, its container lists (joined without the bind step), the
// transfer and presentation properties (its texts: toolkit_script_errors_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "components/toolkit/lua_button_legacy.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/controls/button_color.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/widget.h"
#include "tests/components/toolkit_input_fixture.h"

namespace orlith {
namespace {

class LuaButtonLegacyTest : public test::ToolkitInputTest {
 protected:
  void SetUp() override {
    ToolkitInputTest::SetUp();
    // No list of the host registers the class: a host that wants it does.
    script::Registrar r(L());
    r.BeginModule();
    LuaButtonLegacy::Register(L());
    r.EndModule();
    script::Registrar::ResolveBases(L());
  }
  engine::Ref<LuaButtonLegacy> Button(engine::GameObject& go, const std::string& global = "b") {
    engine::Ref<LuaButtonLegacy> b = go.AddComponent<LuaButtonLegacy>();
    Global(global, b);
    return b;
  }
};

TEST_F(LuaButtonLegacyTest, PointerInputReachesTheSevenEventsByName) {
  engine::Ref<engine::GameObject> go = Target("b", {0, 0});
  engine::Ref<LuaButtonLegacy> b = Button(*go);
  engine::Ref<LuaCmp> owner = Add("owner");
  Run("tbl = {} owner.luaTable = tbl; b.luaCmp = owner "
      "for _, k in ipairs({'Click', 'DoubleClick', 'Press', 'Select', 'Drag', 'Scroll', 'Tooltip'}) do "
      "  tbl['On' .. k] = function(...) Note(k, ...) end; b['Set' .. k](b, 'On' .. k) end");
  Frame();
  Seen();
  MouseDown({5, 5});
  MouseUp({5, 5});
  EXPECT_EQ(Seen(), "Press,T,true|Select,T,true|Press,T,false|Click,T");
  MouseDown({5, 5}, 0.05f);
  MouseUp({5, 5}, 0.05f);
  EXPECT_EQ(Seen(), "Press,T,true|Press,T,false|Click,T|DoubleClick,T");
  MouseDown({5, 5});
  MouseTo({20, 5});
  MouseUp({20, 5});
  EXPECT_EQ(Seen(), "Press,T,true|Drag,T," + Value("Vector2(15, 0)") + "|Press,T,false");
  MouseTo({6, 5});
  engine::Input::Scroll({0, -2});
  Frame();
  EXPECT_EQ(Seen(), "Scroll,T,-2");
  Frame(0.5f);
  Frame(0.6f);
  EXPECT_EQ(Seen(), "Tooltip,T,true");
  MouseTo({7, 5});
  EXPECT_EQ(Seen(), "Tooltip,T,false");
  // Switched off: all seven are silent.
  b->set_enabled(false);
  MouseDown({5, 5});
  MouseTo({15, 5});
  MouseUp({15, 5});
  engine::Input::Scroll({0, 1});
  Frame(0.5f);
  Frame(0.6f);
  go->SendMessage("OnDoubleClick");
  EXPECT_EQ(Seen(), "");
}

// Container or none x function or name x transfer live, destroyed or none x param
// none, false or a table: the press handler's arguments.
TEST_F(LuaButtonLegacyTest, DispatchRows) {
  engine::Ref<engine::GameObject> go = Make("b");
  engine::Ref<LuaButtonLegacy> b = Button(*go);
  engine::Ref<LuaCmp> owner = Add("owner");
  Run("tbl = {OnPress = function(...) Note('name', ...) end}; owner.luaTable = tbl; p = {}");
  Frame();
  for (bool container : {true, false}) {
    for (bool function : {true, false}) {
      for (const char* transfer : {"live", "destroyed", "none"}) {
        for (const char* param : {"none", "false", "table"}) {
          SCOPED_TRACE(std::string(container ? "container " : "no container ") + (function ? "function " : "name ") +
                       transfer + " transfer, param " + param);
          engine::Ref<engine::GameObject> other = Make("other");
          Global("tr", other);
          b->SetLuaCmp(container ? owner : nullptr);
          Run(function ? "b:SetPress(function(...) Note('fn', ...) end)" : "b:SetPress('OnPress')");
          Run(std::string("b.transfer = ") + (std::string(transfer) == "none" ? "false" : "tr"));
          if (std::string(transfer) == "destroyed") other->DestroyImmediate();
          Run(std::string("b.param = ") + (std::string(param) == "none" ? "nil" : std::string(param) == "false" ? "false" : "p"));
          Seen();
          go->SendMessage("OnPress", engine::Value(true));
          std::string expected;
          if (function || container) {
            expected = function ? "fn" : "name";
            if (container) expected += ",T";
            expected += ",true";
            if (std::string(transfer) == "live") expected += ",X";
            if (std::string(param) == "false") expected += ",false";
            if (std::string(param) == "table") expected += ",P";
          }
          EXPECT_EQ(Seen(), expected);
        }
      }
    }
  }
}

TEST_F(LuaButtonLegacyTest, FunctionsNamesAndTheContainerLists) {
  engine::Ref<engine::GameObject> go = Make("b");
  engine::Ref<LuaButtonLegacy> b = Button(*go);
  engine::Ref<LuaCmp> owner = Add("owner");
  engine::Ref<LuaCmp> other = Add("other");
  Run("tbl = {OnClick = function(...) Note('name', ...) end}; owner.luaTable = tbl; other.luaTable = {} "
      "b.luaCmp = owner; f = function(...) Note('fn', ...) end; b:SetClick('OnClick'); b:SetClick(f)");
  const size_t before = owner->onBindLua.size();
  Frame();  // the start joins once and keeps the function: no bind step
  EXPECT_EQ(owner->onBindLua.size(), before);
  Seen();
  go->SendMessage("OnClick");
  EXPECT_EQ(Seen(), "fn,T");
  // The same function again keeps it; a name releases it, so the name takes over.
  Run("b:SetClick(f)");
  go->SendMessage("OnClick");
  EXPECT_EQ(Seen(), "fn,T");
  Run("b:SetClick('OnClick')");
  go->SendMessage("OnClick");
  EXPECT_EQ(Seen(), "name,T");
  // The container's bind drops the functions; the names still work on the new table.
  Run("b:SetClick(f); tbl = {OnClick = function(...) Note('new', ...) end}; owner.luaTable = tbl");
  Seen();
  go->SendMessage("OnClick");
  EXPECT_EQ(Seen(), "new,T");
  // A new container is joined and keeps the function; its bind drops it.
  Run("b:SetClick(f); b.luaCmp = other");
  EXPECT_EQ(owner->onBindLua.size(), before - 1);
  Seen();
  go->SendMessage("OnClick");
  EXPECT_EQ(Value("#seen"), "1");
  Run("other.luaTable = {OnClick = function() note('other') end}");
  Seen();
  go->SendMessage("OnClick");
  EXPECT_EQ(Seen(), "other");
  // None drops the functions.
  Run("b:SetClick(f); b.luaCmp = nil");
  go->SendMessage("OnClick");
  EXPECT_EQ(Seen(), "");
  // ClearEvent clears names, functions and the param.
  Run("b.luaCmp = owner; b:SetClick('OnClick', {}); b:ClearEvent()");
  go->SendMessage("OnClick");
  EXPECT_EQ(Seen(), "");
  EXPECT_EQ(Value("b.param"), "nil");
}

TEST_F(LuaButtonLegacyTest, TransferWritesKeepALiveOne) {
  engine::Ref<engine::GameObject> go = Make("b");
  Button(*go);
  engine::Ref<engine::GameObject> other = Make("other");
  Global("o", other);
  Run("b.transfer = o; b.transfer = true");
  EXPECT_EQ(Value("b.transfer == o"), "true");
  // A destroyed transfer is no live one: true makes the button the transfer.
  other->DestroyImmediate();
  EXPECT_EQ(Value("b.transferSelf"), "false");
  Run("b.transfer = true");
  EXPECT_EQ(Value("b.transfer == b"), "true");
  engine::Ref<engine::GameObject> third = Make("third");
  Global("o", third);
  Run("b.transfer = o");
  EXPECT_EQ(Value("b.transferSelf"), "true");
  Run("b.transferSelf = true");
  EXPECT_EQ(Value("b.transfer == b"), "true");
  Run("b.transfer = false");
  EXPECT_EQ(Value("b.transfer"), "nil");
}

TEST_F(LuaButtonLegacyTest, PresentationThroughButtonColourLabelOrColliders) {
  engine::Ref<engine::GameObject> go = Make("b");
  engine::Ref<engine::GameObject> child = Make("child");
  child->transform()->SetParent(go->transform(), false);
  engine::Ref<toolkit::Label> inner = child->AddComponent<toolkit::Label>();
  child->SetActive(false);
  engine::Ref<toolkit::ButtonColor> colour = go->AddComponent<toolkit::ButtonColor>();
  engine::Ref<LuaButtonLegacy> b = Button(*go);
  EXPECT_EQ(b->mLbl.Get(), inner.Get());
  EXPECT_EQ(b->mToolkitButton.Get(), colour.Get());
  Run("b.isEnabled = false");
  EXPECT_FALSE(colour->isEnabled());
  EXPECT_TRUE(b->enabled());
  EXPECT_EQ(Value("b.isEnabled"), "false");
  Run("b.text = 'hi'; b.labelColor = Color(1, 0, 0, 1); b.color = Color(0, 1, 0, 1)");
  EXPECT_EQ(inner->text(), "hi");
  EXPECT_EQ(inner->color(), engine::Color(1, 0, 0, 1));
  EXPECT_EQ(colour->defaultColor(), engine::Color(0, 1, 0, 1));
  EXPECT_EQ(Value("b.text .. tostring(b.color == Color(0, 1, 0, 1))"), "hitrue");
  // Without a label the text and its colour read nil and writes, of any type, do nothing.
  Run("b.label = nil; b.text = {}; b.labelColor = 3");
  EXPECT_EQ(Value("tostring(b.text) .. tostring(b.labelColor)"), "nilnil");
  // Without the component: the 3-D collider, else the 2-D one, else false.
  Run("b.toolkitBtn = nil");
  EXPECT_EQ(Value("b.isEnabled"), "false");
  EXPECT_EQ(Value("b.color"), "nil");
  Run("b.isEnabled = true");
  engine::Ref<engine::BoxCollider2D> flat = go->AddComponent<engine::BoxCollider2D>();
  flat->set_enabled(false);
  engine::Ref<engine::BoxCollider> box = go->AddComponent<engine::BoxCollider>();
  Run("b.isEnabled = false");
  EXPECT_FALSE(box->enabled());
  EXPECT_EQ(Value("b.isEnabled"), "false");
  box->DestroyImmediate();
  Run("b.isEnabled = true");
  EXPECT_TRUE(flat->enabled());
  EXPECT_EQ(Value("b.isEnabled"), "true");
  // The widget on its own object takes the colour.
  engine::Ref<toolkit::Widget> w = go->AddComponent<toolkit::Widget>();
  Run("b.color = Color(0, 0, 1, 1)");
  EXPECT_EQ(w->color(), engine::Color(0, 0, 1, 1));
}

}  // namespace
}  // namespace orlith
