// The JSON document reader over any bytes: nodes, or the depth error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/errors.h"
#include "util/json/json_object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const zorv::json::JsonObject o(text);
    (void)o.ToString();
    for (int32_t i = 0; i < o.childCount(); ++i) (void)o.GetChild(i)->value();
  } catch (const zorv::util::Error& e) {
    if (e.kind() != zorv::util::ErrorKind::StackOverflow) __builtin_trap();
  }
  return 0;
}
