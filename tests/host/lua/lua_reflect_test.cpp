#include "host/threads/lua/lua_reflect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "debug/debug_types.h"
#include "debug/hud.h"
#include "debug/lua/hud_lua.h"
#include "host/lua/lua_binder.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/script/any.h"
#include "platform/script/objects.h"
#include "tests/support/lua_state.h"

namespace orlith {
namespace {

using engine::LogType;
using engine::TypeCode;
using engine::Value;

class Probe : public engine::Object {
  ENGINE_OBJECT(Probe, engine::Object)

 public:
  int32_t count = 0;
  std::string label = "probe";
  engine::Ref<engine::Object> link;
  int32_t Add(int32_t n) { return count += n; }
  double Half(double x) { return x / 2; }
  std::string Kind(uint8_t b) { return "byte " + std::to_string(b); }
  engine::Ref<engine::Object> Nobody() { return {}; }
  void Fail() { throw std::runtime_error("probe failed"); }
  int32_t Armor() const { return armor_; }
  void SetArmor(int32_t a) { armor_ = a; }

  static inline int32_t sLevel = 3;
  static inline std::string sTitle;
  static std::string Greet(const std::string& who) { return "hello " + who; }
  static void Nothing() {}
  static int32_t Limit() { return limit_; }
  static void SetLimit(int32_t l) { limit_ = l; }

 private:
  int32_t armor_ = 1;
  static inline int32_t limit_ = 10;
  static int32_t Hidden() { return 99; }
};

class SubProbe : public Probe {
  ENGINE_OBJECT(SubProbe, Probe)
};

// Made only through its one constructor.
class Tagged : public engine::Object {
  ENGINE_OBJECT(Tagged, engine::Object)

 public:
  Tagged() = default;
  explicit Tagged(std::string t) : tag(std::move(t)) {}
  std::string tag;
};

ENGINE_DEFINE_TYPE(Probe, "Test.Reflect.Probe", "Test.Reflect")
ENGINE_DEFINE_TYPE(SubProbe, "Test.Reflect.SubProbe", "Test.Reflect")
ENGINE_DEFINE_TYPE(Tagged, "Test.Reflect.Tagged", "Test.Reflect")

ENGINE_REFLECT(Tagged) {
  r.Field("tag", &Tagged::tag);
  r.Constructor<std::string>();
}

ENGINE_REFLECT(Probe) {
  r.Field("count", &Probe::count);
  r.Field("label", &Probe::label);
  r.Field("link", &Probe::link);
  r.Property("armor", &Probe::Armor, &Probe::SetArmor);
  r.Property("readOnly", &Probe::Armor);
  r.Method("Add", &Probe::Add);
  r.Method("Half", &Probe::Half);
  r.Method("Kind", &Probe::Kind);
  r.Method("Nobody", &Probe::Nobody);
  r.Method("Fail", &Probe::Fail);
  r.StaticField("sLevel", &Probe::sLevel);
  r.StaticField("sTitle", &Probe::sTitle);
  r.StaticProperty("limit", &Probe::Limit, &Probe::SetLimit);
  r.StaticMethod("Greet", &Probe::Greet);
  r.StaticMethod("Nothing", &Probe::Nothing);
  r.StaticMethod("Hidden", &Probe::Hidden, engine::Visibility::Private);
}

constexpr const char* kProbe = "'Test.Reflect.Probe, Test.Reflect'";
constexpr const char* kSubProbe = "'Test.Reflect.SubProbe, Test.Reflect'";

class Reflect : public test::LuaStateTest<> {
 protected:
  void SetUp() override {
    OpenState([](lua_State* fresh) {
      LuaBinder::Bind(fresh);
      LuaReflect::Register(fresh);
    });
    probe_ = engine::New<Probe>();
    script::PushObject(L, probe_.Get());
    lua_setglobal(L, "probe");
    script::PushType(L, &Probe::StaticType());
    lua_setglobal(L, "ProbeType");
    SubProbe::StaticType();  // types enter the registry on first use
    Tagged::StaticType();
    Probe::sLevel = 3;
    Probe::SetLimit(10);
  }
  void TearDown() override { CloseState(); }

  std::string Value(const std::string& expr) { return test::ScriptValueOf(*state_, expr); }
  // What the expression gives as the engine value the functions take.
  engine::Value Given(const std::string& expr) {
    Run("__given = " + expr);
    lua_getglobal(L, "__given");
    engine::Value v = script::ToAny(L, -1).value;
    lua_pop(L, 1);
    return v;
  }

  engine::Player player_;
  engine::LogCapture log_;
  engine::Ref<Probe> probe_;
};

TEST_F(Reflect, TypedNumbersKeepTheirExactType) {
  struct Case {
    const char* expr;
    TypeCode code;
    const char* text;
  };
  const Case cases[] = {
      {"CS.Byte(300)", TypeCode::Byte, "44"},
      {"CS.Byte(-1)", TypeCode::Byte, "255"},
      {"CS.SByte(200)", TypeCode::SByte, "-56"},
      {"CS.Short(40000)", TypeCode::Int16, "-25536"},
      {"CS.UShort(-1)", TypeCode::UInt16, "65535"},
      {"CS.UInt(-1)", TypeCode::UInt32, "4294967295"},
      {"CS.Int(2.9)", TypeCode::Int32, "2"},
      {"CS.Int(-2.9)", TypeCode::Int32, "-2"},
      {"CS.Int(1e10)", TypeCode::Int32, "1410065408"},  // the low 32 bits of 10^10
      {"CS.UInt(1e10)", TypeCode::UInt32, "1410065408"},
      {"CS.Int(0/0)", TypeCode::Int32, "0"},
      {"CS.Int(1/0)", TypeCode::Int32, "0"},
      {"CS.Byte(-1/0)", TypeCode::Byte, "0"},
      {"CS.Int(2^63)", TypeCode::Int32, "0"},
      {"CS.Float(0.1)", TypeCode::Single, "0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    engine::Value v = Given(c.expr);
    EXPECT_EQ(v.code(), c.code);
    EXPECT_EQ(v.ToString(), c.text);
  }
  EXPECT_EQ(Given("CS.Float(0.1)").To<float>(), 0.1f);
}

TEST_F(Reflect, TypedNumbersCheckTheirArgument) {
  for (const char* name : {"Byte", "SByte", "Short", "UShort", "Int", "UInt", "Float"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErrorOf(std::string("CS.") + name + "()"), std::string("invalid arguments to method: LuaReflect.") + name);
    EXPECT_EQ(ErrorOf(std::string("CS.") + name + "(1, 2)"),
              std::string("invalid arguments to method: LuaReflect.") + name);
    EXPECT_NE(ErrorOf(std::string("CS.") + name + "('x')").find("number expected"), std::string::npos);
  }
}

TEST_F(Reflect, AnInt32ParameterNeedsATypedNumber) {
  EXPECT_NE(ErrorOf("CS.Call(probe, 'Add', 5)").find("Add"), std::string::npos);
  EXPECT_EQ(probe_->count, 0);
  EXPECT_EQ(Value("CS.Call(probe, 'Add', CS.Int(5))"), "5");
  EXPECT_EQ(Value("CS.Call(probe, 'Half', 5)"), "2.5");
  EXPECT_EQ(Value("CS.Call(probe, 'Kind', CS.Byte(300))"), "byte 44");
}

TEST_F(Reflect, AValueWithNoConversionToTheSlotIsAnErrorNamingTheArgumentAndWhatItIs) {
  auto dead = engine::New<Probe>();
  script::PushObject(L, dead.Get());
  lua_setglobal(L, "dead");
  dead->DestroyImmediate();
  Run("go = Engine.GameObject.Create('keep')");
  struct Case {
    const char* code;
    const char* message;
  };
  const Case cases[] = {
      // Lua values without a framework value: read as nothing, they fitted every
      // slot that takes nothing.
      {"CS.SetProperty(go, 'name', {})", "CS.SetProperty argument 3 (Engine.GameObject.name): table has no conversion to String"},
      {"CS.Call(go, 'CompareTag', {})", "CS.Call argument 3 (Engine.GameObject.CompareTag): table has no conversion to String"},
      {"CS.SetValue(probe, 'label', print)", "CS.SetValue argument 3 (Test.Reflect.Probe.label): function has no conversion to String"},
      {"CS.SetValue(probe, 'link', coroutine.create(print))", "argument 3 (Test.Reflect.Probe.link): thread has no conversion to Object"},
      {"CS.SetSValue(ProbeType, 'sTitle', {})", "CS.SetSValue argument 3 (Test.Reflect.Probe.sTitle): table has no conversion to String"},
      {"CS.SetSProperty(ProbeType, 'limit', {})", "CS.SetSProperty argument 3 (Test.Reflect.Probe.limit): table has no conversion to Int32"},
      {"CS.SCall(ProbeType, 'Greet', {})", "CS.SCall argument 3 (Test.Reflect.Probe.Greet): table has no conversion to String"},
      {"CS.CreateInstance('Test.Reflect.Tagged, Test.Reflect', {})", "CS.CreateInstance argument 2 (Test.Reflect.Tagged.ctor): table has no conversion to String"},
      // A destroyed object stands for no object: only an object slot takes it.
      {"CS.SetValue(probe, 'label', dead)", "argument 3 (Test.Reflect.Probe.label): a destroyed object has no conversion to String"},
      {"CS.SCall(ProbeType, 'Greet', dead)", "CS.SCall argument 3 (Test.Reflect.Probe.Greet): a destroyed object has no conversion to String"},
      // Values with a framework value that the slot does not take.
      {"CS.SetValue(probe, 'label', 5)", "CS.SetValue argument 3 (Test.Reflect.Probe.label): Double has no conversion to String"},
      {"CS.SetValue(probe, 'count', true)", "argument 3 (Test.Reflect.Probe.count): Boolean has no conversion to Int32"},
      {"CS.SetValue(probe, 'link', 'text')", "argument 3 (Test.Reflect.Probe.link): String has no conversion to Object"},
      {"CS.SetProperty(probe, 'armor', 2.5)", "argument 3 (Test.Reflect.Probe.armor): Double has no conversion to Int32"},
      {"CS.Call(probe, 'Kind', probe)", "CS.Call argument 3 (Test.Reflect.Probe.Kind): Test.Reflect.Probe has no conversion to Byte"},
      {"CS.Call(probe, 'Add', 5)", "CS.Call argument 3 (Test.Reflect.Probe.Add): Double has no conversion to Int32"},
      {"CS.Call(probe, 'Kind', false)", "CS.Call argument 3 (Test.Reflect.Probe.Kind): Boolean has no conversion to Byte"},
      {"CS.Call(probe, 'Half', {}, 2)", "No overload of Test.Reflect.Probe.Half takes (table, Double)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    std::string message = ErrorOf(c.code);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
  EXPECT_EQ(Value("go.name"), "keep");
  EXPECT_EQ(probe_->label, "probe");
  EXPECT_EQ(probe_->count, 0);
  EXPECT_FALSE(probe_->link.Live());
  EXPECT_EQ(Probe::sTitle, "");
  EXPECT_EQ(Probe::Limit(), 10);

  // The conversions that stay: nil into a slot that takes nothing, a destroyed object
  // into an object slot, numbers that widen, a constructor that fits.
  Run("CS.SetValue(probe, 'link', probe)");
  Run("CS.SetValue(probe, 'link', dead)");
  EXPECT_FALSE(probe_->link.Live());
  Run("CS.SetValue(probe, 'label', nil)");
  EXPECT_EQ(probe_->label, "");
  EXPECT_EQ(Value("CS.Call(probe, 'Half', CS.Int(5))"), "2.5");
  EXPECT_EQ(Value("CS.GetValue(CS.CreateInstance('Test.Reflect.Tagged, Test.Reflect', 'red'), 'tag')"), "red");
}

TEST_F(Reflect, StaticMembersOfTheTypeItself) {
  EXPECT_EQ(Value(std::string("CS.SCall(") + kProbe + ", 'Greet', 'you')"), "hello you");
  // A type object serves as well as a name.
  EXPECT_EQ(Value("CS.SCall(ProbeType, 'Greet', 'me')"), "hello me");
  EXPECT_EQ(Value(std::string("select('#', CS.SCall(") + kProbe + ", 'Nothing'))"), "0");
  EXPECT_EQ(Value(std::string("CS.SCall(") + kProbe + ", 'Hidden')"), "99");  // non-public by design
  EXPECT_EQ(Value(std::string("CS.GetSValue(") + kProbe + ", 'sLevel')"), "3");
  Run(std::string("CS.SetSValue(") + kProbe + ", 'sLevel', CS.Int(7))");
  EXPECT_EQ(Probe::sLevel, 7);
  EXPECT_EQ(Value(std::string("select('#', CS.GetSValue(") + kProbe + ", 'sTitle'))"), "1");
  EXPECT_EQ(Value(std::string("select('#', CS.GetSValue(") + kProbe + ", 'missing'))"), "0");
  Run(std::string("CS.SetSValue(") + kProbe + ", 'missing', 1)");
  EXPECT_EQ(Value(std::string("CS.GetSProperty(") + kProbe + ", 'limit')"), "10");
  Run(std::string("CS.SetSProperty(") + kProbe + ", 'limit', CS.Int(12))");
  EXPECT_EQ(Probe::Limit(), 12);
  EXPECT_NE(ErrorOf(std::string("CS.SetSValue(") + kProbe + ", 'sLevel', 'text')").size(), 0u);
  EXPECT_EQ(log_.Count(LogType::Warning), 0);
}

TEST_F(Reflect, InheritedStaticsAreNotFound) {
  EXPECT_EQ(Value(std::string("select('#', CS.GetSValue(") + kSubProbe + ", 'sLevel'))"), "0");
  EXPECT_EQ(Value(std::string("select('#', CS.GetSProperty(") + kSubProbe + ", 'limit'))"), "0");
  EXPECT_NE(ErrorOf(std::string("CS.SCall(") + kSubProbe + ", 'Greet', 'x')").size(), 0u);
}

TEST_F(Reflect, InstanceMembersOfTheRunTimeType) {
  Run("sub = CS.CreateInstance(" + std::string(kSubProbe) + ")");
  EXPECT_EQ(Value("CS.Call(sub, 'Add', CS.Int(2))"), "2");  // inherited method
  EXPECT_EQ(Value("CS.GetValue(probe, 'label')"), "probe");
  Run("CS.SetValue(probe, 'label', 'renamed')");
  EXPECT_EQ(probe_->label, "renamed");
  Run("CS.SetValue(probe, 'link', sub)");
  EXPECT_TRUE(probe_->link.Live());
  EXPECT_EQ(Value("CS.GetValue(probe, 'link') == sub"), "true");
  EXPECT_EQ(Value("CS.GetProperty(probe, 'armor')"), "1");
  Run("CS.SetProperty(probe, 'armor', CS.Int(4))");
  EXPECT_EQ(probe_->Armor(), 4);
  EXPECT_EQ(Value("select('#', CS.GetValue(probe, 'missing'))"), "0");
  EXPECT_EQ(Value("select('#', CS.Call(probe, 'Nobody'))"), "0");  // a null object: no result
  EXPECT_NE(ErrorOf("CS.Call(probe, 'Fail')").find("probe failed"), std::string::npos);
  EXPECT_NE(ErrorOf("CS.SetProperty(probe, 'readOnly', CS.Int(1))").size(), 0u);
  EXPECT_NE(ErrorOf("CS.Call(probe, 'Missing')").size(), 0u);
}

TEST_F(Reflect, EachFunctionWarnsOfWrongUsageAndOfNoTypeOrTarget) {
  struct Case {
    const char* usage;     // wrong arguments
    const char* noTarget;  // no type or target
    const char* warning;
    const char* targetWarning;
  };
  const Case cases[] = {
      {"CS.CreateInstance()", "CS.CreateInstance('No.Such.Type')",
       "create cs instance need param (type/type name, param...)",
       "create cs instance param must [type] or [type name]"},
      {"CS.SCall('x')", "CS.SCall('No.Such.Type', 'f')",
       "call cs static method need param (type/type name, method name, param...)",
       "call cs static method first param must [type] or [type name]"},
      {"CS.GetSValue('x', 1)", "CS.GetSValue(5, 'f')", "get cs static field need param (type/type name, field name)",
       "get cs static field first param mmust [type] or [type name]"},
      {"CS.GetSProperty('x')", "CS.GetSProperty({}, 'p')",
       "get cs static property need param (type/type name, property name, index...)",
       "get cs static property first param mmust [type] or [type name]"},
      {"CS.SetSValue('x', 'f')", "CS.SetSValue('No.Such.Type', 'f', 1)",
       "set cs static field need param (type/type name, field name, value)",
       "set cs static field first param mmust [type] or [type name]"},
      {"CS.SetSProperty('x', 'p')", "CS.SetSProperty('No.Such.Type', 'p', 1)",
       "set cs static property need param (type/type name, property name, value, index...)",
       "set cs static property first param mmust [type] or [type name]"},
      {"CS.Call(probe)", "CS.Call(nil, 'Add')", "call cs instance method need param (target, method name, param...)",
       "call cs instance method target can not be null!"},
      {"CS.GetValue(probe)", "CS.GetValue(5, 'count')", "get cs instance field need param (target, field name)",
       "get cs instance field target can not be null!"},
      {"CS.GetProperty(probe, 1)", "CS.GetProperty(nil, 'armor')",
       "get cs instance property need param (target, property name, index...)",
       "get cs instance property target can not be null!"},
      {"CS.SetValue(probe, 'count')", "CS.SetValue(nil, 'count', 1)",
       "set cs instance field need param (target, field name, value)", "set cs instance field target can not be null!"},
      {"CS.SetProperty(probe, 'armor')", "CS.SetProperty(nil, 'armor', 1)",
       "set cs instance property need param (target, property name, value, index...)",
       "set cs instance property target can not be null!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usage);
    log_.Clear();
    EXPECT_EQ(Value(std::string("select('#', ") + c.usage + ")"), "0");
    EXPECT_TRUE(log_.Contains(LogType::Warning, c.warning));
    log_.Clear();
    EXPECT_EQ(Value(std::string("select('#', ") + c.noTarget + ")"), "0");
    EXPECT_TRUE(log_.Contains(LogType::Warning, c.targetWarning));
  }
}

TEST_F(Reflect, CreateInstanceMakesObjectsButNoOrphanSceneParts) {
  EXPECT_EQ(Value(std::string("CS.GetValue(CS.CreateInstance(") + kProbe + "), 'label')"), "probe");
  for (const char* type : {"'Engine.GameObject, Engine.CoreModule'", "'Engine.Transform, Engine.CoreModule'"}) {
    SCOPED_TRACE(type);
    std::string message = ErrorOf(std::string("CS.CreateInstance(") + type + ")");
    EXPECT_NE(message.find("CS.CreateInstance can not make Engine."), std::string::npos) << message;
  }
}

TEST_F(Reflect, TheLoaderSwitchesAreOutOfReach) {
  for (const char* name : {"'LuaFileLoader'", "'Orlith.LuaFileLoader'", "'LuaFileLoader, Orlith.Core'"}) {
    SCOPED_TRACE(name);
    log_.Clear();
    EXPECT_EQ(Value(std::string("select('#', CS.SCall(") + name + ", 'AllowUnsignedScripts', true))"), "0");
    EXPECT_TRUE(log_.Contains(LogType::Warning, "call cs static method first param must [type] or [type name]"));
  }
}

// The screen text overlay reached as its page says, from a script that made it by
// name, the way the demo does.
TEST_F(Reflect, TheOverlaysDeclaredMembersAnswerCs) {
  EnsureDebugTypes();
  HudLua::Register(L);
  Run(R"(
    hud = Engine.GameObject.Create("Camera"):AddComponent("HUD")
    local fps = CS.Call(hud, "AddElement", CS.Int(HUD.Style.FPS), "FPS {0:F1}")
    assert(fps.style == HUD.Style.FPS and fps.content == "FPS {0:F1}")
    local plain = CS.Call(hud, "AddElement", CS.Int(HUD.Style.None))
    assert(plain.content == "" and hud:GetElement(1) == plain)
    assert(CS.GetProperty(hud, "elementCount") == 2)
    CS.Call(hud, "SetScreen", CS.Float(800), CS.Float(600))
    CS.SetValue(hud, "fpsUpdateInterval", CS.Float(2))
    assert(CS.GetValue(hud, "fpsUpdateInterval") == 2)
  )");
  engine::Ref<HUD> hud(engine::Cast<HUD>(Given("hud").object()));
  ASSERT_TRUE(hud.Live());
  EXPECT_EQ(hud->elementCount(), 2);
  EXPECT_EQ(hud->screen(), engine::Vector2(800, 600));
  EXPECT_EQ(hud->fpsUpdateInterval, 2.0f);
  // Shapes the members do not take are the reflection's errors.
  const std::pair<const char*, const char*> wrong[] = {
      {"CS.Call(hud, 'AddElement', 'FPS')", "CS.Call argument 3 (Orlith.HUD.AddElement): String has no conversion to Int32"},
      {"CS.Call(hud, 'SetScreen', CS.Float(800))", "No overload of Orlith.HUD.SetScreen"},
      {"CS.SetProperty(hud, 'elementCount', CS.Int(1))", "elementCount"},
  };
  for (const auto& [code, message] : wrong) {
    SCOPED_TRACE(code);
    EXPECT_NE(ErrorOf(code).find(message), std::string::npos) << ErrorOf(code);
  }
}

}  // namespace
}  // namespace orlith
