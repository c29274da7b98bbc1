// Small fixtures for the asset tests: a temp folder, tiny PNG and WAV files.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/color.h"
#include "tests/support/temp_dir.h"

namespace engine::testing_assets {

// A fresh folder under the test temp folder, removed at the end; writes return the
// full path they wrote.
class TempDir : public orlith::test::TempDir {
 public:
  TempDir() : orlith::test::TempDir("orlith-assets") {}

  const std::filesystem::path& path() const { return root(); }
  std::string operator/(std::string_view rel) const { return Path(rel); }

  // Writes bytes at a relative path, making folders on the way.
  std::string Write(std::string_view rel, std::string_view bytes) const {
    orlith::test::WriteFile(root() / rel, bytes);
    return Path(rel);
  }
  static void WriteTo(const std::string& path, std::string_view bytes) { orlith::test::WriteFile(path, bytes); }
  std::string Write(std::string_view rel, const std::vector<uint8_t>& bytes) const {
    return Write(rel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
};

inline std::string ReadAll(const std::string& path) { return orlith::test::ReadFile(path); }

// A PNG through libpng directly (rows from the top, as the file stores them).
// `pixels` is width * height, top row first; alpha false writes RGB.
inline std::vector<uint8_t> MakePng(int w, int h, const std::vector<Color32>& pixels, bool alpha = true) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  std::vector<uint8_t> buffer;
  for (const Color32& c : pixels) {
    buffer.push_back(c.r);
    buffer.push_back(c.g);
    buffer.push_back(c.b);
    if (alpha) buffer.push_back(c.a);
  }
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<uint8_t> out(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = out.size();
  png_image_write_to_memory(&image, out.data(), &size, 0, buffer.data(), 0, nullptr);
  png_image_free(&image);
  out.resize(size);
  return out;
}

inline std::vector<uint8_t> SolidPng(int w, int h, Color32 c) {
  return MakePng(w, h, std::vector<Color32>(static_cast<size_t>(w * h), c));
}

// A WAV file; `sample` bytes per channel sample, `format` 1 PCM or 3 float.
inline std::vector<uint8_t> MakeWav(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t format,
                                    const std::vector<uint8_t>& data, bool extensible = false) {
  std::vector<uint8_t> out;
  auto u16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
  uint32_t fmtSize = extensible ? 40 : 16;
  tag("RIFF");
  u32(4 + 8 + fmtSize + 8 + static_cast<uint32_t>(data.size()));
  tag("WAVE");
  tag("fmt ");
  u32(fmtSize);
  u16(extensible ? 0xFFFE : format);
  u16(channels);
  u32(rate);
  u32(rate * channels * bits / 8);
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(bits);
  if (extensible) {
    u16(22);
    u16(bits);
    u32(0);
    u16(format);
    for (int i = 0; i < 14; ++i) out.push_back(0);
  }
  tag("data");
  u32(static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace engine::testing_assets
