/*
 * Keeps a texture's pixels in main memory as one Color32 array, row by row from the bottom,
 * whatever format is declared; a channel the format lacks is held at its fixed value. Pixel calls
 * check the readable flag first, and those that index also check that pixels are still held, since
 * releasing the texture empties the array but leaves its size. PNG decoding and atlas packing
 * build their result aside and move it in at the end, so a failure leaves the texture as it was.
 * The black and white built-ins are made on first request and shared.
 */
#include "platform/engine/assets/texture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include <fmt/format.h>

#include "platform/engine/assets/detail/builtin.h"
#include "platform/engine/assets/detail/png_encode.h"
#include "platform/engine/log.h"
#include "platform/engine/render/nearest_copy.h"
#include "platform/engine/render/texture_sampling.h"

namespace engine {

ENGINE_DEFINE_ENUM(TextureWrapMode, "Engine.TextureWrapMode", "Engine", {"Repeat", TextureWrapMode::Repeat},
                   {"Clamp", TextureWrapMode::Clamp}, {"Mirror", TextureWrapMode::Mirror},
                   {"MirrorOnce", TextureWrapMode::MirrorOnce})

ENGINE_DEFINE_ABSTRACT_TYPE(Texture, "Engine.Texture", "Engine.CoreModule")
ENGINE_DEFINE_TYPE(Texture2D, "Engine.Texture2D", "Engine.CoreModule")

namespace {

// Limit per side for created, resized and packed textures; decoded images have the smaller limit
// below.
constexpr int32_t kMaxSize = 16384;
constexpr int32_t kMaxImageSide = 8192;

bool KnownFormat(TextureFormat f) {
  switch (f) {
    case TextureFormat::Alpha8:
    case TextureFormat::RGB24:
    case TextureFormat::RGBA32:
    case TextureFormat::ARGB32:
      return true;
  }
  // An enum variable can hold a number that none of its names has, for example after a cast; such
  // a value ends up here.
  return false;
}

// The channels a format keeps; the others read as their fixed value.
Color32 Normalize(Color32 c, TextureFormat f) {
  if (f == TextureFormat::RGB24) c.a = 255;
  if (f == TextureFormat::Alpha8) c.r = c.g = c.b = 255;
  return c;
}

std::string Label(const Object& o) { return o.name().empty() ? std::string("(unnamed)") : o.name(); }

}  // namespace

Vector2 Texture::texelSize() const {
  return {1.0f / static_cast<float>(width_), 1.0f / static_cast<float>(height_)};
}

void Texture::set_anisoLevel(int32_t level) { anisoLevel_ = std::clamp(level, 0, 16); }

Ref<Texture2D> Texture2D::Create(int32_t width, int32_t height, TextureFormat format, bool mipChain) {
  // A bad size is logged and clamped, so the caller still gets a texture. Reinitialize refuses the
  // same sizes instead.
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
    Log::Error(fmt::format("Texture2D: size {}x{} is outside 1..{}; clamped", width, height, kMaxSize));
    width = std::clamp(width, 1, kMaxSize);
    height = std::clamp(height, 1, kMaxSize);
  }
  if (!KnownFormat(format)) {
    Log::Error(fmt::format("Texture2D: unsupported format {}; RGBA32 used", static_cast<int32_t>(format)));
    format = TextureFormat::RGBA32;
  }
  Ref<Texture2D> t(new Texture2D());
  t->width_ = width;
  t->height_ = height;
  t->format_ = format;
  t->mipChain_ = mipChain;
  t->Fill(Normalize(Color32(0, 0, 0, 0), format));
  return t;
}

// Counts the halvings of the longer side down to 1, plus the full-size level: 256x64 gives 9, and
// a longer side of 5 goes 5, 2, 1 and gives 3. The number is computed from the size; no smaller
// levels are stored here.
int32_t Texture2D::mipmapCount() const {
  if (!mipChain_) return 1;
  int32_t side = std::max(width_, height_), levels = 1;
  while (side > 1) {
    side >>= 1;
    ++levels;
  }
  return levels;
}

bool Texture2D::CheckReadable(const char* what) const {
  if (readable_) return true;
  Log::Error(fmt::format("Texture2D.{}: texture '{}' is not readable", what, Label(*this)));
  return false;
}

// Coordinates outside the texture are brought inside by the wrap mode first, so the result is a
// valid index as long as pixels are held. In a texture 4 wide, (1, 2) is index 2 * 4 + 1 = 9.
size_t Texture2D::Index(int32_t x, int32_t y) const {
  x = detail::WrapTexel(x, width_, wrapMode());
  y = detail::WrapTexel(y, height_, wrapMode());
  return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
}

void Texture2D::Fill(Color32 c) { pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), c); }

Color Texture2D::GetPixel(int32_t x, int32_t y) const { return GetPixel32(x, y); }

Color32 Texture2D::GetPixel32(int32_t x, int32_t y) const {
  if (!CheckReadable("GetPixel") || pixels_.empty()) return Color32(0, 0, 0, 0);
  return pixels_[Index(x, y)];
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  if (!CheckReadable("GetPixelBilinear") || pixels_.empty()) return Color::clear;
  // Bilinear filtering is passed explicitly, so the texture's own filter mode plays no part. The
  // sample is on the 0..255 scale and is divided down to 0..1.
  detail::Texel t = detail::SampleBilinear({pixels_.data(), width_, height_, wrapMode(), FilterMode::Bilinear}, u, v);
  return {t.r / 255.0f, t.g / 255.0f, t.b / 255.0f, t.a / 255.0f};
}

void Texture2D::SetPixel(int32_t x, int32_t y, Color color) {
  if (!CheckReadable("SetPixel") || pixels_.empty()) return;
  pixels_[Index(x, y)] = Normalize(Color32(color), format_);
}

void Texture2D::SetPixels(Color color) {
  if (!CheckReadable("SetPixels")) return;
  Fill(Normalize(Color32(color), format_));
}

std::vector<Color32> Texture2D::GetPixels32() const {
  if (!CheckReadable("GetPixels32")) return {};
  return pixels_;
}

bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
  if (!CheckReadable("SetPixels32")) return false;
  // The span has to cover the whole texture; a wrong count is refused before any pixel changes.
  if (pixels.size() != pixels_.size()) {
    Log::Error(fmt::format("Texture2D.SetPixels32: {} pixels given for texture '{}' of {}x{}", pixels.size(),
                           Label(*this), width_, height_));
    return false;
  }
  for (size_t i = 0; i < pixels.size(); ++i) pixels_[i] = Normalize(pixels[i], format_);
  return true;
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
  if (!CheckReadable("Apply")) return;
  // Only the flag changes and the pixels stay in memory, so PackTextures can still use this
  // texture as an input.
  if (makeNoLongerReadable) readable_ = false;
}

bool Texture2D::Reinitialize(int32_t width, int32_t height, TextureFormat format, bool mipChain) {
  if (!CheckReadable("Reinitialize")) return false;
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
    Log::Error(fmt::format("Texture2D.Reinitialize: size {}x{} is outside 1..{}", width, height, kMaxSize));
    return false;
  }
  // Unlike a bad size, an unknown format is replaced without a message.
  if (!KnownFormat(format)) format = TextureFormat::RGBA32;
  width_ = width;
  height_ = height;
  format_ = format;
  mipChain_ = mipChain;
  Fill(Normalize(Color32(0, 0, 0, 0), format));
  return true;
}

// Writes a reason to `why` only on failure, and `why` must not be null. The texture's fields are
// set after the whole image has decoded. Logging is left to the caller.
bool detail::LoadImageQuiet(Texture2D& texture, std::span<const uint8_t> data, std::string* why) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // The message is taken by value, so image.message is already copied when the libpng image is
  // freed.
  auto fail = [&](std::string text) {
    *why = std::move(text);
    png_image_free(&image);
    return false;
  };
  if (data.empty()) return fail("no image data");
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return fail(image.message);
  // Checked from the header, before memory for the pixels is reserved; it also keeps the row
  // stride and the casts below well within int32_t.
  if (image.width < 1 || image.height < 1 || image.width > kMaxImageSide || image.height > kMaxImageSide) {
    return fail(fmt::format("image of {}x{} is larger than {} on a side", image.width, image.height, kMaxImageSide));
  }
  // Has to be read before the next line, which overwrites the file's format with the one libpng
  // should deliver. Without alpha in the file the pixels come out opaque, which matches what RGB24
  // keeps.
  bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  const int32_t w = static_cast<int32_t>(image.width), h = static_cast<int32_t>(image.height);
  std::vector<Color32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  // A negative stride stores the rows bottom-up, the order textures keep.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), -w * 4, nullptr)) return fail(image.message);
  png_image_free(&image);
  texture.width_ = w;
  texture.height_ = h;
  texture.format_ = alpha ? TextureFormat::RGBA32 : TextureFormat::RGB24;
  texture.pixels_ = std::move(pixels);
  return true;
}

bool Texture2D::LoadImage(std::span<const uint8_t> data, bool markNonReadable) {
  std::string why;
  if (!detail::LoadImageQuiet(*this, data, &why)) {
    Log::Error(fmt::format("Texture2D.LoadImage: '{}': {}", Label(*this), why));
    return false;
  }
  if (markNonReadable) readable_ = false;
  return true;
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  if (!CheckReadable("EncodeToPNG") || pixels_.empty()) return {};
  std::string why;
  // Alpha is left out for RGB24 only. An Alpha8 texture is therefore written as white pixels with
  // their alpha.
  std::vector<uint8_t> out = detail::EncodePng(pixels_, width_, height_, format_ != TextureFormat::RGB24, &why);
  if (out.empty()) Log::Error(fmt::format("Texture2D.EncodeToPNG: '{}': {}", Label(*this), why));
  return out;
}

namespace {

// Bottom-left corner of one packed texture, in atlas pixels.
struct Place {
  int32_t x = 0, y = 0;
};

// Shelves from the bottom, tallest first; nullopt when the sizes do not fit.
std::optional<std::vector<Place>> ShelfLayout(const std::vector<std::pair<int32_t, int32_t>>& sizes,
                                              const std::vector<size_t>& order, int32_t padding, int32_t width,
                                              int32_t height) {
  // Indexed like `sizes`, not in placing order, so a caller can look a place up by input number.
  // Skipped inputs stay at (0, 0).
  std::vector<Place> places(sizes.size());
  int64_t x = 0, y = 0, shelf = 0;
  for (size_t i : order) {
    auto [w, h] = sizes[i];
    if (w == 0) continue;
    if (w > width || h > height) return std::nullopt;
    // Starts a new shelf when the row is full. Padding goes between items, not after the last one.
    // With width 8, height 16 and padding 1, sizes 4x4, 4x4 and 2x2 land at (0, 0), (0, 5) and (5,
    // 5): the second would end at 9, so it moves up by 4 + 1.
    if (x > 0 && x + w > width) {
      y += shelf + padding;
      x = 0;
      shelf = 0;
    }
    if (y + h > height) return std::nullopt;
    places[i] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    x += w + padding;
    shelf = std::max<int64_t>(shelf, h);
  }
  return places;
}

struct Layout {
  int32_t width = 0, height = 0;
  std::vector<Place> places;
};

// The smallest candidate size (by area, then the wider one) that holds the sizes.
std::optional<Layout> FindLayout(const std::vector<std::pair<int32_t, int32_t>>& sizes, int32_t padding,
                                 int32_t maxSize) {
  std::vector<size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Taller first, then wider. The stable sort keeps equal sizes in input order, so the same inputs
  // give the same layout.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (sizes[a].second != sizes[b].second) return sizes[a].second > sizes[b].second;
    return sizes[a].first > sizes[b].first;
  });
  std::vector<int32_t> sides;
  // Powers of two below the limit, then the limit itself, which need not be one: 1000 gives 1, 2,
  // 4 up to 512, then 1000.
  for (int32_t s = 1; s < maxSize; s *= 2) sides.push_back(s);
  sides.push_back(maxSize);
  std::vector<std::pair<int32_t, int32_t>> candidates;
  for (int32_t w : sides) {
    for (int32_t h : sides) candidates.emplace_back(w, h);
  }
  // Smaller areas come first, so the first candidate that holds everything is the answer. Of 8x4
  // and 4x8, both of area 32, 8x4 is tried first.
  std::stable_sort(candidates.begin(), candidates.end(), [](auto a, auto b) {
    int64_t areaA = int64_t{a.first} * a.second, areaB = int64_t{b.first} * b.second;
    if (areaA != areaB) return areaA < areaB;
    return a.first > b.first;
  });
  for (auto [w, h] : candidates) {
    if (auto places = ShelfLayout(sizes, order, padding, w, h)) return Layout{w, h, std::move(*places)};
  }
  return std::nullopt;
}

}  // namespace

std::vector<Rect> Texture2D::PackTextures(std::span<Texture2D* const> textures, int32_t padding, int32_t maxSize,
                                          bool makeNoLongerReadable) {
  std::vector<Rect> rects(textures.size());
  if (textures.empty()) return rects;
  padding = std::max(padding, 0);
  maxSize = std::clamp(maxSize, 1, kMaxSize);

  std::vector<std::pair<int32_t, int32_t>> full(textures.size(), {0, 0});
  bool any = false;
  for (size_t i = 0; i < textures.size(); ++i) {
    const Texture2D* t = textures[i];
    if (!t || t->destroyed() || t->pixels_.empty()) continue;
    full[i] = {t->width_, t->height_};
    any = true;
  }
  if (!any) return rects;

  // Too large for maxSize: every input shrinks by one factor until they fit.
  std::vector<std::pair<int32_t, int32_t>> sizes = full;
  std::optional<Layout> layout = FindLayout(sizes, padding, maxSize);
  double scale = 1.0;
  while (!layout) {
    bool allOne = true;
    for (auto [w, h] : sizes) allOne = allOne && (w <= 1 && h <= 1);
    // Once every size is down to 1x1 no further shrinking is possible; without this exit the loop
    // would never end.
    if (allOne) break;
    scale *= 0.9;
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (full[i].first == 0) continue;
      // Scaled from the full size each time, so rounding does not build up: a side of 50 becomes
      // 45, 40, then 36. No side falls below 1, since a width of 0 marks an input to skip.
      sizes[i] = {std::max(1, static_cast<int32_t>(full[i].first * scale)),
                  std::max(1, static_cast<int32_t>(full[i].second * scale))};
    }
    layout = FindLayout(sizes, padding, maxSize);
  }
  if (!layout) {
    Log::Error(fmt::format("Texture2D.PackTextures: {} textures with padding {} do not fit in {}x{}",
                           textures.size(), padding, maxSize, maxSize));
    return rects;
  }

  // Starts fully transparent, so padding and unused space stay that way.
  std::vector<Color32> atlas(static_cast<size_t>(layout->width) * static_cast<size_t>(layout->height),
                             Color32(0, 0, 0, 0));
  for (size_t i = 0; i < textures.size(); ++i) {
    if (full[i].first == 0) continue;
    const Texture2D& src = *textures[i];
    auto [w, h] = sizes[i];
    Place p = layout->places[i];
    // Nearest source pixel for the scaled case; identity when not scaled.
    detail::CopyNearest({src.pixels_.data(), src.width_, src.height_}, {atlas.data(), layout->width, layout->height},
                        p.x, p.y, w, h);
    // Uses the size after shrinking, divided by the atlas size: 4x4 pixels at (0, 5) in an 8x16
    // atlas give (0, 0.3125, 0.5, 0.25).
    rects[i] = Rect(static_cast<float>(p.x) / static_cast<float>(layout->width),
                    static_cast<float>(p.y) / static_cast<float>(layout->height),
                    static_cast<float>(w) / static_cast<float>(layout->width),
                    static_cast<float>(h) / static_cast<float>(layout->height));
  }
  width_ = layout->width;
  height_ = layout->height;
  format_ = TextureFormat::RGBA32;
  pixels_ = std::move(atlas);
  if (makeNoLongerReadable) readable_ = false;
  return rects;
}

void Texture2D::ReleaseHeld() {
  pixels_.clear();
  // clear() alone keeps the capacity; this asks for the memory back.
  pixels_.shrink_to_fit();
  Texture::ReleaseHeld();
}

namespace {

Ref<Texture2D> MakeBuiltin(const char* name, Color32 c) {
  Ref<Texture2D> t = Texture2D::Create(4, 4, TextureFormat::RGBA32, false);
  t->SetPixels(c);
  t->Apply(false, false);
  t->set_name(name);
  t->SetLoadedInstanceID(Object::NewLoadedInstanceID());
  // Flagged to survive an unload of unused assets, since the slot's reference may be the only one
  // left.
  t->set_hideFlags(HideFlags::DontUnloadUnusedAsset);
  return t;
}

// Kept for the process: a Ref released while statics go away could outlive its type.
Ref<Texture2D>& BlackSlot() {
  static auto* t = new Ref<Texture2D>();
  return *t;
}
Ref<Texture2D>& WhiteSlot() {
  static auto* t = new Ref<Texture2D>();
  return *t;
}

}  // namespace

Ref<Texture2D> Texture2D::blackTexture() {
  Ref<Texture2D>& t = BlackSlot();
  // Also runs after the texture was destroyed, so a later call gets a fresh one in the same slot.
  if (!t.Live()) t = MakeBuiltin("Black Texture", Color32(0, 0, 0, 255));
  return t;
}

Ref<Texture2D> Texture2D::whiteTexture() {
  Ref<Texture2D>& t = WhiteSlot();
  if (!t.Live()) t = MakeBuiltin("White Texture", Color32(255, 255, 255, 255));
  return t;
}

bool detail::IsBuiltinTexture(const Object* o) {
  // Looks at the slots directly, so asking does not create the textures. The null test comes first
  // because a slot that is still empty would otherwise match a null pointer.
  return o && (o == BlackSlot().Raw() || o == WhiteSlot().Raw());
}

}  // namespace engine
