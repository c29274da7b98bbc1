// The JSON table reader over any bytes: it builds what it can, or raises the format
// error of a bad \u escape. What it built must write, read back and answer typed reads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/errors.h"
#include "util/json/json_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    zorv::json::JsonTable t(text);
    const std::string written = t.ToJson();
    zorv::json::JsonTable again(written);
    for (auto nodes = t.Nodes(); nodes.MoveNext();) {
      const zorv::json::JsonNode* n = nodes.Current();
      if (!n) continue;
      (void)n->intValue();
      (void)n->doubleValue();
      (void)n->floatValue();
      (void)n->ulongValue();
      (void)n->objectValue();
    }
  } catch (const zorv::util::Error& e) {
    if (e.kind() != zorv::util::ErrorKind::Format) __builtin_trap();
  }
  return 0;
}
