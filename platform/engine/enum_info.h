// platform/engine/enum_info.h
#pragma once
// Registered enum types: full name, underlying integer type, names and values in
// declaration order, and the parse and text forms that scripts and stored data use.
//
// An enum is declared once in its header and defined once in a source file:
//
//   enum class Status : int32_t { Stop, Connecting };
//   ENGINE_DECLARE_ENUM(Status);                               // header, same namespace
//   ENGINE_DEFINE_ENUM(Status, "Orlith.Status", "Orlith.Core",  // source file
//                      {"Stop", Status::Stop}, {"Connecting", Status::Connecting})
//
// The enum then converts to and from Value (code Enum) and enters its module's type
// list, like a class, the first time it is used; EnsureReflected<Status>() (see
// reflection.h) does that at start-up so lookups by name see it. Values are kept as
// 64-bit integers normalised to the underlying type (unsigned ones as their bits).
// Immutable once built, so any thread may read it.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/type.h"
#include "platform/engine/value.h"

namespace engine {

class EnumInfo {
 public:
  struct Member {
    std::string name;
    int64_t value;
  };

  struct Options {
    std::string_view fullName;  // "Orlith.HUD+Style"
    std::string_view module;
    TypeCode underlying = TypeCode::Int32;
    bool flags = false;  // the text form combines names ("A, B")
  };

  // Builds the enum and registers its type in its module.
  EnumInfo(const Options& options, std::vector<Member> members);
  EnumInfo(const EnumInfo&) = delete;
  EnumInfo& operator=(const EnumInfo&) = delete;

  const Type& GetType() const { return *type_; }
  std::string_view FullName() const { return type_->FullName(); }
  std::string_view Name() const { return type_->Name(); }
  TypeCode Underlying() const { return underlying_; }
  bool IsFlags() const { return flags_; }
  const std::vector<Member>& Members() const { return members_; }

  // The integer cut to the underlying type's width (sign-extended when signed).
  int64_t Normalize(int64_t raw) const;
  Value Box(int64_t raw) const { return Value::Enum(*this, Normalize(raw)); }

  bool IsDefined(int64_t value) const;
  bool IsDefined(std::string_view name) const;  // exact, case-sensitive
  // The first member of that name; ignoreCase compares ASCII letters without case.
  const Member* Find(std::string_view name, bool ignoreCase = false) const;
  // The first declared name of the value; nullopt when undefined.
  std::optional<std::string_view> NameOf(int64_t value) const;

  struct Parsed {
    std::optional<int64_t> value;  // set only when error is empty
    std::string error;
  };
  // A name, names joined by "," (combined with bitwise or), or a number in the
  // underlying range (kept even when no member has it). Blanks around items are
  // ignored. Errors: "Must specify valid information for parsing in the string.",
  // "Requested value '<text>' was not found.", "Value was either too large or too
  // small for <underlying>."
  [[nodiscard]] Parsed Parse(std::string_view text, bool ignoreCase = false) const;

  // The member's name; for flag enums the names of the set members in ascending
  // value order joined by ", "; otherwise (undefined) the number.
  std::string ToString(int64_t value) const;

 private:
  const Type* type_;
  TypeCode underlying_;
  bool flags_;
  std::vector<Member> members_;
};

// The enum registered under this type, or nullptr when the type is not an enum.
const EnumInfo* EnumInfoOf(const Type& type);

namespace detail {
template <class E>
const EnumInfo& MakeEnumInfo(std::string_view fullName, std::string_view module, bool flags,
                             std::initializer_list<std::pair<std::string_view, E>> members) {
  using U = std::underlying_type_t<E>;
  std::vector<EnumInfo::Member> list;
  list.reserve(members.size());
  for (const auto& [name, value] : members) {
    list.push_back({std::string(name), static_cast<int64_t>(static_cast<U>(value))});
  }
  EnumInfo::Options options{fullName, module, ValueTraits<U>::kCode, flags};
  return *new EnumInfo(options, std::move(list));  // lives as long as its type
}
}  // namespace detail

}  // namespace engine

#define ENGINE_DECLARE_ENUM(E) const ::engine::EnumInfo& EngineEnumInfo(E*)

#define ENGINE_DETAIL_DEFINE_ENUM(E, FullName, ModuleName, Flags, ...)                    \
  const ::engine::EnumInfo& EngineEnumInfo(E*) {                                          \
    static const ::engine::EnumInfo& info = ::engine::detail::MakeEnumInfo<E>(            \
        FullName, ModuleName, Flags, {__VA_ARGS__});                                      \
    return info;                                                                          \
  }

// Members as {"Name", E::Name} pairs, in declaration order.
#define ENGINE_DEFINE_ENUM(E, FullName, ModuleName, ...) \
  ENGINE_DETAIL_DEFINE_ENUM(E, FullName, ModuleName, false, __VA_ARGS__)
#define ENGINE_DEFINE_FLAGS_ENUM(E, FullName, ModuleName, ...) \
  ENGINE_DETAIL_DEFINE_ENUM(E, FullName, ModuleName, true, __VA_ARGS__)
