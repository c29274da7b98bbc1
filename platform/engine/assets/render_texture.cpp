/*
 * Keeps the pixels of render textures in plain memory and imitates a device that can lose them.
 * New makes an object with a size but no pixels, Create fills them and ReleaseTexture drops them,
 * with `created_` telling the two states apart. Constructor and destructor keep a process-wide set
 * up to date, which LoseAllContents walks.
 */
#include "platform/engine/assets/render_texture.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "platform/engine/assets/detail/png_encode.h"
#include "platform/engine/log.h"

namespace engine {

ENGINE_DEFINE_ABSTRACT_TYPE(RenderTexture, "Engine.RenderTexture", "Engine.CoreModule")

namespace {

constexpr int32_t kMaxSize = 16384;

// Every render texture in memory, so a device loss reaches them all. The last Ref
// may drop on another thread, hence the lock.
struct Registry {
  std::mutex mutex;
  std::unordered_set<RenderTexture*> all;
  bool failNext = false;
};
Registry& All() {
  // Never freed, so a texture that drops during process exit still finds the mutex and the set.
  static auto* r = new Registry();
  return *r;
}

}  // namespace

RenderTexture::RenderTexture() {
  Registry& r = All();
  std::lock_guard lock(r.mutex);
  r.all.insert(this);
}

RenderTexture::~RenderTexture() {
  Registry& r = All();
  std::lock_guard lock(r.mutex);
  r.all.erase(this);
}

Ref<RenderTexture> RenderTexture::New(int32_t width, int32_t height, int32_t depth, RenderTextureFormat format) {
  // A width of 0 with a height of 20000 is logged and becomes 1 by 16384, so Create has at least
  // one pixel to fill.
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
    Log::Error(fmt::format("RenderTexture: size {}x{} is outside 1..{}; clamped", width, height, kMaxSize));
    width = std::clamp(width, 1, kMaxSize);
    height = std::clamp(height, 1, kMaxSize);
  }
  Ref<RenderTexture> t(new RenderTexture());
  t->width_ = width;
  t->height_ = height;
  t->depth_ = depth;
  t->format_ = format;
  return t;
}

bool RenderTexture::Create() {
  if (destroyed()) return false;
  // Tested before the failure switch, so a call on a created texture does not use the switch up.
  if (created_) return true;
  {
    Registry& r = All();
    std::lock_guard lock(r.mutex);
    if (r.failNext) {
      r.failNext = false;
      return false;
    }
  }
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color32(0, 0, 0, 0));
  created_ = true;
  return true;
}

void RenderTexture::ReleaseTexture() {
  created_ = false;
  pixels_.clear();
  // clear() alone keeps the capacity; this asks for the memory back.
  pixels_.shrink_to_fit();
}

std::vector<Color32> RenderTexture::ReadPixels() const { return created_ ? pixels_ : std::vector<Color32>(); }

std::vector<uint8_t> RenderTexture::EncodeToPNG() const {
  if (!created_) {
    Log::Error(fmt::format("RenderTexture.EncodeToPNG: '{}' is not created", name()));
    return {};
  }
  std::string why;
  std::vector<uint8_t> out = detail::EncodePng(pixels_, width_, height_, true, &why);
  if (out.empty()) Log::Error(fmt::format("RenderTexture.EncodeToPNG: '{}': {}", name(), why));
  return out;
}

void RenderTexture::LoseAllContents() {
  Registry& r = All();
  std::lock_guard lock(r.mutex);
  // The lock stops textures from leaving the set during the walk. ReleaseTexture must not take it
  // too, as the mutex is not recursive.
  for (RenderTexture* t : r.all) t->ReleaseTexture();
}

void RenderTexture::FailNextCreate() {
  Registry& r = All();
  std::lock_guard lock(r.mutex);
  r.failNext = true;
}

void RenderTexture::ReleaseHeld() {
  ReleaseTexture();
  Texture::ReleaseHeld();
}

}  // namespace engine
