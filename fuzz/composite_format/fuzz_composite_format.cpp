// Composite formatting of a pattern with arguments, as a downloaded translation and
// a label's arguments reach it: the input is the pattern, then the arguments, each
// after a zero byte; an argument starting with '#' is the number after it. Only
// zorv::util::Error (a pattern that does not format) may leave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/composite_format.h"
#include "util/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (size_t from = 0;;) {
    const size_t at = input.find('\0', from);
    parts.push_back(input.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
  std::vector<engine::Value> args;
  for (size_t i = 1; i < parts.size() && i <= 8; ++i) {
    if (!parts[i].empty() && parts[i][0] == '#') {
      args.emplace_back(std::strtod(std::string(parts[i].substr(1)).c_str(), nullptr));
    } else {
      args.emplace_back(std::string(parts[i]));
    }
  }
  try {
    const std::string out = orlith::FormatComposite(parts[0], args);
    (void)out;
  } catch (const zorv::util::Error&) {
  }
  return 0;
}
