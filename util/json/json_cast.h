// util/json/json_cast.h
#pragma once
// Typed making and reading of JSON values: JsonCast<T>::Create(v) makes a value from a
// T, JsonCast<T>::Get(value) reads one back. The scalar kinds are given here; a layer
// that wants another kind specialises JsonCast for it. Types without a specialisation
// that offer ToString() are stored as unquoted text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "util/json/json_node.h"

namespace zorv::json {

template <class T>
struct JsonCast {
  static Ptr<JsonValue> Create(const T& v) { return MakeNode<JsonValue>(std::string_view(v.ToString()), false); }
};

template <>
struct JsonCast<std::string> {
  static Ptr<JsonValue> Create(const std::string& v) { return MakeNode<JsonValue>(v, true); }
  static std::optional<std::string> Get(const JsonValue& v) {
    const auto t = v.value();
    return t ? std::optional<std::string>(std::string(*t)) : std::nullopt;
  }
};
template <>
struct JsonCast<std::string_view> {
  static Ptr<JsonValue> Create(std::string_view v) { return MakeNode<JsonValue>(v, true); }
};
template <size_t N>
struct JsonCast<char[N]> {
  static Ptr<JsonValue> Create(const char (&v)[N]) { return MakeNode<JsonValue>(std::string_view(v), true); }
};
template <>
struct JsonCast<bool> {
  static Ptr<JsonValue> Create(bool v) { return MakeNode<JsonValue>(v); }
  static bool Get(const JsonValue& v) { return v.boolValue(); }
};
template <>
struct JsonCast<int64_t> {
  static Ptr<JsonValue> Create(int64_t v) { return MakeNode<JsonValue>(v); }
  static int64_t Get(const JsonValue& v) { return v.longValue(); }
};
template <>
struct JsonCast<uint64_t> {
  static Ptr<JsonValue> Create(uint64_t v) { return MakeNode<JsonValue>(v); }
  static uint64_t Get(const JsonValue& v) { return v.ulongValue(); }
};
template <>
struct JsonCast<double> {
  static Ptr<JsonValue> Create(double v) { return MakeNode<JsonValue>(v); }
  static double Get(const JsonValue& v) { return v.doubleValue(); }
};
template <>
struct JsonCast<float> {
  static Ptr<JsonValue> Create(float v) { return MakeNode<JsonValue>(static_cast<double>(v)); }
  static float Get(const JsonValue& v) { return v.floatValue(); }
};

namespace detail {
// The narrow integers: made through a 64-bit value, read only from a Long in range
// (no text parse); 32-bit ones read through intValue / uintValue.
template <class T>
struct NarrowCast {
  static Ptr<JsonValue> Create(T v) { return MakeNode<JsonValue>(static_cast<int64_t>(v)); }
  static T Get(const JsonValue& v) {
    if constexpr (std::is_same_v<T, int32_t>) {
      return v.intValue();
    } else if constexpr (std::is_same_v<T, uint32_t>) {
      return v.uintValue();
    } else {
      return static_cast<T>(v.LongInRange(std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
    }
  }
};
}  // namespace detail

template <> struct JsonCast<uint8_t> : detail::NarrowCast<uint8_t> {};
template <> struct JsonCast<int8_t> : detail::NarrowCast<int8_t> {};
template <> struct JsonCast<int16_t> : detail::NarrowCast<int16_t> {};
template <> struct JsonCast<uint16_t> : detail::NarrowCast<uint16_t> {};
template <> struct JsonCast<int32_t> : detail::NarrowCast<int32_t> {};
template <> struct JsonCast<uint32_t> : detail::NarrowCast<uint32_t> {};

}  // namespace zorv::json
