// The session's JSON reading over any text. Whatever it accepts converts to a data
// value whose written JSON it accepts again; what it refuses has no root.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "session/data_object_util.h"
#include "session/data_object_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  orlith::DataJsonRead read = orlith::ReadDataJson(text);
  if (!read.root) {
    if (read.error.empty() || read.offset > size) __builtin_trap();
    return 0;
  }
  if (!read.error.empty()) __builtin_trap();
  const net::TypedValue value = orlith::DataObjectUtil::JsonToDataValue(&*read.root);
  std::string json;
  orlith::DataObjectUtil::DataValueToJson(json, &value);
  if (!orlith::ReadDataJson(json).root) __builtin_trap();
  return 0;
}
