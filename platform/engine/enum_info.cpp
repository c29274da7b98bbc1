/*
 * Describes one enum type at run time and converts its values between integers, member names and
 * text. The constructor enters the type in the registry; after that the methods only read.
 * Integers pass through Normalize before they are compared with members or returned by Parse, so
 * member values must arrive already normalised, as MakeEnumInfo supplies them.
 */
#include "platform/engine/enum_info.h"

#include <algorithm>
#include <charconv>

#include "platform/engine/reflection.h"
#include "util/string_util.h"

namespace engine {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' ||
                        s.front() == '\r')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' ||
                        s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

EnumInfo::EnumInfo(const Options& options, std::vector<Member> members)
    : underlying_(options.underlying), flags_(options.flags), members_(std::move(members)) {
  auto* type = new Type({options.fullName, options.module, nullptr, nullptr});
  auto* reflection = new TypeReflection();
  reflection->type = type;
  reflection->kind = TypeReflection::Kind::Enum;
  reflection->enumInfo = this;
  type->SetReflection(reflection);
  type_ = type;
  // Registered last, when the reflection already leads back to this object, so a lookup that finds
  // the type also finds the enum. The reflection holds a raw pointer, so this object must live as
  // long as the type.
  TypeRegistry::Register(*type);
}

int64_t EnumInfo::Normalize(int64_t raw) const {
  int bits = IntegerWidth(underlying_);
  // A 64-bit value needs no cut, and the mask below would shift by 64, which is undefined.
  if (bits == 64) return raw;
  uint64_t mask = (uint64_t{1} << bits) - 1;
  // For a signed 8-bit type, 200 is 0xC8 with the top bit set, so the upper bits are filled and
  // the result is -56. An unsigned 8-bit type keeps 200 and turns -1 into 255.
  uint64_t u = static_cast<uint64_t>(raw) & mask;
  if (IsSignedInteger(underlying_) && (u >> (bits - 1)) != 0) u |= ~mask;  // sign-extend
  return static_cast<int64_t>(u);
}

bool EnumInfo::IsDefined(int64_t value) const { return NameOf(value).has_value(); }

bool EnumInfo::IsDefined(std::string_view name) const { return Find(name) != nullptr; }

const EnumInfo::Member* EnumInfo::Find(std::string_view name, bool ignoreCase) const {
  for (const Member& m : members_) {
    if (ignoreCase ? zorv::util::EqualsIgnoreCase(m.name, name) : m.name == name) return &m;
  }
  return nullptr;
}

std::optional<std::string_view> EnumInfo::NameOf(int64_t value) const {
  value = Normalize(value);
  for (const Member& m : members_) {
    if (m.value == value) return m.name;
  }
  return std::nullopt;
}

EnumInfo::Parsed EnumInfo::Parse(std::string_view text, bool ignoreCase) const {
  Parsed out;
  std::string_view s = Trim(text);
  if (s.empty()) {
    out.error = "Must specify valid information for parsing in the string.";
    return out;
  }
  char first = s.front();
  if ((first >= '0' && first <= '9') || first == '-' || first == '+') {
    std::string_view digits = s;
    if (first == '+') digits.remove_prefix(1);
    const char* end = digits.data() + digits.size();
    bool overflow = false, ok = false;
    int64_t value = 0;
    int bits = IntegerWidth(underlying_);
    if (IsSignedInteger(underlying_)) {
      auto r = std::from_chars(digits.data(), end, value);
      ok = r.ec == std::errc() && r.ptr == end;
      overflow = r.ec == std::errc::result_out_of_range;
      if (ok && bits < 64) {
        // from_chars checked only the 64-bit range; a signed 8-bit type, for example, allows -128
        // to 127.
        int64_t lo = -(int64_t{1} << (bits - 1)), hi = (int64_t{1} << (bits - 1)) - 1;
        overflow = value < lo || value > hi;
      }
    } else {
      uint64_t u = 0;
      // from_chars takes no minus sign for an unsigned type, so it is split off by hand: "-0"
      // passes as 0, while "-1" is out of range.
      bool negative = !digits.empty() && digits.front() == '-';
      std::string_view body = negative ? digits.substr(1) : digits;
      auto r = std::from_chars(body.data(), end, u);
      ok = r.ec == std::errc() && r.ptr == end && !body.empty();
      overflow = r.ec == std::errc::result_out_of_range || (ok && negative && u != 0) ||
                 (ok && bits < 64 && u > (uint64_t{1} << bits) - 1);
      value = static_cast<int64_t>(u);
    }
    if (overflow) {
      out.error = "Value was either too large or too small for " +
                  std::string(engine::ToString(underlying_)) + ".";
      return out;
    }
    if (ok) {
      out.value = Normalize(value);
      return out;
    }
    // Not a number after all ("5x"): fall through to names, which reports it.
  }
  // Names combine whether or not this is a flags enum: with A = 1 and B = 2, "A, B" gives 3. One
  // unknown or empty item fails the whole text, so "A," is rejected.
  int64_t combined = 0;
  while (true) {
    size_t comma = s.find(',');
    std::string_view item = Trim(s.substr(0, comma));
    const Member* m = item.empty() ? nullptr : Find(item, ignoreCase);
    if (!m) {
      out.error = "Requested value '" + std::string(text) + "' was not found.";
      return out;
    }
    combined |= m->value;
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  out.value = Normalize(combined);
  return out;
}

std::string EnumInfo::ToString(int64_t value) const {
  value = Normalize(value);
  if (auto name = NameOf(value)) return std::string(*name);
  if (flags_ && value != 0) {
    // Take members from the largest value down; unnamed bits left make it a number.
    std::vector<const Member*> order;
    for (const Member& m : members_) order.push_back(&m);
    std::stable_sort(order.begin(), order.end(), [](const Member* a, const Member* b) {
      return static_cast<uint64_t>(a->value) > static_cast<uint64_t>(b->value);
    });
    uint64_t rest = static_cast<uint64_t>(value);
    std::vector<const Member*> picked;
    // With A = 1, AB = 3 and C = 4, the value 7 takes C, leaving 3, then AB, leaving 0, and reads
    // "AB, C". The value 9 ends with 8 left over and is printed as a number. A zero member is
    // skipped because it would fit every value.
    for (const Member* m : order) {
      uint64_t bits = static_cast<uint64_t>(m->value);
      if (bits != 0 && (rest & bits) == bits) {
        rest &= ~bits;
        picked.push_back(m);
      }
    }
    if (rest == 0) {
      std::string out;
      for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
        if (!out.empty()) out += ", ";
        out += (*it)->name;
      }
      return out;
    }
  }
  if (IsSignedInteger(underlying_)) return std::to_string(value);
  // Unsigned values from 2^63 up are held as negative int64_t, so without the cast they would
  // print with a minus sign.
  return std::to_string(static_cast<uint64_t>(value));
}

const EnumInfo* EnumInfoOf(const Type& type) {
  const TypeReflection* r = type.Reflection();
  return r ? r->enumInfo : nullptr;
}

}  // namespace engine
