// Every message of the lookup functions, raised from real Lua and compared whole.

#include <gtest/gtest.h>

#include <string>

#include "tests/components/extend/extend_fixture.h"

namespace orlith {
namespace {

using test::ExtendTest;

// Runs Lua snippets that must fail and compares each error text, as a whole string, with the one
// expected. The tests build tables of snippet and message, mostly by joining a function's usage
// text, a fragment such as the bracketed type name, and the shared ending below, then pass them to
// Check. The snippets depend on Lua globals: go and dead come from this fixture's SetUp, while
// tLuaCmp, tCollider, tTransform and luaCmpOf come from the base fixture. The ending starts with
// the closing bracket, so a usage text plus " the first param[null" and this constant makes one
// full message.
constexpr const char* kTail = "] must be GameObject or Component and alive";

// One expectation: a Lua chunk that must raise, and the complete text it must raise with.
// Spelling, spacing and punctuation all count, so a message reworded in the library needs the same
// edit here.
struct Row {
  std::string code;
  std::string message;
};

// gtest builds a new fixture for each test, so go and dead are fresh every time. Within one test
// all rows share a single Lua state and scene, so a snippet that changed go would be felt by the
// rows after it.
class ExtendErrors : public ExtendTest {
 protected:
  // The base SetUp must come first, because it opens the Lua state into which Go and Dead push
  // their objects as globals.
  void SetUp() override {
    ExtendTest::SetUp();
    engine::GameObject* go = Go("go");
    Add<engine::BoxCollider>(go);
    // The global dead keeps its Lua value after the component is destroyed, which is why messages
    // can still name its class: they read "param[LuaCmp" and not "param[null".
    Dead();
  }
  void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.code);
      // EXPECT, not ASSERT, lets the remaining rows run after a mismatch, and the trace above
      // tells which snippet failed.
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
    // This is wording, not the number of arguments passed: the row using it calls with none at
    // all. GetParentCmp's text says 1 where GetParentCmps's says 2.
    int fewer;         // the count the too-few text names
    // False for DesCmp and DesCmps, which skip arguments that are neither a name nor a type
    // instead of raising, so no such message exists to test.
    bool second;       // has a second-argument text
    // Positions count the receiver, so in go:GetCmpInChilds(tCollider, 1) the receiver is 1,
    // tCollider is 2 and the flag is 3.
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
    // The dot, not a colon, reads the function off go without passing go along. The snippet can
    // then supply any receiver, or none: go.GetCmp() really has zero arguments.
    const std::string call = "go." + f.name;
    // For GetCmp the second row runs go.GetCmp(nil, 'BoxCollider') and expects
    // "GetCmp(GameObject/Component, string/Type) the first param[null] must be GameObject or
    // Component and alive". The second argument is valid throughout, so the receiver is the only
    // thing to complain about.
    std::vector<Row> rows = {
        {call + "()", f.usage + " requires at least " + std::to_string(f.fewer) + " params"},
        {call + "(nil, 'BoxCollider')", f.usage + " the first param[null" + kTail},
        {call + "(3, 'BoxCollider')", f.usage + " the first param[number" + kTail},
        {call + "(dead, 'BoxCollider')", f.usage + " the first param[LuaCmp" + kTail},
        {call + "({}, 'BoxCollider')", f.usage + " the first param[table" + kTail},
    };
    if (f.second) {
      // The parent lookups are called on child, whose parent is go. Since go has no parent,
      // go:GetParentCmp(true) would return nil and raise nothing.
      const std::string receiver = f.name == "GetParentCmp" || f.name == "GetParentCmps" ? "child" : "go";
      // These are pieces of Lua source, so "3" is a number and not a string; numbers are not taken
      // as names here. The written nil still counts as an argument, so the call passes the count
      // check and reaches the type check.
      for (const char* wrong : {"true", "3", "{}", "nil"}) {
        rows.push_back({receiver + ":" + f.name + "(" + wrong + ")", f.usage + " the second param must be string or Type"});
      }
    }
    if (f.flag) {
      rows.push_back({"go:" + f.name + "(tCollider, 1)", "boolean expected, got number"});
      // An explicit nil differs from leaving the flag out: omitting it is allowed, while passing
      // nil is refused like any other non-boolean. Both flag messages come without the function's
      // usage text.
      rows.push_back({"go:" + f.name + "(tCollider, nil)", "boolean expected, got nil"});
    }
    Check(rows);
  }
}

// These receiver errors do not name the value's type, so nil, a number and a destroyed component
// all expect the same text.
TEST_F(ExtendErrors, FixedReceiverFunctionsRaiseTheirTableTexts) {
  const std::string lua = "GetCmpLua(GameObject/Component, LuaTable class = null)";
  const std::string luas = "GetCmpLuas(GameObject/Component, LuaTable class = null)";
  const std::string idle = "GetIdleLuaCmp(GameObject/Component, Type cmpType = null, bool autoCreate = false)";
  // Used for both GetCmpLua and GetCmpLuas. It has no "and alive" ending, unlike the GetIdleLuaCmp
  // text below, yet a destroyed receiver raises it too.
  const std::string luaReceiver = lua + " arg 1 must be Gameobject/Componet";
  const std::string idleReceiver = idle + " arg 1 must be Gameobject/Componet and alive";
  // The too-few text says 2, but one argument is enough to reach the receiver check, as
  // go.GetCmpLua(nil) shows. An empty table fails for lack of a field named is, whereas nil as the
  // class is accepted and checking moves on to position 3. GetIdleLuaCmp wants a Type value, not a
  // name, and refuses LuaCmp itself as well as unrelated types.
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
  // No parenthesis closes this prefix before " the first param[", and the rows must match that.
  // There is no row for dead, because the typed handler returns nil for a destroyed receiver
  // instead of raising.
  const std::string typed = "GetCmp(GameObject/Component the first param[";
  // An explicit false makes GetCmpInParent use the engine search, which resolves names through the
  // type registry. The same flag changes the wording: go:GetCmpInParent(true) reports
  // GetCmpInParent, but with false added it reports GetCmpInP.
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


// The children, hierarchy, destroying and local-value members: the too-few text
// (whose usage may differ from the receiver's), the receiver rows called with
// plausible arguments, and the second-argument text where there is one.
TEST_F(ExtendErrors, ChildHierarchyAndLocalMembersRaiseTheirTableTexts) {
  // The too-few and receiver texts are separate fields because they can name different functions:
  // DesChild reports DestroyChild when called with nothing, but DesChild when the receiver is
  // wrong.
  struct Member {
    std::string name;       // called as go.<name>(...)
    std::string fewer;      // the whole too-few message
    std::string receiver;   // the receiver prefix's usage
    // Lua source without a leading comma; empty when the receiver alone is a complete call.
    std::string args;       // the arguments after the receiver
    std::string wrongCode;  // a call with a wrong second argument; empty: none
    std::string wrong;      // its message
  };
  const std::string child = "GetChild(GameObject/Component, string/int, string/Type)";
  const std::string widget = "GetChildWidget(GameObject/Component, string/int)";
  const std::string btn = "GetChildBtn(GameObject/Component, string/int)";
  const std::string addChild = "AddChild(GameObject/Component, string/GameObject/Component, string name, bool init)";
  // The second-argument messages of SetParent and SetLayer are written out in full in the table,
  // because their usage part differs from these strings by one letter.
  const std::string setParent = "SetParent(GameObject/Component, GameObject/Component/null, bool)";
  const std::string setLayer = "SetLayer(GameObject/Component, GameObject/Component/null, bool)";
  // Only the part after the opening parenthesis, since DesAllChild joins it to two different
  // function names.
  const std::string desAll = "GameObject/Component, GameObject/Component temp = null, string name = null)";
  const Member members[] = {
      {"Child", child + " requires at least 2 params", "Child(GameObject/Component, string/int, string/Type)", "'a'",
       "go:Child({})", child + " the second param must be string or int"},
      {"ChildWidget", widget + " requires at least 2 params", widget, "'a'", "go:ChildWidget(true)",
       widget + " the second param must be string or int"},
      {"ChildBtn", btn + " requires at least 2 params", btn, "'a'", "go:ChildBtn(nil)",
       btn + " the second param must be string or int"},
      {"GetAllChild", "GetAllChild(GameObject/Component, Type type = null) requires at least 1 params",
       "GetAllChild(GameObject/Component, Type type = null)", "", "", ""},
      {"ChildIsActSelf", "ChildActSelf(GameObject/Component, int/string ...) requires at least 2 params",
       "ChildActSelf(GameObject/Component, int/string ...)", "'a'", "", ""},
      {"ActChild", "ActChild(GameObject/Component, bool, int/string ...) requires at least 3 params",
       "ActChild(GameObject/Component, bool, int/string ...)", "true, 'a'", "", ""},
      {"ActAllChild", "ActChild(GameObject/Component, bool) requires at least 2 params",
       "ActChild(GameObject/Component, bool)", "true", "", ""},
      {"AddChild", addChild + " requires at least 1 params", addChild, "'x'", "", ""},
      {"SetParent", setParent + " requires at least 2 params", setParent, "nil", "go:SetParent('root')",
       "SetParent(GameObject/Component, GameObject/Component/nullm, bool) the second param must be string or "
       "GameObject/Component/null"},
      {"SetLayer", setLayer + " requires at least 2 params", setLayer, "5", "go:SetLayer(true)",
       "SetLayer(GameObject/Component, GameObject/Component/nullm, bool) the second param must be string or number "
       "or GameObject/Component"},
      {"Destruct", "Destruct(GameObject/Component, bool) requires at least 1 params",
       "Destruct(GameObject/Component, bool)", "", "", ""},
      {"DesChild", "DestroyChild(GameObject/Component, ...) requires at least 1 params",
       "DesChild(GameObject/Component, ..)", "'a'", "", ""},
      {"DesAllChild", "DestroyChilds(" + desAll + " requires at least 1 params", "DesAllChild(" + desAll, "", "",
       ""},
      {"GetMousePos", "get_mousePos(GameObject/Component, Camera cam = Camera.main) requires at least 1 params",
       "get_mousePos(GameObject/Component, Camera cam = Camera.main)", "", "go:GetMousePos(go)",
       "Camera expected, got GameObject"},
      {"GetScreen", "GetScreenArea(GameObject/Component, Camera cam = Camera.main) requires at least 1 params",
       "GetScreenArea(GameObject/Component, Camera cam = Camera.main)", "", "go:GetScreen(3)",
       "Camera expected, got number"},
  };
  for (const Member& m : members) {
    SCOPED_TRACE(m.name);
    const std::string call = "go." + m.name + "(";
    // For ActChild the arguments are "true, 'a'", so the nil row becomes go.ActChild(nil, true,
    // 'a'). With no arguments, as for Destruct, it is just go.Destruct(nil).
    const std::string rest = m.args.empty() ? ")" : ", " + m.args + ")";
    std::vector<Row> rows = {
        {call + ")", m.fewer},
        {call + "nil" + rest, m.receiver + " the first param[null" + kTail},
        {call + "3" + rest, m.receiver + " the first param[number" + kTail},
        {call + "{}" + rest, m.receiver + " the first param[table" + kTail},
    };
    // Destruct, DesChild and DesAllChild pass over a destroyed receiver quietly.
    if (m.name != "Destruct" && m.name != "DesChild" && m.name != "DesAllChild") {
      rows.push_back({call + "dead" + rest, m.receiver + " the first param[LuaCmp" + kTail});
    }
    // An empty snippet must not become a row: it would run as an empty chunk, which raises
    // nothing.
    if (!m.wrongCode.empty()) rows.push_back({m.wrongCode, m.wrong});
    Check(rows);
  }
  // A destroyed parent is no parent; a string is refused although the text names one.
  Check({{"go:SetParent(dead)", "SetParent(GameObject/Component, GameObject/Component/nullm, bool) the second "
                                "param must be string or GameObject/Component/null"}});
}

// Only a destroyed receiver is tried in the loop, because dead still carries the properties,
// whereas indexing nil fails in Lua itself before any getter or setter runs.
TEST_F(ExtendErrors, LocalValuePropertiesRaiseTheirTableTexts) {
  struct Property {
    std::string name;
    std::string get;       // getter usage (too few)
    std::string receiver;  // getter receiver prefix
    std::string set;       // setter usage
    // Lua source of the right type for the property, so that the write can fail only because of
    // its receiver.
    std::string value;     // a good value to write
  };
  // The single-axis properties share one usage text, so their messages do not tell which axis was
  // used; the trace with the property name does.
  const Property properties[] = {
      {"localPosition", "get_localPosition(GameObject/Component)", "get_localPosition(GameObject/Component,)",
       "set_localPosition(GameObject/Component, Vector3/Vector2)", "Vector3.New(1, 2, 3)"},
      {"localScale", "get_localScale(GameObject/Component)", "get_localScale(GameObject/Component,)",
       "set_localScale(GameObject/Component, Vector3)", "Vector3.New(1, 2, 3)"},
      {"localEuler", "get_localEulerAngles(GameObject/Component)", "get_localEulerAngles(GameObject/Component,)",
       "set_localEulerAngles(GameObject/Component, Vector3)", "Vector3.New(1, 2, 3)"},
      {"localX", "get_localPositionSpecify(GameObject/Component)", "get_localPositionSpecify(GameObject/Component)",
       "set_localPositionSpecify(GameObject/Component, float)", "1"},
      {"localZ", "get_localPositionSpecify(GameObject/Component)", "get_localPositionSpecify(GameObject/Component)",
       "set_localPositionSpecify(GameObject/Component, float)", "1"},
  };
  for (const Property& p : properties) {
    SCOPED_TRACE(p.name);
    // The read needs "return" because a bare field access is not a Lua statement, while an
    // assignment already is one.
    Check({
        {"return dead." + p.name, p.receiver + " the first param[LuaCmp" + kTail},
        {"dead." + p.name + " = " + p.value, p.set + " the first param[LuaCmp" + kTail},
    });
  }
  // With a live receiver, a wrong value gives a bare type message without the setter's usage text.
  // The last row wraps the ending in std::string because two C strings cannot be joined with a
  // plus.
  Check({
      {"go.localX = 'far'", "number expected, got string"},
      {"go.localY = nil", "number expected, got nil"},
      {"go.localPosition = 3", "Vector3 expected, got number"},
      {"return dead.mousePos", "get_mousePos(GameObject/Component, Camera cam = Camera.main) the first param[LuaCmp" +
                                   std::string(kTail)},
  });
}

}  // namespace
}  // namespace orlith
