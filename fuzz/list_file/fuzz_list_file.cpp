// The list-file reader over any bytes, as lists of strings and of ints. A list it
// accepts must be written back to the very same bytes. An input that starts with
// "/" is read from a folder instead of a file (the seed "folder"): the stream
// library throws on that read, and the reader must give none all the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "core/list_extend.h"
#include "platform/engine/log.h"

namespace {

std::string Path(const char* name) { return "/tmp/fuzz_list_file." + std::to_string(::getpid()) + name; }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

template <class T>
void RoundTrip(const std::string& input, const std::string& bytes) {
  auto list = orlith::ListExtend::DeSerializeToList<T>(input);
  if (!list) return;
  const std::string out = Path(".out");
  orlith::ListExtend::SerializeToFile(*list, out);
  if (Read(out) != bytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetConsoleLevel(engine::Log::Level::Off), true);
  (void)quiet;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!bytes.empty() && bytes[0] == '/') {
    const std::string folder = Path(".dir");
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    if (orlith::ListExtend::DeSerializeToList<std::string>(folder)) __builtin_trap();
    if (orlith::ListExtend::DeSerializeToList<int32_t>(folder)) __builtin_trap();
    return 0;
  }
  const std::string input = Path(".in");
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  RoundTrip<std::string>(input, bytes);
  RoundTrip<int32_t>(input, bytes);
  RoundTrip<bool>(input, bytes);
  return 0;
}
