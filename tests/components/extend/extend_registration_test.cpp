// Which classes answer the library's names, through the binder's hooks and through
// the real host's start-up.

#include <gtest/gtest.h>

#include <string>

#include "tests/components/components_fixture.h"
#include "tests/components/extend/extend_fixture.h"

namespace orlith {
namespace {

// The library's functions and read-only properties.
constexpr const char* kFunctions[] = {
    "GetCmp",         "GetCmps",         "AddCmp",       "DesCmp",        "DesCmps",
    "GetCmpLua",      "GetCmpLuas",      "GetIdleLuaCmp", "GetLuaSrf",     "GetCmpInChilds",
    "GetCmpsInChilds", "GetParentCmp",   "GetParentCmps", "GetCmpInParent", "GetCmpsInParent",
    "Child",          "ChildWidget",     "ChildBtn",     "GetAllChild",   "ChildIsActSelf",
    "ActChild",       "ActAllChild",     "AddChild",     "SetParent",     "SetLayer",
    "Destruct",       "DesChild",        "DesAllChild",  "GetScreen",     "GetMousePos",
};
constexpr const char* kProperties[] = {"widget", "luaCmp",        "luaC",   "anima",  "luaBtn",
                                       "cmpLua", "luaSrf",        "tparent", "localPosition", "localX",
                                       "localY", "localZ",        "localScale", "localEuler", "mousePos"};

// A Lua check that every name answers on every receiver in `receivers`: functions
// are functions, properties read without "does not exist".
std::string AnswersAll(const std::string& receivers) {
  std::string code = "local missing = {} for _, r in ipairs({" + receivers + "}) do\n";
  code += "  for _, n in ipairs({";
  for (const char* f : kFunctions) code += std::string("'") + f + "',";
  code += "}) do if type(r[n]) ~= 'function' then missing[#missing + 1] = n end end\n";
  code += "  for _, n in ipairs({";
  for (const char* p : kProperties) code += std::string("'") + p + "',";
  code += "}) do local ok, e = pcall(function() return r[n] end)\n"
          "    if not ok and tostring(e):find('does not exist') then missing[#missing + 1] = n end end\n";
  code += "end return table.concat(missing, ',')";
  return code;
}

class ExtendRegistration : public test::ExtendTest {};

TEST_F(ExtendRegistration, ComponentsAndSceneObjectsAnswerEveryName) {
  engine::GameObject* go = Go("go");
  Add<engine::BoxCollider>(go, "box");
  Add<LuaContainer>(go, "container");
  Global("tr", go->transform());
  EXPECT_EQ(Text("(function() " + AnswersAll("go, box, container, tr") + " end)()"), "");
  // A transform's own members stay first.
  EXPECT_EQ(Text("tr.localX"), "0");
  EXPECT_EQ(Text("type(tr.SetParent)"), "function");
}

// The activation and self-destroying members are the components' own: a scene
// object answers its own "SetActive" and flags, and nothing for the other two.
TEST_F(ExtendRegistration, OnlyComponentsAnswerTheComponentMembers) {
  engine::GameObject* go = Go("go");
  Add<engine::BoxCollider>(go, "box");
  go->SetActive(false);
  struct Case {
    std::string expr;
    std::string result;
  };
  const Case cases[] = {
      {"type(box.DestructIfOnly)", "function"}, {"type(box.DestroyOther)", "function"},
      {"type(box.SetActive)", "function"},      {"box.activeSelf", "false"},
      {"box.activeInHierarchy", "false"},       {"type(go.DestructIfOnly)", "nil"},
      {"type(go.DestroyOther)", "nil"},         {"go.SetActive == box.SetActive", "false"},
      {"go.activeSelf", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(Text(c.expr), c.result);
  }
  Run("box:SetActive(true)");
  EXPECT_TRUE(go->activeSelf());
}

// The host's start-up registers the same members through the components' install.
class ExtendInHost : public test::ComponentsTest {};

TEST_F(ExtendInHost, TheHostsStartUpInstallsTheLibrary) {
  Start();
  engine::Ref<LuaCmp> cmp = Add("cmp");
  Run("go = cmp.gameObject");
  EXPECT_EQ(Value("(function() " + AnswersAll("go, cmp, cmp.transform") + " end)()"), "");
  Run("arr = cmp:GetCmpsInParent('Orlith.LuaCmp')");
  EXPECT_EQ(Value("cmp.luaCmp == cmp and go:GetCmp('LuaCmp') == cmp"), "true");
  // The view holders' classes come with the engine classes.
  Run("wrap = go:AddCmp('Orlith.LuaWrapViewHolder') rot = go:AddCmp('Orlith.LuaRotationViewHolder')");
  EXPECT_EQ(Value("wrap.onItemInit .. ',' .. rot.onItemAlign"), "OnWrapGridInitItem,OnRotationViewAlignItem");
}

}  // namespace
}  // namespace orlith
