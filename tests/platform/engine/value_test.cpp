/*
 * Pins down how Value stores, converts, prints and compares what it is built from. Construction
 * fixes a TypeCode, and To then gives a result that is empty when the stored type cannot become
 * the requested one without loss. That choice goes by type and not by the number held, so even 1
 * is refused as int16_t. None is the special case: it reads as an empty text, list, reference or
 * pointer, but not as a number. Objects are held by reference, so their text changes when the
 * object is destroyed.
 */
#include "platform/engine/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine/enum_info.h"

namespace engine {
namespace {

class Thing : public Object {
  ENGINE_OBJECT(Thing, Object)
};
class SubThing : public Thing {
  ENGINE_OBJECT(SubThing, Thing)
};
ENGINE_DEFINE_TYPE(Thing, "Test.Value.Thing", "Test.Value")
ENGINE_DEFINE_TYPE(SubThing, "Test.Value.SubThing", "Test.Value")

enum class Shade : int16_t { Dark = -1, Mid = 0, Light = 1 };
ENGINE_DECLARE_ENUM(Shade);
ENGINE_DEFINE_ENUM(Shade, "Test.Value.Shade", "Test.Value", {"Dark", Shade::Dark},
                   {"Mid", Shade::Mid}, {"Light", Shade::Light})

TEST(Value, KeepsTheExactTypeOfWhatItWasMadeFrom) {
  struct Case {
    Value v;
    TypeCode code;
  };
  // Null inputs collapse to None whatever their static type: nullptr, a null const char* and an
  // empty Ref<Thing> all lose it. An enum keeps its own code, so Shade::Light is Enum although its
  // underlying type is int16_t.
  const Case cases[] = {
      {Value(), TypeCode::None},
      {Value(nullptr), TypeCode::None},
      {Value(true), TypeCode::Bool},
      {Value(u'x'), TypeCode::Char},
      {Value(int8_t{-1}), TypeCode::SByte},
      {Value(uint8_t{1}), TypeCode::Byte},
      {Value(int16_t{1}), TypeCode::Int16},
      {Value(uint16_t{1}), TypeCode::UInt16},
      {Value(1), TypeCode::Int32},
      {Value(1u), TypeCode::UInt32},
      {Value(int64_t{1}), TypeCode::Int64},
      {Value(1ll), TypeCode::Int64},
      {Value(uint64_t{1}), TypeCode::UInt64},
      {Value(1.0f), TypeCode::Single},
      {Value(1.0), TypeCode::Double},
      {Value(Decimal{1}), TypeCode::Decimal},
      {Value(DateTime{1}), TypeCode::DateTime},
      {Value("text"), TypeCode::String},
      {Value(std::string("text")), TypeCode::String},
      {Value(static_cast<const char*>(nullptr)), TypeCode::None},
      {Value(Shade::Light), TypeCode::Enum},
      {Value(New<Thing>()), TypeCode::Object},
      {Value(Ref<Thing>()), TypeCode::None},
      {Value(Vector3(1, 2, 3)), TypeCode::Vector3},
      {Value(Color32(1, 2, 3, 4)), TypeCode::Color32},
      {Value(Bounds()), TypeCode::Bounds},
      {Value(std::vector<int32_t>{1, 2}), TypeCode::List},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.code));
    EXPECT_EQ(c.v.code(), c.code);
  }
}

TEST(Value, ReadsWidenOnlyWithoutLoss) {
  // Every source value is its type's extreme, so a lossy conversion would show.
  EXPECT_EQ(Value(int8_t{-128}).To<int16_t>(), -128);
  EXPECT_EQ(Value(uint8_t{255}).To<uint16_t>(), 255);
  EXPECT_EQ(Value(int16_t{-32768}).To<int32_t>(), -32768);
  EXPECT_EQ(Value(uint16_t{65535}).To<uint32_t>(), 65535u);
  // A char16_t widens as unsigned: 0xffff must arrive as 65535, not as -1.
  EXPECT_EQ(Value(u'\xffff').To<int32_t>(), 0xffff);
  EXPECT_EQ(Value(std::numeric_limits<int32_t>::min()).To<int64_t>(),
            std::numeric_limits<int32_t>::min());
  // A double holds integers exactly up to 2^53, so int32_t always fits.
  EXPECT_EQ(Value(std::numeric_limits<int32_t>::max()).To<double>(), 2147483647.0);
  EXPECT_EQ(Value(std::numeric_limits<uint32_t>::max()).To<uint64_t>(), 4294967295u);
  EXPECT_EQ(Value(int16_t{-7}).To<float>(), -7.0f);
  // The result must be the float's own value, which differs from the double literal 0.1.
  EXPECT_EQ(Value(0.1f).To<double>(), static_cast<double>(0.1f));
  auto dec = Value(std::numeric_limits<uint64_t>::max()).To<Decimal>();
  ASSERT_TRUE(dec);
  // Casting back shows that Decimal kept all 64 bits; a 53-bit mantissa would have rounded the
  // value up to 2^64.
  EXPECT_EQ(static_cast<uint64_t>(dec->value), std::numeric_limits<uint64_t>::max());

  // Refused: narrowing, sign changes, lossy float targets, other kinds.
  EXPECT_FALSE(Value(1.0).To<float>());
  EXPECT_FALSE(Value(1.0).To<int32_t>());
  EXPECT_FALSE(Value(1).To<int16_t>());
  EXPECT_FALSE(Value(1).To<uint32_t>());
  EXPECT_FALSE(Value(-1).To<uint64_t>());
  EXPECT_FALSE(Value(1).To<float>());  // 2^24 + 1 has no float
  // The value 1 would fit, but 2^53 + 1 has no double, so the whole source type is refused.
  EXPECT_FALSE(Value(int64_t{1}).To<double>());
  EXPECT_FALSE(Value(int8_t{1}).To<uint8_t>());
  EXPECT_FALSE(Value(1).To<bool>());
  EXPECT_FALSE(Value(true).To<int32_t>());
  EXPECT_FALSE(Value("1").To<int32_t>());
  EXPECT_FALSE(Value(1).To<char16_t>());
  EXPECT_FALSE(Value(1).To<std::string>());
  EXPECT_FALSE(Value(Shade::Light).To<int16_t>());
  // None has no numeric reading, not even zero, while the next test shows it does read as an empty
  // text or list.
  EXPECT_FALSE(Value().To<int32_t>());
  EXPECT_FALSE(Value(Vector2(1, 2)).To<Vector3>());
}

TEST(Value, NoneReadsAsEmptyReferencesTextsAndLists) {
  EXPECT_EQ(Value().To<std::string>(), "");
  auto ref = Value().To<Ref<Thing>>();
  // Two levels are checked: the conversion succeeded, and the reference it gave is null.
  ASSERT_TRUE(ref);
  EXPECT_FALSE(ref->Raw());
  auto list = Value().To<std::vector<int32_t>>();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
}

TEST(Value, ObjectsReadAsTheirClassOrABase) {
  Ref<SubThing> sub = New<SubThing>();
  Value v(sub);
  EXPECT_EQ(v.object(), sub.Raw());
  EXPECT_EQ(v.To<Ref<Thing>>()->Raw(), sub.Raw());
  EXPECT_EQ(v.To<Ref<Object>>()->Raw(), sub.Raw());
  Value base(New<Thing>());
  // What counts is the class of the object held. A plain Thing cannot be read as SubThing, though
  // a SubThing reads as Thing above.
  EXPECT_FALSE(base.To<Ref<SubThing>>());
  EXPECT_FALSE(Value(1).To<Ref<Thing>>());
}

TEST(Value, ListsConvertOnlyWhenEveryElementDoes) {
  // The elements have different types, int16_t and int32_t, and each is widened to int64_t on its
  // own.
  Value widening = Value::List({Value(int16_t{1}), Value(2)});
  EXPECT_EQ(widening.To<std::vector<int64_t>>(), (std::vector<int64_t>{1, 2}));
  // One text among the numbers fails the whole conversion; no shortened list comes back.
  Value mixed = Value::List({Value(1), Value("two")});
  EXPECT_FALSE(mixed.To<std::vector<int32_t>>());
  EXPECT_FALSE(Value(1).To<std::vector<int32_t>>());
  // std::vector<bool> packs its bits and hands out proxies instead of bool references, so it gets
  // its own round trip.
  std::vector<bool> bits{true, false};
  EXPECT_EQ(Value(bits).To<std::vector<bool>>(), bits);
}

TEST(Value, TextFormsFollowTheDefaultNumberFormat) {
  struct Case {
    Value v;
    std::string_view text;
  };
  // Doubles switch to an exponent at 1E+15 and floats already at 1E+07; small numbers switch
  // between 0.0001 and 1E-05. A float prints with the digits that identify it as a float, so 0.1f
  // gives 0.1 and not the longer digits of its double value. DateTime counts 10'000'000 units per
  // second from 01/01/0001: 3661 seconds past the start of 1970 are 1 hour, 1 minute and 1 second,
  // hence 01:01:01.
  const Case cases[] = {
      {Value(), ""},
      {Value(true), "True"},
      {Value(false), "False"},
      {Value(u'A'), "A"},
      {Value(u'\u00e9'), "\xc3\xa9"},
      {Value(u'\xd800'), "\xef\xbf\xbd"},  // a lone surrogate half
      {Value(-42), "-42"},
      {Value(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
      {Value(3.0), "3"},
      {Value(2.5), "2.5"},
      {Value(-0.0), "-0"},
      {Value(0.1), "0.1"},
      {Value(1.0 / 3), "0.3333333333333333"},
      {Value(123456789012345.0), "123456789012345"},
      {Value(1e15), "1E+15"},
      {Value(1.5e300), "1.5E+300"},
      {Value(0.0001), "0.0001"},
      {Value(0.00001), "1E-05"},
      {Value(std::nan("")), "NaN"},
      {Value(-std::numeric_limits<double>::infinity()), "-Infinity"},
      {Value(0.1f), "0.1"},
      {Value(16777216.0f), "16777216"},
      {Value(1e7f), "1E+07"},
      {Value(3.4028235e38f), "3.4028235E+38"},
      {Value(Decimal{2.5L}), "2.5"},
      {Value(Decimal{1e20L}), "100000000000000000000"},
      {Value(DateTime{0}), "01/01/0001 00:00:00"},
      {Value(DateTime{621355968000000000 + 10'000'000LL * 3661}), "01/01/1970 01:01:01"},
      {Value("as is"), "as is"},
      {Value(Shade::Dark), "Dark"},
      {Value(Vector2(1, 2)), "(1.00, 2.00)"},
      {Value(std::vector<int32_t>{1, 2}), "[1, 2]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.v.ToString(), c.text);
  }
}

TEST(Value, ObjectTextIsNullOnceDestroyed) {
  Ref<Thing> t = New<Thing>();
  t->set_name("box");
  Value v(t);
  EXPECT_EQ(v.ToString(), "box (Test.Value.Thing)");
  // The Value was made before this call and is not touched again, so the text below has to come
  // from the object's current state.
  t->DestroyImmediate();
  EXPECT_EQ(v.ToString(), "null");
  EXPECT_EQ(v.code(), TypeCode::Object);  // still the same reference, now dead
}

TEST(Value, EqualityIsExactAndByIdentityForObjects) {
  EXPECT_EQ(Value(1), Value(1));
  EXPECT_NE(Value(1), Value(int64_t{1}));  // same number, other type
  EXPECT_NE(Value(Vector3(0, 0, 0)), Value(Vector3(0, 0, 1e-7f)));  // operator== would say equal
  Ref<Thing> a = New<Thing>(), b = New<Thing>();
  EXPECT_EQ(Value(a), Value(a));
  EXPECT_NE(Value(a), Value(b));
  // Lists compare by their elements, since these two are built separately.
  EXPECT_EQ(Value::List({Value(1), Value("x")}), Value::List({Value(1), Value("x")}));
  // Both sides hold the number 0 in an int16_t; only the enum type tells them apart.
  EXPECT_NE(Value(Shade::Mid), Value(int16_t{0}));
}

TEST(Value, PointersKeepTheirTypeTag) {
  int x = 5;
  double d = 1;
  Value p = Value::Pointer(&x);
  EXPECT_EQ(p.code(), TypeCode::Pointer);
  EXPECT_EQ(p.To<int*>(), &x);
  // The tag must match exactly; an int address is not handed out as a double*.
  EXPECT_FALSE(p.To<double*>());
  // The text names the pointee type and not the address, which keeps it the same from run to run.
  EXPECT_EQ(Value::Pointer(&d).ToString(), "double");
  // The dereference reads the result, which is present and holds a null pointer.
  EXPECT_EQ(*Value().To<int*>(), nullptr);
}

}  // namespace
}  // namespace engine
