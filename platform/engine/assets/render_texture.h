// platform/engine/assets/render_texture.h
#pragma once
// Render textures, headless: a texture that drawing writes into. The pixels live in
// memory as RGBA8, rows from the bottom, laid out as Texture2D's, so the rasteriser
// samples one like any texture. A device may lose the contents of every render
// texture (IsCreated turns false); Create makes it again, transparent black.
// Main thread only; the last Ref may drop on any thread.

#include <cstdint>
#include <vector>

#include "platform/engine/assets/texture.h"

namespace engine {

enum class RenderTextureFormat : int32_t { ARGB32 = 0, Default = 7 };

class RenderTexture final : public Texture {
  ENGINE_OBJECT(RenderTexture, Texture)

 public:
  // Sizes are clamped into 1..16384. Not yet created: no pixels until Create.
  static Ref<RenderTexture> New(int32_t width, int32_t height, int32_t depth = 0,
                                RenderTextureFormat format = RenderTextureFormat::ARGB32);

  int32_t depth() const { return depth_; }
  RenderTextureFormat format() const { return format_; }

  bool IsCreated() const { return created_; }
  // Makes the pixels on the device (transparent black); true when they exist after
  // the call. Already created: true and nothing changes.
  bool Create();
  // Drops the device pixels; the object stays and may be created again. (Release
  // is taken: it drops a reference, as on every engine object.)
  void ReleaseTexture();
  // Tells the device the old contents need not be kept; here they stay as they are.
  void DiscardContents() {}

  // A copy of the pixels (rows from the bottom); empty when not created.
  std::vector<Color32> ReadPixels() const;
  // The pixels as RGBA PNG; empty (logged) when not created.
  std::vector<uint8_t> EncodeToPNG() const;

  const std::vector<Color32>* cpuPixels() const override { return &pixels_; }
  // For drawing: the pixels to write, or null when not created.
  std::vector<Color32>* writablePixels() { return created_ ? &pixels_ : nullptr; }

  // Test switches: the device loses every render texture's contents; the next
  // Create fails.
  static void LoseAllContents();
  static void FailNextCreate();

 protected:
  void ReleaseHeld() override;

 private:
  RenderTexture();
  ~RenderTexture() override;

  int32_t depth_ = 0;
  RenderTextureFormat format_ = RenderTextureFormat::ARGB32;
  bool created_ = false;
  std::vector<Color32> pixels_;
};

}  // namespace engine
