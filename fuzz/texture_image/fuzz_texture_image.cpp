// Downloaded avatars and package pictures decode through Texture2D::LoadImage: any
// bytes must give a texture whose size and pixels agree, or be refused with the
// texture left as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/engine/assets/texture.h"
#include "platform/engine/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    return true;
  }();
  (void)quiet;
  engine::Ref<engine::Texture2D> t = engine::Texture2D::Create(3, 2);
  const bool loaded = t->LoadImage(std::span<const uint8_t>(data, size));
  if (!loaded) {
    if (t->width() != 3 || t->height() != 2) std::abort();
  } else {
    if (t->width() < 1 || t->height() < 1 || t->width() > 8192 || t->height() > 8192) std::abort();
    const auto pixels = t->GetPixels32();
    if (pixels.size() != static_cast<size_t>(t->width()) * static_cast<size_t>(t->height())) std::abort();
    uint32_t sum = 0;
    for (const engine::Color32& c : pixels) sum += c.a;
    volatile uint32_t keep = sum;
    (void)keep;
  }
  t->DestroyImmediate();
  return 0;
}
