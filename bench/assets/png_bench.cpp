// Decoding a 1024 x 1024 PNG into a texture, against libpng's simplified API called
// directly into a plain buffer (the anchor).
#include <benchmark/benchmark.h>
#include <png.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "bench/util/bench_support.h"
#include "platform/engine/assets/texture.h"

namespace {

// Width and height in pixels, 1,048,576 pixels in all.
constexpr int kSide = 1024;

// A picture with gradients and some noise, so it compresses like real art.
const std::vector<uint8_t>& Png() {
  // The lambda runs on the first call only, so later calls return the same encoded bytes and both
  // benchmarks decode identical input.
  static const std::vector<uint8_t> png = [] {
    engine::Ref<engine::Texture2D> t = engine::Texture2D::Create(kSide, kSide);
    std::mt19937 rng(3);
    std::vector<engine::Color32> px(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        // Noise of 0 to 15 is added to red and taken from alpha, which therefore stays within 240
        // to 255.
        auto n = static_cast<uint8_t>(rng() % 16);
        // Pixels are stored row by row, so x = 5, y = 2 lands at 2053. Red wraps in the cast near
        // the right edge: x = 1020 with n = 3 gives 258, stored as 2.
        px[static_cast<size_t>(y) * kSide + x] = engine::Color32(static_cast<uint8_t>(x / 4 + n),
                                                                 static_cast<uint8_t>(y / 4), static_cast<uint8_t>((x ^ y) & 0xFF),
                                                                 static_cast<uint8_t>(255 - n));
      }
    }
    t->SetPixels32(px);
    std::vector<uint8_t> bytes = t->EncodeToPNG();
    if (bytes.empty()) throw std::runtime_error("encode failed");
    return bytes;
  }();
  return png;
}

void BM_Texture2DLoadImage(benchmark::State& state) {
  const std::vector<uint8_t>& png = Png();
  // Created once outside the loop, so each iteration decodes into the same texture object.
  engine::Ref<engine::Texture2D> t = engine::Texture2D::Create(1, 1);
  for (auto _ : state) {
    if (!t->LoadImage(png)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(t->rawPixels().data());
  }
  // Counts compressed PNG bytes, not decoded pixels. The anchor does the same, so the two rates
  // can be compared directly.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(png.size()));
}

void BM_LibpngSimplifiedAnchor(benchmark::State& state) {
  const std::vector<uint8_t>& png = Png();
  for (auto _ : state) {
    png_image image{};
    // libpng expects a zeroed structure with the version set before the read begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) state.SkipWithError("begin failed");
    // The format must be set after the header is read, which fills in the file's own, and before
    // PNG_IMAGE_SIZE, which depends on it: 1024 x 1024 x 4 is 4,194,304 bytes.
    image.format = PNG_FORMAT_RGBA;
    // A plain new[] leaves the bytes uninitialised, so no clearing is timed, though the allocation
    // is.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[PNG_IMAGE_SIZE(image)]);
    // A row stride of 0 means tightly packed rows. RGBA output needs neither a background colour
    // nor a colour map.
    if (!png_image_finish_read(&image, nullptr, buffer.get(), 0, nullptr)) state.SkipWithError("finish failed");
    png_image_free(&image);
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(png.size()));
}

UTIL_BENCHMARK(BM_Texture2DLoadImage);
UTIL_BENCHMARK(BM_LibpngSimplifiedAnchor);

}  // namespace
