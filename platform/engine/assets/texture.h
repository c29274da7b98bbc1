// platform/engine/assets/texture.h
#pragma once
// Textures, headless: the pixels live in memory as RGBA8, rows from the bottom
// (y = 0 is the bottom row, as texture coordinates run), whatever the format. The
// format only says which channels count: RGB24 keeps alpha at 255 and Alpha8 keeps
// the colour white. A texture that is no longer readable refuses pixel reads and
// writes (logged), but keeps its pixels for drawing. Main thread only; the last Ref
// may drop on any thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/enum_info.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/object.h"

namespace engine {

class Texture2D;
namespace detail {
// LoadImage without the log: false with the reason (package loads log it with the file).
bool LoadImageQuiet(Texture2D& texture, std::span<const uint8_t> data, std::string* why);
}  // namespace detail

// The engine's format codes.
enum class TextureFormat : int32_t { Alpha8 = 1, RGB24 = 3, RGBA32 = 4, ARGB32 = 5 };
// Mirror reflects at every edge; MirrorOnce reflects once around 0, then clamps.
enum class TextureWrapMode : int32_t { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };
ENGINE_DECLARE_ENUM(TextureWrapMode);
enum class FilterMode : int32_t { Point = 0, Bilinear = 1, Trilinear = 2 };

// What every texture kind shares: size and sampling settings.
class Texture : public Object {
  ENGINE_OBJECT(Texture, Object)

 public:
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // One texel in texture coordinates: (1 / width, 1 / height).
  Vector2 texelSize() const;
  TextureWrapMode wrapMode() const { return wrapMode_; }
  void set_wrapMode(TextureWrapMode mode) { wrapMode_ = mode; }
  FilterMode filterMode() const { return filterMode_; }
  void set_filterMode(FilterMode mode) { filterMode_ = mode; }
  // 0..16 (values outside are clamped).
  int32_t anisoLevel() const { return anisoLevel_; }
  void set_anisoLevel(int32_t level);
  // For renderers: the pixels (width * height, rows from the bottom) whatever the
  // readable flag; null for a kind that keeps none.
  virtual const std::vector<Color32>* cpuPixels() const { return nullptr; }

 protected:
  Texture() = default;
  int32_t width_ = 0;
  int32_t height_ = 0;

 private:
  TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
  FilterMode filterMode_ = FilterMode::Bilinear;
  int32_t anisoLevel_ = 1;
};

class Texture2D final : public Texture {
  ENGINE_OBJECT(Texture2D, Texture)

 public:
  // Sizes must be 1..16384; others are clamped into that range (logged). A format
  // outside TextureFormat counts as RGBA32 (logged). Pixels start transparent black
  // (RGB24: opaque black).
  static Ref<Texture2D> Create(int32_t width, int32_t height, TextureFormat format = TextureFormat::RGBA32,
                               bool mipChain = true);

  TextureFormat format() const { return format_; }
  // 1 without a mip chain, else the full chain's level count.
  int32_t mipmapCount() const;
  bool isReadable() const { return readable_; }

  // Pixel access (x right, y up from the bottom row). Outside the texture the
  // wrap mode applies (Repeat wraps, Clamp clamps, Mirror and MirrorOnce reflect). Refused with a logged error
  // when the texture is not readable (reads give clear).
  Color GetPixel(int32_t x, int32_t y) const;
  Color32 GetPixel32(int32_t x, int32_t y) const;
  // The colour at texture coordinates (u, v), filtered between the four nearest
  // texel centres (at +0.5) and wrapped by the wrap mode; refused as GetPixel is.
  Color GetPixelBilinear(float u, float v) const;
  void SetPixel(int32_t x, int32_t y, Color color);
  // Every pixel to one colour.
  void SetPixels(Color color);
  // All pixels, rows from the bottom; SetPixels32 needs exactly width * height.
  std::vector<Color32> GetPixels32() const;
  bool SetPixels32(std::span<const Color32> pixels);
  // Uploads the pending changes. makeNoLongerReadable ends pixel access for good.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
  // New size and format, pixels cleared as Create does. False (logged) when not
  // readable or the size is outside 1..16384.
  bool Reinitialize(int32_t width, int32_t height, TextureFormat format, bool mipChain);

  // Decodes PNG bytes into this texture, which takes the image's size and becomes
  // RGBA32 (RGB24 when the image has no alpha). False with a logged error when the
  // bytes are not a PNG or the image is larger than 8192 on a side; the texture is
  // then unchanged.
  bool LoadImage(std::span<const uint8_t> data, bool markNonReadable = false);
  // The pixels as PNG (RGB for RGB24, RGBA otherwise); empty (logged) when not readable.
  std::vector<uint8_t> EncodeToPNG() const;

  // Packs the textures into this one and returns each input's place in texture
  // coordinates (0..1, y up), in input order; padding pixels lie between any two
  // places. This texture takes the smallest power-of-two size that holds them, at
  // most maxSize on a side; when they do not fit, every input is scaled down by one
  // factor until they do. A missing or empty input gets a zero rect. Inputs are read
  // whether or not they are readable. An empty list leaves this texture unchanged.
  std::vector<Rect> PackTextures(std::span<Texture2D* const> textures, int32_t padding, int32_t maxSize = 2048,
                                 bool makeNoLongerReadable = false);

  // For renderers: the pixels (width * height, rows from the bottom) whatever the
  // readable flag.
  const std::vector<Color32>& rawPixels() const { return pixels_; }
  const std::vector<Color32>* cpuPixels() const override { return &pixels_; }

  // Built-in 4 x 4 textures; made again if someone destroyed them.
  static Ref<Texture2D> blackTexture();
  static Ref<Texture2D> whiteTexture();

 protected:
  void ReleaseHeld() override;

 private:
  friend bool detail::LoadImageQuiet(Texture2D&, std::span<const uint8_t>, std::string*);
  Texture2D() = default;
  bool CheckReadable(const char* what) const;
  size_t Index(int32_t x, int32_t y) const;
  void Fill(Color32 c);

  TextureFormat format_ = TextureFormat::RGBA32;
  bool mipChain_ = false;
  bool readable_ = true;
  std::vector<Color32> pixels_;
};

}  // namespace engine
