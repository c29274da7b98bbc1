// Typed properties and functions of the registrar: member pointers, callables,
// receiver rules, read-only properties and the layer's messages.
#include <gtest/gtest.h>

#include <string>

#include "platform/script/registrar.h"
#include "tests/platform/script/fixture.h"

namespace script::test {

// Bound test object whose members each stand for a different property form: plain data, a const
// field, and a getter and setter over private storage. The first Eval of the read and write test
// expects these starting values, so changing one here means changing that string too.
class Gauge : public engine::Object {
  ENGINE_OBJECT(Gauge, engine::Object)
 public:
  int32_t level = 2;
  float rate = 0.5f;
  std::string label = "fuel";
  const std::string id = "g1";
  bool flag = false;
  int32_t Max() const { return max_; }
  // Clamps negatives to 0, which lets a test tell that a script write went through the setter:
  // g.max = -3 must leave 0, not -3.
  void SetMax(int32_t max) { max_ = max < 0 ? 0 : max; }

 private:
  int32_t max_ = 10;
};
ENGINE_DEFINE_TYPE(Gauge, "Test.Script.Gauge", "Test.Module")

namespace {

// Bound below as static properties. Being globals, they outlive a test, so SetUp puts both back
// before registering.
int32_t gLimit = 7;
std::string gMode = "idle";

// A rule with messages of its own, as bindings with older texts keep them.
template <Literal Word>
struct NamedSelf {
  // Reads the receiver at stack index 1 and turns a null result into an error built from Word:
  // "level" gives "Gauge.get_level needs a gauge".
  static Gauge* Get(lua_State* L) {
    Gauge* g = CheckObject<Gauge>(L, 1);
    if (!g) RaiseError(L, std::string("Gauge.get_") + std::string(std::string_view(Word)) + " needs a gauge");
    return g;
  }
  static Gauge* Set(lua_State* L) {
    Gauge* g = CheckObject<Gauge>(L, 1);
    if (!g) RaiseError(L, std::string("Gauge.set_") + std::string(std::string_view(Word)) + " needs a gauge");
    return g;
  }
};

class TypedMembersTest : public StateTest {
 protected:
  // The base SetUp has to run first because the registrar works on L. The class is then bound
  // under the module, and one object is shared between C++ and Lua.
  void SetUp() override {
    StateTest::SetUp();
    gLimit = 7;
    gMode = "idle";
    Registrar r(L);
    r.BeginModule();
    r.BeginClass<Gauge>("Test.Gauge");
    r.Property<&Gauge::level>("level");                   // data member: read and write
    r.Property<&Gauge::rate>("rate");
    r.Property<&Gauge::label>("label");
    r.Property<&Gauge::id>("id");                         // const member: read-only
    // The member itself is writable in C++; the nullptr in the setter's place is what makes script
    // writes fail.
    r.Property<&Gauge::flag, nullptr>("flagView");        // asked read-only
    r.Property<&Gauge::Max, &Gauge::SetMax>("max");       // member functions
    // Integer arithmetic in both directions: writing 70 stores level 7, while 75 would also store
    // 7 and read back as 70.
    r.Property<[](const Gauge& g) { return g.level * 10; },
               [](Gauge& g, int32_t v) { g.level = v / 10; }>("deci");  // callables
    r.Property<[](const Gauge& g) { return g.label + "!"; }>("shout");   // callable alone: read-only
    // The rule given first replaces the default receiver check for this property, while the value
    // still goes to level.
    r.Property<NamedSelf<"level">, &Gauge::level>("named");
    r.StaticProperty<&gLimit>("limit");                   // variable: read and write
    r.StaticProperty<[] { return gMode; }, [](std::string v) { gMode = v; }>("mode");
    r.StaticProperty<[] { return gLimit * 2; }>("double");
    r.Function<[](double a, double b) { return a * b; }>("Mul");
    // Bound as a function, the member takes its receiver as the first Lua argument, so g:SetMax(4)
    // passes g and then 4.
    r.Function<&Gauge::SetMax>("SetMax");
    r.EndClass();
    r.EndModule();
    // The fixture's Ref and the Lua global g refer to the same object, so a test can write on one
    // side and check on the other.
    gauge = engine::New<Gauge>();
    PushObject(L, gauge.Get());
    lua_setglobal(L, "g");
  }
  engine::Ref<Gauge> gauge;
};

TEST_F(TypedMembersTest, PropertiesReadAndWriteThroughTheirForm) {
  EXPECT_EQ(Eval("g.level .. ' ' .. g.rate .. ' ' .. g.label .. ' ' .. g.id"), "2 0.5 fuel g1");
  Run("g.level = 5.9; g.rate = 2; g.label = 'oil'; g.max = -3");
  EXPECT_EQ(gauge->level, 5);  // integers truncate toward zero
  EXPECT_EQ(gauge->rate, 2.0f);
  EXPECT_EQ(gauge->label, "oil");
  EXPECT_EQ(gauge->Max(), 0);  // the setter's own rule applies
  Run("g.label = 12");         // a number is a string too
  EXPECT_EQ(gauge->label, "12");

  // The setter divides by ten, so level becomes 7 and the getter multiplies it back to 70.
  Run("g.deci = 70");
  EXPECT_EQ(gauge->level, 7);
  EXPECT_EQ(Eval("g.deci"), "70");
  EXPECT_EQ(Eval("g.shout"), "12!");
  gauge->flag = true;
  EXPECT_EQ(Eval("g.flagView"), "true");

  Run("g.named = 4");
  EXPECT_EQ(Eval("g.named"), "4");

  EXPECT_EQ(Eval("Test.Gauge.limit"), "7");
  Run("Test.Gauge.limit = 9; Test.Gauge.mode = 'run'");
  EXPECT_EQ(gLimit, 9);
  EXPECT_EQ(gMode, "run");
  // double is computed at each read, so it follows the new limit: 9 * 2 = 18.
  EXPECT_EQ(Eval("Test.Gauge.mode .. Test.Gauge.double"), "run18");
}

// Each snippet has to fail with exactly the listed text, because whole strings are compared.
// Mul(2) fails on its argument count, whereas Mul(2, 'x') has the right count and fails on the
// type.
TEST_F(TypedMembersTest, FaultsGetTheLayersMessages) {
  struct Case {
    const char* code;
    const char* error;
  };
  const Case cases[] = {
      {"g.id = 'x'", "property 'Test.Gauge.id' is read-only"},
      {"g.flagView = true", "property 'Test.Gauge.flagView' is read-only"},
      {"g.shout = 'x'", "property 'Test.Gauge.shout' is read-only"},
      {"Test.Gauge.double = 1", "property 'Test.Gauge.double' is read-only"},
      {"g.level = 'high'", "number expected, got string"},
      {"g.label = {}", "string expected, got table"},
      {"g.max = true", "number expected, got boolean"},
      {"g.deci = nil", "number expected, got nil"},
      {"Test.Gauge.limit = {}", "number expected, got table"},
      {"Test.Gauge.mode = false", "string expected, got boolean"},
      {"Test.Gauge.Mul(2)", "no overload for method takes '1' arguments"},
      {"Test.Gauge.Mul(2, 'x')", "number expected, got string"},
      {"g.SetMax(nil, 1)", "Gauge expected, got nil"},
      {"g:SetMax('many')", "number expected, got string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ErrorOf(c.code), c.error);
  }
  // A numeric string converts where a number is wanted, unlike 'x' above: 3 * '4' gives 12.
  EXPECT_EQ(Eval("Test.Gauge.Mul(3, '4')"), "12");
  Run("g:SetMax(4)");
  EXPECT_EQ(gauge->Max(), 4);
}

// A destroyed object is still reachable through g, so each access must be stopped by the receiver
// rule of its property. Level and max use the default one; named uses NamedSelf, whose text also
// tells reads from writes.
TEST_F(TypedMembersTest, DestroyedReceiverMeetsItsRule) {
  gauge->DestroyImmediate();
  // The userdata still names the class it was pushed as.
  EXPECT_EQ(ErrorOf("local _ = g.level"), "Gauge expected, got Gauge");
  EXPECT_EQ(ErrorOf("g.max = 1"), "Gauge expected, got Gauge");
  EXPECT_EQ(ErrorOf("local _ = g.named"), "Gauge.get_level needs a gauge");
  EXPECT_EQ(ErrorOf("g.named = 1"), "Gauge.set_level needs a gauge");
}

}  // namespace
}  // namespace script::test
