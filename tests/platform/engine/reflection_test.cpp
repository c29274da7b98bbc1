/*
 * Registers a few small classes, a plain struct and two enums, then reads, writes, calls, copies
 * and creates them by name through the reflection layer. The ENGINE_REFLECT blocks decide what can
 * be found, under which name and with what visibility; the C++ declarations alone do not. The
 * fixture makes sure the types are registered and hands each test a new Unit. Failures come back
 * as ReflectError codes instead of exceptions, and many checks also confirm that a refused
 * operation changed nothing. Several tests expect exact member lists, so adding, removing or
 * reordering registered members means updating them.
 */
#include "platform/engine/reflection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_map>

#include "platform/engine/field_path.h"

namespace engine {
namespace {

enum class Mode : int32_t { Off = 0, Slow = 1, Fast = 2 };
ENGINE_DECLARE_ENUM(Mode);
// The order of the names is kept: Members().front() is expected to be "Off".
ENGINE_DEFINE_ENUM(Mode, "Test.Refl.Mode", "Test.Reflection", {"Off", Mode::Off},
                   {"Slow", Mode::Slow}, {"Fast", Mode::Fast})

enum class Perm : uint8_t { None = 0, Read = 1, Write = 2, Exec = 4, ReadWrite = 3 };
ENGINE_DECLARE_ENUM(Perm);
// As a flags enum it prints and parses combinations. ReadWrite names the value 3 that Read and
// Write already make together, so printing has to prefer the combined name.
ENGINE_DEFINE_FLAGS_ENUM(Perm, "Test.Refl.Perm", "Test.Reflection", {"None", Perm::None},
                         {"Read", Perm::Read}, {"Write", Perm::Write}, {"Exec", Perm::Exec},
                         {"ReadWrite", Perm::ReadWrite})

// A plain class held by value in lists, with a reference inside.
struct Stop {
  ENGINE_PLAIN(Stop)

 public:
  std::string label;
  float wait = 0;
  // A reference inside a value inside a list: copying has to go this deep to redirect it, and
  // paths have to be able to write it in place.
  Ref<Object> target;
};
ENGINE_REFLECT_PLAIN(Stop, "Test.Refl.Stop", "Test.Reflection") {
  r.Field("label", &Stop::label);
  r.Field("wait", &Stop::wait);
  r.Field("target", &Stop::target);
  r.Constructor<>();
  // Both forms are registered, so a Stop can be created by name with no arguments or with all
  // three.
  r.Constructor<std::string, float, Ref<Object>>();
}

class Unit;

class Base : public Object {
  ENGINE_OBJECT(Base, Object)

 public:
  int32_t hp = 10;
  int32_t Armor() const { return armor_; }
  void SetArmor(int32_t a) { armor_ = a; }
  // Not virtual. Unit declares its own Describe, and the lookup by name has to pick the derived
  // one just as C++ name hiding would.
  std::string Describe() const { return "base"; }

 protected:
  float shield = 0;

 private:
  // Registered as private, to test that a lookup on Unit does not find it unless the filter asks
  // for private members of base classes.
  std::string secret = "hidden";
  int32_t armor_ = 1;
  static int32_t sCount;
  void Heal(int32_t) {}
};
int32_t Base::sCount = 3;

class Unit : public Base {
  ENGINE_OBJECT(Unit, Base)

 public:
  // Used by New<Unit>() in the tests. It is not registered below, so creating a Unit through
  // reflection without arguments fails.
  Unit() = default;
  Unit(std::string name, int32_t hp_) { set_name(std::move(name)); hp = hp_; }

  float speed = 1;
  Mode mode = Mode::Off;
  Perm perm = Perm::None;
  Vector3 home;
  Ref<Unit> leader;
  std::vector<Ref<Unit>> allies;
  std::vector<Stop> route;
  // A list of lists, for paths with two indexes and for copies that must not share the inner
  // lists.
  std::vector<std::vector<int32_t>> grid;
  // A Value field takes a value of whatever type it is given, and may itself hold references that
  // a copy must redirect.
  Value extra;
  std::string cache = "cache";  // declared, but not serialised

  // Each overload writes its own signature here, so a test can see which one was chosen and that a
  // failed call ran none of them. Neither this nor calls is registered, so they do not show up in
  // field lists.
  std::string last;
  int calls = 0;

  // Overloads by parameter type.
  void Hit(int32_t) { last = "Hit(Int32)"; }
  void Hit(int64_t) { last = "Hit(Int64)"; }
  void Hit(double) { last = "Hit(Double)"; }
  void Push(float) { last = "Push(Single)"; }
  void Push(double) { last = "Push(Double)"; }
  // The two overloads mirror each other. With two Int32 arguments each is exact in one place and
  // widens in the other, so neither wins.
  void Pair(int32_t, int64_t) { last = "Pair(Int32, Int64)"; }
  void Pair(int64_t, int32_t) { last = "Pair(Int64, Int32)"; }
  void Follow(const Ref<Base>&) { last = "Follow(Base)"; }
  void Follow(const Ref<Unit>&) { last = "Follow(Unit)"; }
  // Takes a Value of whatever kind, and so competes with the string overload below, which should
  // win when the argument is text.
  void Take(Value v) { last = "Take(" + v.ToString() + ")"; }
  void Take(const std::string& s) { last = "Take(String " + s + ")"; }
  void Name(std::string_view s) { last = std::string(s); }
  int32_t Add(int32_t a, int32_t b) const { return a + b; }
  Unit* Self() { return this; }
  void Fail() { throw std::runtime_error("no ammunition"); }
  void Tick() { ++calls; }
  std::string Describe() const { return "unit"; }

  static int32_t Population() { return population_; }
  static void SetPopulation(int32_t n) { population_ = n; }
  static int32_t Twice(int32_t x) { return 2 * x; }
  static void Boom() { throw std::logic_error("static boom"); }

  float Range() const { return range_; }
  void SetRange(float r) {
    // Throws before the assignment, so a refused value leaves the old range in place.
    if (r < 0) throw std::invalid_argument("negative range");
    range_ = r;
  }

 private:
  float range_ = 5;
  // Static, so it keeps its value from one test to the next; a test that reads it should write it
  // first.
  static inline int32_t population_ = 0;
  void Secret() { last = "Secret"; }
};

// Declares nothing of its own.
class Scout : public Unit {
  // Has no ENGINE_REFLECT block either, so whatever is found on a Scout comes from its bases.
  ENGINE_OBJECT(Scout, Unit)
};

ENGINE_DEFINE_TYPE(Base, "Test.Refl.Base", "Test.Reflection")
ENGINE_DEFINE_TYPE(Unit, "Test.Refl.Unit", "Test.Reflection")
ENGINE_DEFINE_TYPE(Scout, "Test.Refl.Scout", "Test.Reflection")

ENGINE_REFLECT(Base) {
  // Registration order is the order in which GetFields and GetProperties list members. Base
  // registers no constructor, so it can be created through its parameterless factory.
  r.Field("hp", &Base::hp);
  r.Field("shield", &Base::shield, Visibility::Protected);
  r.Field("secret", &Base::secret, Visibility::Private);
  r.StaticField("sCount", &Base::sCount, Visibility::Private);
  r.Property("armor", &Base::Armor, &Base::SetArmor);
  r.Method("Describe", &Base::Describe);
  r.Method("Heal", &Base::Heal, Visibility::Private);
}

ENGINE_REFLECT(Unit) {
  r.Field("speed", &Unit::speed);
  r.Field("mode", &Unit::mode);
  r.Field("perm", &Unit::perm);
  r.Field("home", &Unit::home);
  r.Field("leader", &Unit::leader);
  r.Field("allies", &Unit::allies);
  // Marks the list as the generic kind, so IsGenericList is true here and false for allies,
  // although both are std::vector members.
  r.Field("route", &Unit::route, FieldOptions{.genericList = true});
  r.Field("grid", &Unit::grid);
  r.Field("extra", &Unit::extra);
  // CopyFields skips fields that are not serialised, but lookups and field lists still include
  // them.
  r.Field("cache", &Unit::cache, FieldOptions{.serialized = false});
  r.Property("range", &Unit::Range, &Unit::SetRange);
  r.Property("reach", &Unit::Range, Visibility::Protected);  // read-only
  r.StaticProperty("population", &Unit::Population, &Unit::SetPopulation);
  // The overloads share a name, so &Unit::Hit alone would be ambiguous; the cast picks the one to
  // register.
  r.Method("Hit", static_cast<void (Unit::*)(int32_t)>(&Unit::Hit));
  r.Method("Hit", static_cast<void (Unit::*)(int64_t)>(&Unit::Hit));
  r.Method("Hit", static_cast<void (Unit::*)(double)>(&Unit::Hit));
  r.Method("Push", static_cast<void (Unit::*)(float)>(&Unit::Push));
  r.Method("Push", static_cast<void (Unit::*)(double)>(&Unit::Push));
  r.Method("Pair", static_cast<void (Unit::*)(int32_t, int64_t)>(&Unit::Pair));
  r.Method("Pair", static_cast<void (Unit::*)(int64_t, int32_t)>(&Unit::Pair));
  r.Method("Follow", static_cast<void (Unit::*)(const Ref<Base>&)>(&Unit::Follow));
  r.Method("Follow", static_cast<void (Unit::*)(const Ref<Unit>&)>(&Unit::Follow));
  r.Method("Take", static_cast<void (Unit::*)(Value)>(&Unit::Take));
  r.Method("Take", static_cast<void (Unit::*)(const std::string&)>(&Unit::Take));
  r.Method("Name", &Unit::Name);
  r.Method("Add", &Unit::Add);
  r.Method("Self", &Unit::Self);
  r.Method("Fail", &Unit::Fail);
  r.Method("Tick", &Unit::Tick);
  r.Method("Describe", &Unit::Describe);
  r.Method("Secret", &Unit::Secret, Visibility::Private);
  r.StaticMethod("Twice", &Unit::Twice);
  // Public in C++ but registered as private. Reflection goes by the visibility given here.
  r.StaticMethod("Boom", &Unit::Boom, Visibility::Private);
  // A lambda can stand in as a static method, so a name can be callable without a member function
  // behind it.
  r.StaticMethod("Sum", [](int32_t a, int32_t b) { return a + b; });
  // Registering a constructor with parameters means Unit no longer counts as creatable without
  // arguments.
  r.Constructor<std::string, int32_t>();
}

// A holder of static functions reached by name only.
struct Binder {
  ENGINE_PLAIN(Binder)

 public:
  static inline int bound = 0;
  // Adds instead of assigning, so a call that ran twice would show in the total.
  static void Bind(int32_t n) { bound += n; }
};
ENGINE_REFLECT_PLAIN(Binder, "Test.Refl.Binder", "Test.Reflection") {
  r.StaticMethod("Bind", &Binder::Bind, Visibility::Private);
}

class ReflectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before any lookup by name, so that no test depends on another one having
    // registered the types first.
    EnsureRegistered<Base, Unit>();
    EnsureReflected<Mode, Perm, Stop, Binder>();
    unit = New<Unit>();
  }
  // Uses InvokeMethod's default filter, which also reaches private methods of the object's own
  // class.
  CallResult Call(std::string_view name, std::initializer_list<Value> args) {
    return InvokeMethod(*unit, name, args);
  }
  Ref<Unit> unit;
};

TEST_F(ReflectionTest, FieldsReadAndWriteThroughValues) {
  const Type& type = Unit::StaticType();
  const FieldInfo* speed = FindField(type, "speed");
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->FieldType().code, TypeCode::Single);
  EXPECT_EQ(speed->Get(*unit), Value(1.0f));

  // Every Int16 can be held exactly by a Single, so this conversion is allowed.
  EXPECT_FALSE(speed->Set(*unit, Value(int16_t{4})).Failed());  // widens losslessly
  EXPECT_EQ(unit->speed, 4.0f);

  // Refused, and the field keeps its value.
  for (const Value& wrong : {Value(2.5), Value(7), Value("7"), Value(), Value(true)}) {
    SCOPED_TRACE(wrong.ToString());
    ReflectError e = speed->Set(*unit, wrong);
    // The type decides, not the number: 7 and 2.5 would both fit a float exactly, yet Int32 and
    // Double are refused because not all of their values would.
    EXPECT_EQ(e.code, ReflectError::WrongValueType);
    EXPECT_EQ(unit->speed, 4.0f);
  }
  // The message names the type the field expects, which is what someone reading the error needs.
  EXPECT_NE(speed->Set(*unit, Value(2.5)).message.find("Single"), std::string::npos);

  const FieldInfo* mode = FindField(type, "mode");
  EXPECT_FALSE(mode->Set(*unit, Value(Mode::Fast)).Failed());
  EXPECT_EQ(unit->mode, Mode::Fast);
  EXPECT_TRUE(mode->Set(*unit, Value(2)).Failed());  // a number is not the enum
  // Read has the number 1, which is also Slow in Mode, but values of different enums do not mix.
  EXPECT_TRUE(mode->Set(*unit, Value(Perm::Read)).Failed());

  const FieldInfo* leader = FindField(type, "leader");
  EXPECT_EQ(leader->FieldType().ClassType(), &Unit::StaticType());
  Ref<Unit> other = New<Unit>();
  EXPECT_FALSE(leader->Set(*unit, Value(other)).Failed());
  EXPECT_EQ(unit->leader.Raw(), other.Raw());
  EXPECT_TRUE(leader->Set(*unit, Value(New<Base>())).Failed());  // not a Unit
  // Nil is a valid value for a reference field and clears it, while the float field above refused
  // it.
  EXPECT_FALSE(leader->Set(*unit, Value()).Failed());
  EXPECT_FALSE(unit->leader.Raw());

  const FieldInfo* home = FindField(type, "home");
  EXPECT_FALSE(home->Set(*unit, Value(Vector3(1, 2, 3))).Failed());
  EXPECT_EQ(home->Get(*unit), Value(Vector3(1, 2, 3)));

  const FieldInfo* extra = FindField(type, "extra");
  EXPECT_FALSE(extra->Set(*unit, Value("anything")).Failed());
  EXPECT_EQ(unit->extra, Value("anything"));
}

TEST_F(ReflectionTest, ListFieldsCountIndexAndKnowTheirElementType) {
  unit->allies = {New<Unit>(), New<Unit>()};
  const FieldInfo* allies = FindField(Unit::StaticType(), "allies");
  ASSERT_TRUE(allies->IsList());
  EXPECT_FALSE(allies->IsGenericList());
  EXPECT_TRUE(FindField(Unit::StaticType(), "route")->IsGenericList());
  const TypeRef& element = *allies->FieldType().element;
  EXPECT_EQ(element.code, TypeCode::Object);
  EXPECT_EQ(element.ClassType(), &Unit::StaticType());
  EXPECT_EQ(allies->FieldType().Name(), "Unit[]");

  // The slot refers to the list inside the unit, not to a copy, so the writes below show up in
  // unit->allies at once.
  std::optional<Slot> slot = Slot::OfField(*unit, *allies);
  ASSERT_TRUE(slot);
  EXPECT_EQ(slot->Count(), 2u);
  Ref<Unit> third = New<Unit>();
  EXPECT_FALSE(slot->Element(1)->Set(Value(third)).Failed());
  EXPECT_EQ(unit->allies[1].Raw(), third.Raw());
  EXPECT_EQ(slot->Element(1)->Get(), Value(third));
  // The list has two elements, so index 2 is just past the end and yields an empty result instead
  // of an error.
  EXPECT_FALSE(slot->Element(2));
  EXPECT_EQ(slot->Element(0)->Set(Value(New<Base>())).code, ReflectError::WrongValueType);

  EXPECT_FALSE(slot->Add(Value(third)).Failed());
  EXPECT_EQ(unit->allies.size(), 3u);
  // A refused value must not leave an extra element behind, which is why the size is checked
  // again.
  EXPECT_TRUE(slot->Add(Value(5)).Failed());
  EXPECT_EQ(unit->allies.size(), 3u);
  slot->Resize(1);
  EXPECT_EQ(unit->allies.size(), 1u);

  // The whole list as one value: converted only when every element fits.
  EXPECT_EQ(allies->Get(*unit).Items()->size(), 1u);
  // The first element fits but the second is a number, so the whole assignment is refused and the
  // old list of one stays. In the next call nil is fine, since it is a valid reference.
  EXPECT_TRUE(allies->Set(*unit, Value::List({Value(third), Value(1)})).Failed());
  EXPECT_EQ(unit->allies.size(), 1u);
  EXPECT_FALSE(allies->Set(*unit, Value::List({Value(third), Value()})).Failed());
  EXPECT_EQ(unit->allies.size(), 2u);
}

TEST_F(ReflectionTest, VisibilityHidesBasePrivatesAndStatics) {
  const Type& unitType = Unit::StaticType();
  const Type& baseType = Base::StaticType();
  struct Case {
    const Type* type;
    std::string_view name;
    MemberFilter filter;
    bool found;
  };
  const Case cases[] = {
      {&unitType, "hp", {}, true},                       // inherited public
      {&unitType, "shield", {}, false},                  // non-public needs the flag
      {&unitType, "shield", kAllInstance, true},         // inherited protected
      {&unitType, "secret", kAllInstance, false},        // a base's private stays hidden
      {&baseType, "secret", kAllInstance, true},         // but is found on its own class
      {&unitType, "secret", {.nonPublic = true, .basePrivate = true}, true},
      {&unitType, "hp", {.declaredOnly = true}, false},  // declared on the base
      {&unitType, "speed", {.declaredOnly = true}, true},
      {&unitType, "hp", {.stopAt = &baseType}, false},
      {&baseType, "sCount", kAllInstance, false},  // static
      {&baseType, "sCount", {.nonPublic = true, .instance = false, .statics = true}, true},
      {&unitType, "sCount", {.nonPublic = true, .statics = true, .basePrivate = true}, false},
      {&unitType, "nothing", kAllInstance, false},
  };
  // An empty filter means public instance members, inherited ones included. The other options
  // widen or narrow that, and a base's statics stay hidden from a derived class even when private
  // base members are asked for.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type->Name()) + "." + std::string(c.name));
    EXPECT_EQ(FindField(*c.type, c.name, c.filter) != nullptr, c.found);
  }

  const FieldInfo* count = FindField(baseType, "sCount", {.nonPublic = true, .statics = true});
  ASSERT_FALSE(count->SetStatic(Value(3)).Failed());  // written below: keep repeated runs independent
  EXPECT_EQ(count->GetStatic(), Value(3));
  EXPECT_FALSE(count->SetStatic(Value(int16_t{4})).Failed());
  EXPECT_EQ(count->GetStatic(), Value(4));
  const FieldInfo* hp = FindField(baseType, "hp");
  EXPECT_EQ(hp->GetStatic(), Value());  // an instance field has no static value
  // The value would fit the field's type; what is missing is an object to write it to.
  EXPECT_EQ(hp->SetStatic(Value(1)).code, ReflectError::NoTarget);

  // Methods follow the same rules.
  EXPECT_TRUE(FindMethods(unitType, "Heal", kAllInstance).empty());
  EXPECT_EQ(FindMethods(baseType, "Heal", kAllInstance).size(), 1u);
  EXPECT_TRUE(FindMethods(unitType, "Secret").empty());
  // Secret is Unit's own private method, so asking for non-public members is enough. Heal belongs
  // to Base and stays hidden from Unit with the same filter.
  EXPECT_EQ(FindMethods(unitType, "Secret", kAllInstance).size(), 1u);
}

TEST_F(ReflectionTest, FieldListsComeDerivedFirstInDeclarationOrder) {
  std::vector<std::string_view> names;
  for (const FieldInfo* f : GetFields(Unit::StaticType())) names.push_back(f->Name());
  std::vector<std::string_view> want = {"speed", "mode",  "perm",  "home", "leader", "allies",
                                        "route", "grid",  "extra", "cache", "hp"};
  // Unit's ten fields in the order they were registered, then hp from Base. The protected and
  // private fields of Base are left out because the default filter is public, and cache is listed
  // although it is not serialised.
  EXPECT_EQ(names, want);
}

TEST_F(ReflectionTest, PropertiesReadOnlyThrowingAndInherited) {
  const Type& type = Unit::StaticType();
  const PropertyInfo* range = FindProperty(type, "range");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->Get(*unit).value, Value(5.0f));
  EXPECT_TRUE(range->Set(*unit, Value(7.0f)).code == ReflectError::None);
  EXPECT_EQ(unit->Range(), 7.0f);
  // An exception from the setter is caught and returned as Invoked, with the exception's own text
  // as the message.
  ReflectError thrown = range->Set(*unit, Value(-1.0f));
  EXPECT_EQ(thrown.code, ReflectError::Invoked);
  EXPECT_EQ(thrown.message, "negative range");
  // Value(1.0) is a Double and the property is a Single. It is refused before the setter is
  // called, just as for fields.
  EXPECT_EQ(range->Set(*unit, Value(1.0)).code, ReflectError::WrongValueType);

  EXPECT_FALSE(FindProperty(type, "reach"));  // not public
  const PropertyInfo* reach = FindProperty(type, "reach", kAllInstance);
  ASSERT_NE(reach, nullptr);
  // Registered with a getter only, which makes it read-only. It shares that getter with range, so
  // both report the same number.
  EXPECT_FALSE(reach->CanWrite());
  EXPECT_EQ(reach->Set(*unit, Value(1.0f)).code, ReflectError::ReadOnly);

  EXPECT_FALSE(FindProperty(type, "armor", {.declaredOnly = true}));
  const PropertyInfo* armor = FindProperty(type, "armor");
  EXPECT_FALSE(armor->Set(*unit, Value(9)).Failed());
  EXPECT_EQ(unit->Armor(), 9);

  std::vector<std::string_view> names;
  for (const PropertyInfo* p : GetProperties(type, kAllInstance)) names.push_back(p->Name());
  // The root base Object's own "name" comes last.
  EXPECT_EQ(names, (std::vector<std::string_view>{"range", "reach", "armor", "name"}));
  // The protected reach drops out, leaving range, armor and name.
  EXPECT_EQ(GetProperties(type).size(), 3u);  // public ones only

  // Static properties are listed only when asked for, and need no target.
  const PropertyInfo* population =
      FindProperty(type, "population", {.instance = false, .statics = true});
  ASSERT_NE(population, nullptr);
  // kAllInstance widens the visibility but still covers instance members only.
  EXPECT_FALSE(FindProperty(type, "population", kAllInstance));
  EXPECT_FALSE(population->SetStatic(Value(12)).Failed());
  EXPECT_EQ(population->GetStatic().value, Value(12));
  // The four instance properties listed above plus the static population.
  EXPECT_EQ(GetProperties(type, {.nonPublic = true, .statics = true}).size(), 5u);
  EXPECT_EQ(range->GetStatic().error.code, ReflectError::NoTarget);
}

TEST_F(ReflectionTest, OverloadChoice) {
  Ref<Unit> other = New<Unit>();
  struct Case {
    std::string_view name;
    std::vector<Value> args;
    ReflectError::Code code;
    std::string_view chosen;
  };
  // Each row gives the arguments, the expected error and the text the chosen overload leaves in
  // last. An exact match beats a widening, and among widenings the closest target wins: Int16 goes
  // to Int32 before Int64 or Double. A winner must be at least as good for every argument, or the
  // call is ambiguous.
  const Case cases[] = {
      {"Hit", {Value(1)}, ReflectError::None, "Hit(Int32)"},              // exact
      {"Hit", {Value(int64_t{1})}, ReflectError::None, "Hit(Int64)"},     // exact
      {"Hit", {Value(1.5)}, ReflectError::None, "Hit(Double)"},           // exact
      {"Hit", {Value(int16_t{1})}, ReflectError::None, "Hit(Int32)"},     // narrowest widening
      {"Hit", {Value(1u)}, ReflectError::None, "Hit(Int64)"},             // UInt32: not Int32
      {"Hit", {Value(1.5f)}, ReflectError::None, "Hit(Double)"},
      {"Hit", {Value("1")}, ReflectError::WrongValueType, ""},
      {"Hit", {Value(1), Value(2)}, ReflectError::WrongValueType, ""},   // count
      {"Hit", {}, ReflectError::WrongValueType, ""},
      {"Push", {Value(int16_t{1})}, ReflectError::None, "Push(Single)"},  // Single widens to Double
      {"Pair", {Value(1), Value(1)}, ReflectError::Ambiguous, ""},        // each better once
      {"Pair", {Value(1), Value(int64_t{1})}, ReflectError::None, "Pair(Int32, Int64)"},
      {"Follow", {Value(other)}, ReflectError::None, "Follow(Unit)"},
      {"Follow", {Value(New<Base>())}, ReflectError::None, "Follow(Base)"},
      {"Follow", {Value()}, ReflectError::None, "Follow(Unit)"},  // nil: the derived class
      {"Follow", {Value(1)}, ReflectError::WrongValueType, ""},
      {"Take", {Value("x")}, ReflectError::None, "Take(String x)"},   // exact beats any
      {"Take", {Value(3)}, ReflectError::None, "Take(3)"},
      {"Take", {Value()}, ReflectError::None, "Take(String )"},  // a text is closer than any
      {"Name", {Value("view")}, ReflectError::None, "view"},
      {"Nope", {}, ReflectError::Missing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + Value::List(c.args).ToString());
    // Cleared for each row, so an empty result proves that a refused call did not run any
    // overload.
    unit->last.clear();
    CallResult r = InvokeMethod(*unit, c.name, c.args);
    EXPECT_EQ(r.error.code, c.code) << r.error.ToString();
    EXPECT_EQ(unit->last, c.chosen);
  }
}

TEST_F(ReflectionTest, CallsReturnValuesAndReportThrows) {
  EXPECT_EQ(Call("Add", {Value(2), Value(3)}).value, Value(5));
  // Self returns a plain pointer, and the result must be the same object, not a copy.
  EXPECT_EQ(Call("Self", {}).value.object(), unit.Raw());
  EXPECT_EQ(Call("Describe", {}).value, Value("unit"));  // the derived one hides the base's
  // The method returns nothing, so the counter is what shows that it ran.
  Call("Tick", {});
  EXPECT_EQ(unit->calls, 1);

  CallResult failed = Call("Fail", {});
  EXPECT_EQ(failed.error.code, ReflectError::Invoked);
  EXPECT_EQ(failed.error.message, "no ammunition");
  EXPECT_EQ(failed.error.ToString(), "Invoked: no ammunition");

  // Private methods of the class itself are reached by name; public-only lookups miss them.
  EXPECT_TRUE(Call("Secret", {}).ok());
  EXPECT_EQ(unit->last, "Secret");
  // An explicit empty filter restricts the call to public methods, and a private one is then
  // reported as Missing, as if it did not exist.
  EXPECT_EQ(InvokeMethod(*unit, "Secret", {}, MemberFilter{}).error.code, ReflectError::Missing);

  // A method of another class refuses the target.
  const MethodInfo* add = FindMethods(Unit::StaticType(), "Add")[0];
  Ref<Base> base = New<Base>();
  // A Base is not a Unit, so the target is refused as a wrong type, while a null target has an
  // error code of its own. Both calls pass valid arguments, so only the target can be the cause.
  EXPECT_EQ(add->Invoke(base.Raw(), std::vector<Value>{Value(1), Value(2)}).error.code,
            ReflectError::WrongValueType);
  EXPECT_EQ(add->Invoke(nullptr, std::vector<Value>{Value(1), Value(2)}).error.code,
            ReflectError::NoTarget);
}

TEST_F(ReflectionTest, StaticCallsByTypeName) {
  struct Case {
    std::string_view type, fn;
    std::vector<Value> args;
    ReflectError::Code code;
    Value result;
  };
  // An unknown type is not an error here: the call returns nil with code None. A known type with
  // an unknown function does report Missing. A module name after the comma has to match too, so
  // "Other.Module" makes the type unknown.
  const Case cases[] = {
      {"Test.Refl.Unit", "Twice", {Value(4)}, ReflectError::None, Value(8)},
      {"Test.Refl.Unit, Test.Reflection", "Sum", {Value(1), Value(2)}, ReflectError::None, Value(3)},
      {"Test.Refl.Unit, Other.Module", "Twice", {Value(4)}, ReflectError::None, Value()},  // no such type
      {"No.Such.Type", "Twice", {Value(4)}, ReflectError::None, Value()},
      {"Test.Refl.Unit", "Nope", {}, ReflectError::Missing, Value()},
      {"Test.Refl.Unit", "Twice", {Value(1.5)}, ReflectError::WrongValueType, Value()},
      {"Test.Refl.Unit", "Add", {Value(1), Value(2)}, ReflectError::Missing, Value()},  // instance
      {"Test.Refl.Unit", "Boom", {}, ReflectError::Invoked, Value()},  // private, reached, threw
      {"Test.Refl.Base", "Describe", {}, ReflectError::Missing, Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + std::string(c.fn));
    CallResult r = CallStatic(c.type, c.fn, c.args);
    EXPECT_EQ(r.error.code, c.code) << r.error.ToString();
    EXPECT_EQ(r.value, c.result);
  }
  EXPECT_EQ(CallStatic("Test.Refl.Unit", "Boom", {}).error.message, "static boom");

  // The total is static and would carry over when the tests are repeated in one process.
  Binder::bound = 0;
  EXPECT_TRUE(CallStatic("Test.Refl.Binder, Test.Reflection", "Bind", {Value(2)}).ok());
  EXPECT_EQ(Binder::bound, 2);
}

TEST_F(ReflectionTest, StaticsAreNotInheritedByADerivedClass) {
  // The fixture does not register Scout, so this test has to do it.
  EnsureRegistered<Scout>();
  EXPECT_EQ(FindMethods(Unit::StaticType(), "Twice", kDeclaredStatics).size(), 1u);
  EXPECT_TRUE(FindMethods(Scout::StaticType(), "Twice", kDeclaredStatics).empty());
  // Dropping the declared-only restriction changes nothing: statics do not come down to a derived
  // class, unlike in a C++ call such as Scout::Twice.
  EXPECT_TRUE(FindMethods(Scout::StaticType(), "Twice", {.statics = true}).empty());
  EXPECT_EQ(CallStatic("Test.Refl.Scout", "Twice", {Value(1)}).error.code, ReflectError::Missing);
  // Instance members do come down.
  Ref<Scout> scout = New<Scout>();
  EXPECT_TRUE(InvokeMethod(*scout, "Tick", {}).ok());
  EXPECT_EQ(scout->calls, 1);
  // The default filter includes private methods, but only those of the object's own class, and
  // Scout's own class is not Unit.
  EXPECT_EQ(InvokeMethod(*scout, "Secret", {}).error.code, ReflectError::Missing);  // Unit's private
}

TEST_F(ReflectionTest, CreateInstanceByConstructorOrFactory) {
  // The arguments are matched against the registered constructor taking a name and hp.
  CallResult made = CreateInstance(Unit::StaticType(), std::vector<Value>{Value("scout"), Value(3)});
  ASSERT_TRUE(made.ok()) << made.error.ToString();
  auto scout = made.value.To<Ref<Unit>>();
  // Two checks in one: the conversion has to succeed, and the reference it yields must not be
  // empty.
  ASSERT_TRUE(scout && scout->Raw());
  EXPECT_EQ((*scout)->name(), "scout");
  EXPECT_EQ((*scout)->hp, 3);
  // Unit declares a constructor, so its factory is not a parameterless one.
  EXPECT_EQ(CreateInstance(Unit::StaticType(), {}).error.code, ReflectError::WrongValueType);
  CallResult base = CreateInstance(Base::StaticType(), {});
  ASSERT_TRUE(base.ok());
  // The factory must build exactly the requested class, so the type objects are compared by
  // address.
  EXPECT_EQ(&base.value.object()->GetType(), &Base::StaticType());

  CallResult stop =
      CreateInstance(Stop::StaticType(), std::vector<Value>{Value("gate"), Value(2.0f), Value()});
  ASSERT_TRUE(stop.ok()) << stop.error.ToString();
  auto copy = stop.value.To<Stop>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->label, "gate");
  EXPECT_EQ(copy->wait, 2.0f);
  // An enum type has nothing to construct it with, so the answer is Missing and not a zero value.
  EXPECT_EQ(CreateInstance(TypeOf<Mode>(), {}).error.code, ReflectError::Missing);
}

TEST_F(ReflectionTest, EnumsParseAndPrint) {
  const EnumInfo& mode = *EnumInfoOf(TypeOf<Mode>());
  EXPECT_EQ(mode.FullName(), "Test.Refl.Mode");
  EXPECT_EQ(mode.Underlying(), TypeCode::Int32);
  // Enums live in the same registry as classes, and are found by full name and module.
  EXPECT_EQ(TypeRegistry::Find("Test.Refl.Mode, Test.Reflection"), &mode.GetType());
  EXPECT_TRUE(mode.IsDefined(2));
  EXPECT_FALSE(mode.IsDefined(3));
  EXPECT_TRUE(mode.IsDefined("Fast"));
  EXPECT_FALSE(mode.IsDefined("fast"));
  EXPECT_EQ(mode.ToString(1), "Slow");
  // A number without a member prints as digits rather than failing.
  EXPECT_EQ(mode.ToString(9), "9");
  EXPECT_EQ(mode.Members().front().name, "Off");

  const EnumInfo& perm = *EnumInfoOf(TypeOf<Perm>());
  EXPECT_TRUE(perm.IsFlags());
  EXPECT_EQ(perm.ToString(3), "ReadWrite");
  EXPECT_EQ(perm.ToString(5), "Read, Exec");
  // 7 is ReadWrite (3) plus Exec (4). The larger combined member is taken before Read and Write,
  // and the parts are then listed in ascending order. In the same way 5 splits into Read (1) and
  // Exec (4).
  EXPECT_EQ(perm.ToString(7), "ReadWrite, Exec");
  EXPECT_EQ(perm.ToString(0), "None");
  EXPECT_EQ(perm.ToString(8), "8");  // a bit no member names
  EXPECT_EQ(perm.ToString(-1), "255");  // cut to the byte

  struct Case {
    const EnumInfo* e;
    std::string_view text;
    bool ignoreCase;
    std::optional<int64_t> value;
    std::string_view error;
  };
  // Surrounding spaces are ignored, and numbers are accepted as long as they fit the underlying
  // type, so 256 and -1 fail for the byte-sized Perm. In a list the members are combined:
  // "write,READ" gives 2 | 1 = 3. One bad part fails the whole list, and the message quotes the
  // whole text.
  const Case cases[] = {
      {&mode, "Fast", false, 2, ""},
      {&mode, "  Slow ", false, 1, ""},
      {&mode, "fast", false, std::nullopt, "Requested value 'fast' was not found."},
      {&mode, "fast", true, 2, ""},
      {&mode, "7", false, 7, ""},  // numbers are kept even when undefined
      {&mode, "-3", false, -3, ""},
      {&mode, "+1", false, 1, ""},
      {&mode, "99999999999", false, std::nullopt, "Value was either too large or too small for Int32."},
      {&mode, "5x", false, std::nullopt, "Requested value '5x' was not found."},
      {&mode, "", false, std::nullopt, "Must specify valid information for parsing in the string."},
      {&mode, "Slow,", false, std::nullopt, "Requested value 'Slow,' was not found."},
      {&perm, "Read, Exec", false, 5, ""},
      {&perm, "write,READ", true, 3, ""},
      {&perm, "Read, Nope", false, std::nullopt, "Requested value 'Read, Nope' was not found."},
      {&perm, "256", false, std::nullopt, "Value was either too large or too small for Byte."},
      {&perm, "-1", false, std::nullopt, "Value was either too large or too small for Byte."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EnumInfo::Parsed p = c.e->Parse(c.text, c.ignoreCase);
    // Parse reports through its result and does not throw: the value is empty exactly in the rows
    // that expect an error text.
    EXPECT_EQ(p.value, c.value);
    EXPECT_EQ(p.error, c.error);
  }
}

TEST_F(ReflectionTest, CopyFieldsDeepCopiesAndRemapsReferences) {
  // The copied tree: unit and its ally; `outsider` is outside it.
  Ref<Unit> ally = New<Unit>();
  Ref<Unit> outsider = New<Unit>();
  unit->hp = 42;
  unit->speed = 3;
  unit->mode = Mode::Slow;
  unit->leader = ally;
  unit->allies = {ally, outsider};
  unit->route = {Stop{"a", 1, Ref<Object>(ally)}, Stop{"b", 2, Ref<Object>(outsider)}};
  unit->grid = {{1, 2}, {3}};
  // References can also hide in a list inside a Value, so remapping has to look in there as well.
  unit->extra = Value::List({Value(ally), Value(1)});
  unit->cache = "warm";
  unit->SetRange(9);  // a property, not a field: not copied

  Ref<Unit> copy = New<Unit>();
  Ref<Unit> allyCopy = New<Unit>();
  // Only the objects that are being copied have an entry, each pointing to its counterpart.
  std::unordered_map<Object*, Object*> map = {{unit.Raw(), copy.Raw()}, {ally.Raw(), allyCopy.Raw()}};
  Remap remap = [&](Object* o) {
    auto it = map.find(o);
    // Objects without an entry map to themselves. That is how a copy keeps pointing at things
    // outside the copied tree instead of losing them.
    return it == map.end() ? o : it->second;
  };
  ASSERT_TRUE(CopyFields(*unit, *copy, remap));

  EXPECT_EQ(copy->hp, 42);
  EXPECT_EQ(copy->speed, 3);
  EXPECT_EQ(copy->mode, Mode::Slow);
  EXPECT_EQ(copy->leader.Raw(), allyCopy.Raw());
  ASSERT_EQ(copy->allies.size(), 2u);
  EXPECT_EQ(copy->allies[0].Raw(), allyCopy.Raw());
  EXPECT_EQ(copy->allies[1].Raw(), outsider.Raw());
  ASSERT_EQ(copy->route.size(), 2u);
  EXPECT_EQ(copy->route[0].label, "a");
  EXPECT_EQ(copy->route[0].target.Raw(), allyCopy.Raw());
  EXPECT_EQ(copy->route[1].target.Raw(), outsider.Raw());
  // Compares contents; nested lists are copied at every level.
  EXPECT_EQ(copy->grid, unit->grid);
  EXPECT_EQ(copy->extra.Items()->at(0).object(), allyCopy.Raw());
  EXPECT_EQ(copy->cache, "cache");  // not serialised
  // Still the default of 5, although the source was set to 9.
  EXPECT_EQ(copy->Range(), 5);

  // The original is untouched and the lists are separate.
  EXPECT_EQ(unit->leader.Raw(), ally.Raw());
  EXPECT_EQ(unit->route[0].target.Raw(), ally.Raw());
  copy->route[0].label = "changed";
  EXPECT_EQ(unit->route[0].label, "a");

  // Source and target must be of the same class. Base is refused even though it shares fields such
  // as hp with Unit.
  EXPECT_FALSE(CopyFields(*unit, *New<Base>(), remap));  // another class
  // Copying an object onto itself succeeds without doing anything. Even the remap is not applied,
  // or leader would now point to allyCopy.
  EXPECT_TRUE(CopyFields(*unit, *unit, remap));
  EXPECT_EQ(unit->leader.Raw(), ally.Raw());
}

TEST_F(ReflectionTest, FieldPathsReachIntoListsObjectsAndPlainClasses) {
  Ref<Unit> ally = New<Unit>();
  unit->allies = {ally};
  unit->route = {Stop{}, Stop{}, Stop{}};
  unit->grid = {{1, 2}, {3, 4}};

  // An index may be written after a dot or in brackets; both styles are used below and mean the
  // same.
  PathResult r = ResolvePath(*unit, "route.2.label");
  ASSERT_TRUE(r.slot) << r.error.ToString();
  EXPECT_EQ(r.slot->SlotType().code, TypeCode::String);
  EXPECT_FALSE(r.slot->Set(Value("gate")).Failed());
  EXPECT_EQ(unit->route[2].label, "gate");  // written in place, not into a copy

  r = ResolvePath(*unit, "route[1].target");
  ASSERT_TRUE(r.slot);
  EXPECT_FALSE(r.slot->Set(Value(ally)).Failed());
  EXPECT_EQ(unit->route[1].target.Raw(), ally.Raw());

  r = ResolvePath(*unit, "allies.0.hp");  // through an object reference
  ASSERT_TRUE(r.slot);
  EXPECT_FALSE(r.slot->Set(Value(7)).Failed());
  EXPECT_EQ(ally->hp, 7);

  // The second row is {3, 4}, so its first element is 3. Each index moves one list deeper.
  r = ResolvePath(*unit, "grid[1][0]");
  ASSERT_TRUE(r.slot);
  EXPECT_TRUE(r.slot->IsElement());
  EXPECT_EQ(r.slot->Get(), Value(3));

  r = ResolvePath(*unit, "allies.0");
  ASSERT_TRUE(r.slot);
  EXPECT_EQ(r.slot->SlotType().ClassType(), &Unit::StaticType());
  // The slot is an element of the list, so it knows its position; its type is the class the list
  // holds.
  EXPECT_EQ(r.slot->Index(), 0u);

  r = ResolvePath(*unit, "shield");  // non-public fields are reached by default
  EXPECT_TRUE(r.slot);

  // This walks types only and needs no object. An index beyond the current list, such as allies.3,
  // and a chain through an empty leader both resolve, because no value is ever read.
  EXPECT_EQ(ResolvePathType(Unit::StaticType(), "route.0.wait")->code, TypeCode::Single);
  EXPECT_EQ(ResolvePathType(Unit::StaticType(), "allies.3")->ClassType(), &Unit::StaticType());
  EXPECT_EQ(ResolvePathType(Unit::StaticType(), "leader.leader.speed")->code, TypeCode::Single);
  // A failure here is a null pointer without a reason, unlike ResolvePath, which also returns the
  // error and the segment.
  EXPECT_EQ(ResolvePathType(Unit::StaticType(), "allies.x"), nullptr);
  EXPECT_EQ(ResolvePathType(Unit::StaticType(), "speed.x"), nullptr);
  EXPECT_EQ(ResolvePathType(Unit::StaticType(), "nothing"), nullptr);
}

TEST_F(ReflectionTest, BadFieldPathsAreReportedWithTheirSegment) {
  unit->allies = {Ref<Unit>()};
  // One Stop and one empty ally reference, so index 0 exists in both lists and index 1 is out of
  // range.
  unit->route = {Stop{}};
  struct Case {
    std::string_view path;
    ReflectError::Code code;
    size_t segment;
  };
  // Segments count from 0 and an index is a segment of its own, so in "route.0.nothing" the bad
  // part is number 2. For an empty reference the segment reported is the one that should have been
  // read through it: hp in "leader.hp", number 1.
  const Case cases[] = {
      {"nothing", ReflectError::Missing, 0},
      {"route.0.nothing", ReflectError::Missing, 2},
      {"route.x", ReflectError::BadIndex, 1},
      {"route.-1", ReflectError::BadIndex, 1},
      {"route.1", ReflectError::OutOfRange, 1},
      {"route[9].label", ReflectError::OutOfRange, 1},
      {"route[0", ReflectError::BadIndex, 1},
      {"allies.0.hp", ReflectError::NullValue, 2},  // the element holds nothing
      {"leader.hp", ReflectError::NullValue, 1},
      {"speed.x", ReflectError::Missing, 1},
      {"speed[0]", ReflectError::BadIndex, 1},
      {"", ReflectError::Missing, 0},
      {"route..label", ReflectError::BadIndex, 1},
      {"secret", ReflectError::Missing, 0},  // a base's private field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathResult r = ResolvePath(*unit, c.path);
    // A failed path gives no slot at all, so a caller cannot write to a place reached halfway.
    EXPECT_FALSE(r.slot);
    EXPECT_EQ(r.error.code, c.code) << r.error.ToString();
    EXPECT_EQ(r.segment, c.segment);
  }
  // A destroyed object on the way counts as nothing.
  Ref<Unit> gone = New<Unit>();
  unit->leader = gone;
  // The reference in leader was set before this and is not cleared by hand, so the path code has
  // to check that the object is still alive.
  gone->DestroyImmediate();
  EXPECT_EQ(ResolvePath(*unit, "leader.hp").error.code, ReflectError::NullValue);
}

TEST_F(ReflectionTest, FitAgreesWithConversion) {
  // For every slot type and value, FitOf says No exactly when the conversion fails.
  Ref<Unit> u = New<Unit>();
  // One sample for each kind of value, among them nil, a plain class, both reference classes and
  // two lists with different element types. With 21 values and the 16 slot types below, 336 pairs
  // are compared.
  const Value values[] = {Value(),           Value(true),         Value(u'c'),
                          Value(int8_t{1}),  Value(uint8_t{1}),   Value(int16_t{1}),
                          Value(1),          Value(1u),           Value(int64_t{1}),
                          Value(uint64_t{1}), Value(1.0f),        Value(1.0),
                          Value(Decimal{1}), Value("s"),          Value(Mode::Fast),
                          Value(u),          Value(New<Base>()),  Value(Vector2()),
                          Value(Stop{}),     Value::List({Value(1)}), Value::List({Value("s")})};
  // The sample argument only carries the type T; its value is not looked at.
  auto check = [&](auto sample, std::string_view name) {
    using T = decltype(sample);
    for (const Value& v : values) {
      SCOPED_TRACE(std::string(name) + " <- " + v.ToString());
      // FitOf judges a value from the type description alone, while To does the real conversion.
      // If the two disagreed, a value judged to fit could still fail to convert, or a usable one
      // could be turned away.
      EXPECT_EQ(FitOf(v, TypeRefOf<T>()) != Fit::No, v.To<T>().has_value());
    }
  };
  check(bool{}, "bool");
  check(char16_t{}, "char16_t");
  check(int16_t{}, "int16_t");
  check(uint32_t{}, "uint32_t");
  check(int64_t{}, "int64_t");
  check(float{}, "float");
  check(double{}, "double");
  check(Decimal{}, "Decimal");
  check(std::string{}, "string");
  check(Mode{}, "Mode");
  check(Ref<Unit>{}, "Ref<Unit>");
  check(Ref<Base>{}, "Ref<Base>");
  check(Vector2{}, "Vector2");
  check(Stop{}, "Stop");
  // The two list values matter most here: one holds a number and the other a text, so the answer
  // has to depend on the elements and not just on the value being a list.
  check(std::vector<int64_t>{}, "vector<int64_t>");
  check(Value{}, "Value");
}

}  // namespace
}  // namespace engine
