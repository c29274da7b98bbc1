// Every message of the lookup functions, raised from real Lua and compared whole.

#include <gtest/gtest.h>

#include <string>

#include "tests/components/extend/extend_fixture.h"

namespace orlith {
namespace {

using test::ExtendTest;

constexpr const char* kTail = "] must be GameObject or Component and alive";

struct Row {
  std::string code;
  std::string message;
};

class ExtendErrors : public ExtendTest {
 protected:
  void SetUp() override {
    ExtendTest::SetUp();
    engine::GameObject* go = Go("go");
    Add<engine::BoxCollider>(go);
    Dead();
  }
  void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.code);
      EXPECT_EQ(ErrorOf(row.code), row.message);
    }
  }
};

// One row per failure of each function whose receiver error names the value's type:
// no argument, nil, a number, a destroyed component, a wrong second argument and
// (with a flag) a non-boolean flag.
TEST_F(ExtendErrors, NamedReceiverFunctionsRaiseTheirTableTexts) {
  struct Function {
    std::string name;
    std::string usage;
    int fewer;         // the count the too-few text names
    bool second;       // has a second-argument text
    bool flag;         // position 3 is a checked boolean
    std::string wrongSecond;  // its own text when it differs from usage's
  };
  const Function functions[] = {
      {"GetCmp", "GetCmp(GameObject/Component, string/Type)", 2, true, false, ""},
      {"GetCmps", "GetCmps(GameObject/Component, string/Type)", 2, true, false, ""},
      {"AddCmp", "AddCmp(GameObject/Component, string/Type)", 2, true, false, ""},
      {"DesCmp", "DesCmp(GameObject/Component, string/Type...)", 1, false, false, ""},
      {"DesCmps", "DesCmps(GameObject/Component, string/Type...)", 1, false, false, ""},
      {"GetCmpInChilds", "GetCmpInChilds(GameObject/Component, string/Type, bool self = true)", 2, true, true, ""},
      {"GetCmpsInChilds", "GetCmpsInChilds(GameObject/Component, string/Type, bool self = true)", 2, true, true, ""},
      {"GetParentCmp", "GetParentCmp(GameObject/Component, string/Type)", 1, true, false, ""},
      {"GetParentCmps", "GetParentCmps(GameObject/Component, string/Type)", 2, true, false, ""},
      {"GetCmpInParent", "GetCmpInParent(GameObject/Component, string/Type, bool inactive = true)", 2, true, true,
       ""},
      {"GetCmpsInParent", "GetCmpsInParent(GameObject/Component, string/Type, bool inactive = true)", 2, true, true,
       ""},
  };
  // GetParentCmp needs a parent before it reads position 2.
  Go("child", engine::GameObject::Find("go").Get());
  for (const Function& f : functions) {
    SCOPED_TRACE(f.name);
    const std::string call = "go." + f.name;
    std::vector<Row> rows = {
        {call + "()", f.usage + " requires at least " + std::to_string(f.fewer) + " params"},
        {call + "(nil, 'BoxCollider')", f.usage + " the first param[null" + kTail},
        {call + "(3, 'BoxCollider')", f.usage + " the first param[number" + kTail},
        {call + "(dead, 'BoxCollider')", f.usage + " the first param[LuaCmp" + kTail},
        {call + "({}, 'BoxCollider')", f.usage + " the first param[table" + kTail},
    };
    if (f.second) {
      const std::string receiver = f.name == "GetParentCmp" || f.name == "GetParentCmps" ? "child" : "go";
      for (const char* wrong : {"true", "3", "{}", "nil"}) {
        rows.push_back({receiver + ":" + f.name + "(" + wrong + ")", f.usage + " the second param must be string or Type"});
      }
    }
    if (f.flag) {
      rows.push_back({"go:" + f.name + "(tCollider, 1)", "boolean expected, got number"});
      rows.push_back({"go:" + f.name + "(tCollider, nil)", "boolean expected, got nil"});
    }
    Check(rows);
  }
}

TEST_F(ExtendErrors, FixedReceiverFunctionsRaiseTheirTableTexts) {
  const std::string lua = "GetCmpLua(GameObject/Component, LuaTable class = null)";
  const std::string luas = "GetCmpLuas(GameObject/Component, LuaTable class = null)";
  const std::string idle = "GetIdleLuaCmp(GameObject/Component, Type cmpType = null, bool autoCreate = false)";
  const std::string luaReceiver = lua + " arg 1 must be Gameobject/Componet";
  const std::string idleReceiver = idle + " arg 1 must be Gameobject/Componet and alive";
  Check({
      {"go.GetCmpLua()", lua + " requires at least 2 params"},
      {"go.GetCmpLua(nil)", luaReceiver},
      {"go.GetCmpLua(3)", luaReceiver},
      {"go.GetCmpLua(dead)", luaReceiver},
      {"go:GetCmpLua({})", lua + ", class.is missing"},
      {"go:GetCmpLua(nil, 3)", "Type expected, got number"},
      {"go.GetCmpLuas()", luas + " requires at least 2 params"},
      {"go.GetCmpLuas(nil)", luaReceiver},  // names GetCmpLua, as the scripts know it
      {"go.GetCmpLuas(3)", luaReceiver},
      {"go.GetCmpLuas(dead)", luaReceiver},
      {"go:GetCmpLuas({})", luas + ", class.is missing"},
      {"go:GetCmpLuas(nil, 'x')", "Type expected, got string"},
      {"go.GetIdleLuaCmp()", idle + " requires at least 2 params"},
      {"go.GetIdleLuaCmp(nil)", idleReceiver},
      {"go.GetIdleLuaCmp(3)", idleReceiver},
      {"go.GetIdleLuaCmp(dead)", idleReceiver},
      {"go:GetIdleLuaCmp('LuaCmp')", "Type expected, got string"},
      {"go:GetIdleLuaCmp(tLuaCmp)", idle + " arg type must Inherited from LuaCmp or null"},
      {"go:GetIdleLuaCmp(tCollider)", idle + " arg type must Inherited from LuaCmp or null"},
      {"go.GetLuaSrf()", "GetCmp(GameObject/Component) requires at least 1 params"},
  });
}

TEST_F(ExtendErrors, TypedPropertiesAndRegistryAndEngineFailures) {
  const std::string typed = "GetCmp(GameObject/Component the first param[";
  Check({
      {"luaCmpOf()", "GetCmp(GameObject/Component) requires at least 1 params"},
      {"luaCmpOf(nil)", typed + "null" + kTail},
      {"luaCmpOf({})", typed + "table" + kTail},
      {"luaCmpOf(3)", typed + "number" + kTail},
      {"luaCmpOf(tLuaCmp)", typed + "Type" + kTail},
      // Names the type registry does not know.
      {"go:GetCmps('Nowhere.Thing')", "TypeUtil.GetType can not find type by name : Nowhere.Thing"},
      {"go:AddCmp('Nowhere.Thing')", "TypeUtil.GetType can not find type by name : Nowhere.Thing"},
      {"go:DesCmps('Nowhere.Thing')", "TypeUtil.GetType can not find type by name : Nowhere.Thing"},
      {"go:GetCmpInChilds('Nowhere.Thing')", "TypeUtil.GetType can not find type by name : Nowhere.Thing"},
      {"go:GetCmpInParent('Nowhere.Thing', false)", "TypeUtil.GetType can not find type by name : Nowhere.Thing"},
      // The engine refuses these; the script hears why.
      {"go:AddCmp('Engine.Collider')", "Cannot add component of abstract type \"Engine.Collider\" to go"},
      {"go:AddCmp('Engine.GameObject')",
       "AddComponent asking for \"Engine.GameObject\" which is not a component type (go)"},
      {"go:AddCmp(tTransform)", "Cannot add a second transform (Engine.Transform) to go"},
      // The engine-search branch has its own usage text.
      {"go:GetCmpInParent(true, false)",
       "GetCmpInP(GameObject/Component, string/Type, bool inactive = true) the second param must be string or Type"},
  });
}

}  // namespace
}  // namespace orlith
