// platform/engine/value.h
#pragma once
// Value: one dynamic value with a type code, as the reflection registry passes it
// around (field reads and writes, method arguments and results, script conversions).
//
// Numbers keep their exact width: a Value made from an int32_t is an Int32. Reading a
// value as another type succeeds only where the conversion loses nothing (Int16 as
// Int64, Single as Double, Int32 as Double); anything else is reported as a failure,
// never a silently different value. None stands for "nothing" and reads as an empty
// reference, an empty text or an empty list.
//
// Decimal is a long double (64-bit mantissa on x86-64), so every 64-bit integer fits
// exactly, which is all the widening rules need; it carries no scale. DateTime is the
// usual count of 100-ns ticks from 0001-01-01 00:00.
//
// Values are plain data and may cross threads, except that an Object value holds an
// engine reference (engine objects belong to the main thread). Lists and boxed plain
// classes are shared and never changed once made, so copies are cheap.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/math/bounds.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"

namespace engine {

class EnumInfo;

enum class TypeCode : uint8_t {
  None,
  Bool,
  Char,  // UTF-16 code unit
  SByte,
  Byte,
  Int16,
  UInt16,
  Int32,
  UInt32,
  Int64,
  UInt64,
  Single,
  Double,
  Decimal,
  DateTime,
  String,
  Enum,    // a registered enum type and its underlying integer
  Object,  // an engine object reference
  Vector2,
  Vector3,
  Vector4,
  Quaternion,
  Color,
  Color32,
  Rect,
  Bounds,
  List,     // a list of values
  Struct,   // a copy of a registered plain class (ENGINE_REFLECT_PLAIN)
  Pointer,  // an opaque native pointer tagged with its C++ type
  Any,      // type descriptions only: a slot that takes any value
};

// "Int32", "String", ...
std::string_view ToString(TypeCode code);
bool IsInteger(TypeCode code);
// SByte, Int16, Int32, Int64.
bool IsSignedInteger(TypeCode code);
// Width in bits of an integer code (8, 16, 32 or 64); 64 for any other code.
int IntegerWidth(TypeCode code);
bool IsNumeric(TypeCode code);  // integers, Char, Single, Double, Decimal
// True when every value of `from` converts to `to` without loss (from != to).
bool WidensTo(TypeCode from, TypeCode to);

struct Decimal {
  long double value = 0;
  friend bool operator==(Decimal, Decimal) = default;
};

struct DateTime {
  int64_t ticks = 0;
  friend bool operator==(DateTime, DateTime) = default;
};

// The identity of an opaque pointer's C++ type, for Pointer values.
struct PointerTag {
  std::string_view name;
};

template <class T>
struct ValueTraits;  // conversions of one C++ type; specialised below

// A C++ type that converts to and from Value.
template <class T>
concept ValueConvertible = requires { ValueTraits<std::remove_cvref_t<T>>::kCode; };

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(const char* text);
  Value(std::string_view text);
  Value(const std::string& text);
  Value(std::string&& text);
  template <class T>
    requires(ValueConvertible<T> && !std::is_same_v<std::remove_cvref_t<T>, Value> &&
             !std::is_same_v<std::remove_cvref_t<T>, std::string>)
  Value(const T& v) : Value(ValueTraits<std::remove_cvref_t<T>>::To(v)) {}

  static Value Enum(const EnumInfo& info, int64_t raw);
  static Value List(std::vector<Value> items);
  template <class T>
  static Value Pointer(T* p);

  TypeCode code() const { return code_; }
  bool IsNone() const { return code_ == TypeCode::None; }
  // For an Enum its underlying integer code, else code().
  TypeCode PrimitiveCode() const;

  // The value as T when it is a T or widens to T without loss; nullopt otherwise.
  template <class T>
  std::optional<T> To() const {
    T out{};
    if (ValueTraits<T>::From(*this, out)) return out;
    return std::nullopt;
  }

  // Views of one kind; null (or 0) for values of other kinds.
  const std::string* String() const { return std::get_if<std::string>(&s_); }
  const std::vector<Value>* Items() const;
  const EnumInfo* enumInfo() const {
    return code_ == TypeCode::Enum ? static_cast<const EnumInfo*>(meta_) : nullptr;
  }
  // The integer of an Enum or of any integer or Char value (unsigned ones as their bits).
  std::optional<int64_t> IntegerBits() const;
  // The object even when destroyed; null for None and non-objects.
  Object* object() const;
  const Type* structType() const {
    return code_ == TypeCode::Struct ? static_cast<const Type*>(meta_) : nullptr;
  }
  const PointerTag* pointerTag() const {
    return code_ == TypeCode::Pointer ? static_cast<const PointerTag*>(meta_) : nullptr;
  }

  // The default text form: "True", "42", "2.5", "1E+15", the enum's name, the object's
  // text form ("null" when destroyed), "" for None.
  std::string ToString() const;

  // Same code and same content; objects and boxed plain classes by identity.
  friend bool operator==(const Value& a, const Value& b);

 private:
  template <class T>
  friend struct ValueTraits;
  template <class T>
  friend bool NumericFrom(const Value& v, T& out);

  using ListPtr = std::shared_ptr<const std::vector<Value>>;
  using BoxPtr = std::shared_ptr<const void>;
  using Storage = std::variant<std::monostate, bool, char16_t, int64_t, uint64_t, float, double,
                               engine::Decimal, engine::DateTime, std::string, Ref<Object>, ListPtr,
                               BoxPtr, void*, Vector2, Vector3, Vector4, Quaternion, Color, Color32,
                               Rect, Bounds>;

  template <class S>
  Value(TypeCode code, S&& s, const void* meta = nullptr)
      : code_(code), meta_(meta), s_(std::forward<S>(s)) {}

  TypeCode code_ = TypeCode::None;
  const void* meta_ = nullptr;  // EnumInfo*, struct Type*, PointerTag*
  Storage s_;
};

namespace detail {
template <class T>
constexpr std::string_view PointerTypeName() {
  std::string_view f = __PRETTY_FUNCTION__;  // "... [with T = Name; ...]"
  size_t at = f.find("T = ");
  if (at == std::string_view::npos) return "pointer";
  f.remove_prefix(at + 4);
  return f.substr(0, f.find_first_of(";]"));
}
}  // namespace detail

template <class T>
const PointerTag& PointerTagOf() {
  static const PointerTag tag{detail::PointerTypeName<std::remove_cv_t<T>>()};
  return tag;
}

template <class T>
Value Value::Pointer(T* p) {
  if (!p) return Value();
  return Value(TypeCode::Pointer, const_cast<void*>(static_cast<const void*>(p)),
               &PointerTagOf<T>());
}

// ---------------------------------------------------------------------------
// Conversions of each supported C++ type. Each has kCode (its type code), To (make a
// Value) and From (read one; false and `out` untouched when the value does not fit).

// Numbers of one type code, read with lossless widening.
template <class T>
bool NumericFrom(const Value& v, T& out) {
  constexpr TypeCode to = ValueTraits<T>::kCode;
  if (v.code_ != to && !WidensTo(v.code_, to)) return false;
  auto put = [&](auto x) {
    if constexpr (std::is_same_v<T, Decimal>) {
      out.value = static_cast<long double>(x);
    } else {
      out = static_cast<T>(x);
    }
  };
  return std::visit(
      [&](const auto& x) {
        using S = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<S, int64_t> || std::is_same_v<S, uint64_t> ||
                      std::is_same_v<S, float> || std::is_same_v<S, double>) {
          put(x);
        } else if constexpr (std::is_same_v<S, char16_t>) {
          put(static_cast<uint16_t>(x));
        } else if constexpr (std::is_same_v<S, Decimal>) {
          put(x.value);
        } else {
          return false;
        }
        return true;
      },
      v.s_);
}

namespace detail {
template <class T>
constexpr TypeCode IntegerCode() {
  if constexpr (std::is_signed_v<T>) {
    return sizeof(T) == 1 ? TypeCode::SByte
           : sizeof(T) == 2 ? TypeCode::Int16
           : sizeof(T) == 4 ? TypeCode::Int32
                            : TypeCode::Int64;
  } else {
    return sizeof(T) == 1 ? TypeCode::Byte
           : sizeof(T) == 2 ? TypeCode::UInt16
           : sizeof(T) == 4 ? TypeCode::UInt32
                            : TypeCode::UInt64;
  }
}
template <class T>
concept PlainInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                       !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> &&
                       !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
                       !std::is_same_v<T, char32_t> && sizeof(T) <= 8;
template <class T>
concept EngineClass = std::is_base_of_v<Object, T>;
// A registered plain class: declares ENGINE_PLAIN in its body.
template <class T>
concept PlainClass = !std::is_base_of_v<Object, T> && requires {
  { T::StaticType() } -> std::same_as<const Type&>;
};
template <class E>
concept RegisteredEnum = std::is_enum_v<E> && requires(E* p) {
  { EngineEnumInfo(p) } -> std::same_as<const EnumInfo&>;
};
template <class E>
const EnumInfo& EnumInfoFor() {
  return EngineEnumInfo(static_cast<E*>(nullptr));
}
}  // namespace detail

template <>
struct ValueTraits<bool> {
  static constexpr TypeCode kCode = TypeCode::Bool;
  static Value To(bool v) { return Value(kCode, v); }
  static bool From(const Value& v, bool& out) {
    if (v.code_ != kCode) return false;
    out = std::get<bool>(v.s_);
    return true;
  }
};

template <>
struct ValueTraits<char16_t> {
  static constexpr TypeCode kCode = TypeCode::Char;
  static Value To(char16_t v) { return Value(kCode, v); }
  static bool From(const Value& v, char16_t& out) {
    if (v.code_ != kCode) return false;
    out = std::get<char16_t>(v.s_);
    return true;
  }
};

template <detail::PlainInteger T>
struct ValueTraits<T> {
  static constexpr TypeCode kCode = detail::IntegerCode<T>();
  static Value To(T v) {
    if constexpr (std::is_signed_v<T>) return Value(kCode, static_cast<int64_t>(v));
    else return Value(kCode, static_cast<uint64_t>(v));
  }
  static bool From(const Value& v, T& out) { return NumericFrom(v, out); }
};

template <>
struct ValueTraits<float> {
  static constexpr TypeCode kCode = TypeCode::Single;
  static Value To(float v) { return Value(kCode, v); }
  static bool From(const Value& v, float& out) { return NumericFrom(v, out); }
};

template <>
struct ValueTraits<double> {
  static constexpr TypeCode kCode = TypeCode::Double;
  static Value To(double v) { return Value(kCode, v); }
  static bool From(const Value& v, double& out) { return NumericFrom(v, out); }
};

template <>
struct ValueTraits<Decimal> {
  static constexpr TypeCode kCode = TypeCode::Decimal;
  static Value To(Decimal v) { return Value(kCode, v); }
  static bool From(const Value& v, Decimal& out) { return NumericFrom(v, out); }
};

template <>
struct ValueTraits<DateTime> {
  static constexpr TypeCode kCode = TypeCode::DateTime;
  static Value To(DateTime v) { return Value(kCode, v); }
  static bool From(const Value& v, DateTime& out) {
    if (v.code_ != kCode) return false;
    out = std::get<DateTime>(v.s_);
    return true;
  }
};

template <>
struct ValueTraits<std::string> {
  static constexpr TypeCode kCode = TypeCode::String;
  static Value To(const std::string& v) { return Value(kCode, v); }
  // None reads as the empty text (a text slot cannot hold "nothing").
  static bool From(const Value& v, std::string& out) {
    if (v.code_ == TypeCode::None) {
      out.clear();
      return true;
    }
    if (v.code_ != kCode) return false;
    out = std::get<std::string>(v.s_);
    return true;
  }
};

template <>
struct ValueTraits<Value> {
  static constexpr TypeCode kCode = TypeCode::Any;
  static Value To(const Value& v) { return v; }
  static bool From(const Value& v, Value& out) {
    out = v;
    return true;
  }
};

// Math value types: exact type only.
#define ENGINE_DETAIL_EXACT_TRAITS(T)                          \
  template <>                                                  \
  struct ValueTraits<T> {                                      \
    static constexpr TypeCode kCode = TypeCode::T;             \
    static Value To(const T& v) { return Value(kCode, v); }    \
    static bool From(const Value& v, T& out) {                 \
      if (v.code_ != kCode) return false;                      \
      out = std::get<T>(v.s_);                                 \
      return true;                                             \
    }                                                          \
  };
ENGINE_DETAIL_EXACT_TRAITS(Vector2)
ENGINE_DETAIL_EXACT_TRAITS(Vector3)
ENGINE_DETAIL_EXACT_TRAITS(Vector4)
ENGINE_DETAIL_EXACT_TRAITS(Quaternion)
ENGINE_DETAIL_EXACT_TRAITS(Color)
ENGINE_DETAIL_EXACT_TRAITS(Color32)
ENGINE_DETAIL_EXACT_TRAITS(Rect)
ENGINE_DETAIL_EXACT_TRAITS(Bounds)
#undef ENGINE_DETAIL_EXACT_TRAITS

namespace detail {
// An object value fits class T when it is none or its object is a T.
template <class T>
bool ObjectFits(const Value& v, T*& out) {
  if (v.code() == TypeCode::None) {
    out = nullptr;
    return true;
  }
  if (v.code() != TypeCode::Object) return false;
  Object* o = v.object();
  if (o && !o->GetType().IsA(T::StaticType())) return false;
  out = static_cast<T*>(o);
  return true;
}
}  // namespace detail

template <detail::EngineClass T>
struct ValueTraits<Ref<T>> {
  static constexpr TypeCode kCode = TypeCode::Object;
  static Value To(const Ref<T>& v) {
    if (!v.Raw()) return Value();
    return Value(kCode, Ref<Object>(static_cast<Object*>(v.Raw())));
  }
  static bool From(const Value& v, Ref<T>& out) {
    T* p = nullptr;
    if (!detail::ObjectFits(v, p)) return false;
    out = Ref<T>(p);
    return true;
  }
};

// Raw pointers of engine classes, for method parameters and results.
template <detail::EngineClass T>
struct ValueTraits<T*> {
  static constexpr TypeCode kCode = TypeCode::Object;
  static Value To(T* v) {
    if (!v) return Value();
    return Value(kCode, Ref<Object>(const_cast<Object*>(static_cast<const Object*>(v))));
  }
  static bool From(const Value& v, T*& out) {
    std::remove_const_t<T>* p = nullptr;
    if (!detail::ObjectFits(v, p)) return false;
    out = p;
    return true;
  }
};

// Other native pointers travel as opaque Pointer values tagged with their type.
template <class T>
  requires(!detail::EngineClass<T> && !std::is_same_v<std::remove_cv_t<T>, char>)
struct ValueTraits<T*> {
  static constexpr TypeCode kCode = TypeCode::Pointer;
  static Value To(T* v) { return Value::Pointer(v); }
  static bool From(const Value& v, T*& out) {
    if (v.code_ == TypeCode::None) {
      out = nullptr;
      return true;
    }
    if (v.code_ != kCode || v.meta_ != &PointerTagOf<T>()) return false;
    out = static_cast<T*>(std::get<void*>(v.s_));
    return true;
  }
};

template <detail::RegisteredEnum E>
struct ValueTraits<E> {
  static constexpr TypeCode kCode = TypeCode::Enum;
  static Value To(E v) {
    return Value::Enum(detail::EnumInfoFor<E>(),
                       static_cast<int64_t>(static_cast<std::underlying_type_t<E>>(v)));
  }
  static bool From(const Value& v, E& out) {
    if (v.code_ != kCode || v.meta_ != &detail::EnumInfoFor<E>()) return false;
    out = static_cast<E>(static_cast<std::underlying_type_t<E>>(std::get<int64_t>(v.s_)));
    return true;
  }
};

template <detail::PlainClass T>
  requires std::is_copy_constructible_v<T>
struct ValueTraits<T> {
  static constexpr TypeCode kCode = TypeCode::Struct;
  static Value To(const T& v) {
    return Value(kCode, Value::BoxPtr(std::make_shared<const T>(v)), &T::StaticType());
  }
  static bool From(const Value& v, T& out) {
    if (v.code_ != kCode || v.meta_ != &T::StaticType()) return false;
    out = *static_cast<const T*>(std::get<Value::BoxPtr>(v.s_).get());
    return true;
  }
};

// An optional plain class: none while empty.
template <detail::PlainClass T>
  requires std::is_copy_constructible_v<T>
struct ValueTraits<std::optional<T>> {
  static constexpr TypeCode kCode = TypeCode::Struct;
  static Value To(const std::optional<T>& v) { return v ? ValueTraits<T>::To(*v) : Value(); }
  static bool From(const Value& v, std::optional<T>& out) {
    if (v.code() == TypeCode::None) {
      out.reset();
      return true;
    }
    T value;
    if (!ValueTraits<T>::From(v, value)) return false;
    out = std::move(value);
    return true;
  }
};

template <ValueConvertible E>
struct ValueTraits<std::vector<E>> {
  static constexpr TypeCode kCode = TypeCode::List;
  static Value To(const std::vector<E>& v) {
    std::vector<Value> items;
    items.reserve(v.size());
    for (const auto& e : v) items.push_back(ValueTraits<E>::To(e));
    return Value::List(std::move(items));
  }
  // None reads as an empty list; a list converts only when every element does.
  static bool From(const Value& v, std::vector<E>& out) {
    if (v.code_ == TypeCode::None) {
      out.clear();
      return true;
    }
    const std::vector<Value>* items = v.Items();
    if (!items) return false;
    std::vector<E> converted;
    converted.reserve(items->size());
    for (const Value& item : *items) {
      E e{};
      if (!ValueTraits<E>::From(item, e)) return false;
      converted.push_back(std::move(e));
    }
    out = std::move(converted);
    return true;
  }
};

}  // namespace engine
