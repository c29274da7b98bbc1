// The scalar classifier over any text: a kind it can produce, never anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zorv::util::KValueType;
  zorv::util::UnionValue value;
  const KValueType kind =
      zorv::util::KConvert::ParseUnionValue(std::string_view(reinterpret_cast<const char*>(data), size), value);
  switch (kind) {
    case KValueType::Unkown: case KValueType::Invalid: case KValueType::Null: case KValueType::Bool:
    case KValueType::Long: case KValueType::ULong: case KValueType::Double:
      break;
    default:
      __builtin_trap();
  }
  return 0;
}
