#include "platform/engine/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include <fmt/format.h>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/log.h"
#include "util/string_util.h"

namespace engine {

ENGINE_DEFINE_TYPE(Font, "Engine.Font", "Engine.TextRenderingModule")
ENGINE_DEFINE_ENUM(FontStyle, "Engine.FontStyle", "Engine.TextRenderingModule", {"Normal", FontStyle::Normal},
                   {"Bold", FontStyle::Bold}, {"Italic", FontStyle::Italic},
                   {"BoldAndItalic", FontStyle::BoldAndItalic});

namespace {

constexpr int32_t kPadding = 1;
constexpr int32_t kStartSize = 256;
constexpr int32_t kMaxTextureSize = 4096;
constexpr const char* kBuiltinFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FreeType's library object is not thread safe; faces may be freed on any thread
// (the last Ref), so every FreeType call holds this lock. Both live for the process.
std::mutex& FtMutex() {
  static auto* m = new std::mutex();
  return *m;
}

FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

}  // namespace

namespace detail {
struct FontFace {
  FT_Face face = nullptr;
  std::vector<uint8_t> bytes;  // FreeType reads the face from here
  int32_t pixelSize = 0;

  ~FontFace() {
    if (!face) return;
    std::lock_guard lock(FtMutex());
    FT_Done_Face(face);
  }
  // Caller holds FtMutex.
  bool SetSize(int32_t size) {
    if (pixelSize == size) return true;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return false;
    pixelSize = size;
    return true;
  }
};
}  // namespace detail

Font::Font() = default;
Font::~Font() = default;

Ref<Font> Font::FromMemory(std::vector<uint8_t> bytes, std::string name) {
  auto face = std::make_shared<detail::FontFace>();
  face->bytes = std::move(bytes);
  {
    std::lock_guard lock(FtMutex());
    FT_Library lib = Library();
    FT_Error err = lib ? FT_New_Memory_Face(lib, face->bytes.data(), static_cast<FT_Long>(face->bytes.size()), 0,
                                            &face->face)
                       : FT_Err_Cannot_Open_Resource;
    if (err != 0 || !face->face) {
      face->face = nullptr;
      Log::Error(fmt::format("Font \"{}\": not a font FreeType can read (error {})", name, err));
      return nullptr;
    }
    FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
  }
  Ref<Font> font = New<Font>();
  font->face_ = std::move(face);
  font->set_name(std::move(name));
  return font;
}

Ref<Font> Font::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error(fmt::format("Font: cannot open \"{}\"", path));
    return nullptr;
  }
  // In one read: a CJK face is megabytes, too many for a character-wise copy.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
  if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    bytes.clear();
  }
  if (bytes.empty()) {
    Log::Error(fmt::format("Font: \"{}\" is empty", path));
    return nullptr;
  }
  return FromMemory(std::move(bytes), std::filesystem::path(path).stem().string());
}

Ref<Font> Font::GetBuiltin(std::string_view name) {
  if (name != "Arial.ttf") {
    Log::Error(fmt::format("Font: no built-in font resource \"{}\"", name));
    return nullptr;
  }
  static Ref<Font> arial;
  if (!arial.Live()) {
    arial = Load(kBuiltinFile);
    if (arial) arial->set_name("Arial");
  }
  return arial;
}

Event<Ref<Font>>& Font::textureRebuilt() {
  static Event<Ref<Font>> event;
  return event;
}

Ref<Texture2D> Font::texture() {
  if (!texture_.Live() && face_) {
    texture_ = Texture2D::Create(std::max(width_, 1), std::max(height_, 1), TextureFormat::Alpha8, false);
    texture_->set_name(name());
    SyncTexture();
  }
  return texture_;
}

Ref<Material> Font::material() {
  if (!material_.Live() && face_) {
    material_ = Material::Create(Shader::Find(Shader::kUIDefaultName));
    material_->set_name(name());
    material_->set_mainTexture(texture());
  }
  return material_;
}

void Font::SyncTexture() {
  if (!texture_.Live()) return;
  int32_t w = std::max(width_, 1), h = std::max(height_, 1);
  if (texture_->width() != w || texture_->height() != h) texture_->Reinitialize(w, h, TextureFormat::Alpha8, false);
  std::vector<Color32> px(static_cast<size_t>(w) * h, Color32(255, 255, 255, 0));
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* row = pixels_.data() + static_cast<ptrdiff_t>(height_ - 1 - y) * width_;  // ours run from the top
    Color32* out = px.data() + static_cast<ptrdiff_t>(y) * w;
    for (int32_t x = 0; x < width_; ++x) out[x].a = row[x];
  }
  texture_->SetPixels32(px);
  texture_->Apply(false);
}

void Font::ReleaseHeld() {
  texture_ = {};
  material_ = {};
  face_.reset();
  flat_.clear();
  metrics_.clear();
  glyphs_.clear();
  order_.clear();
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = height_ = 0;
  Object::ReleaseHeld();
}

bool Font::HasCharacter(char32_t c) const {
  if (!face_) return false;
  std::lock_guard lock(FtMutex());
  return FT_Get_Char_Index(face_->face, c) != 0;
}

Font::LineMetrics Font::lineMetrics(int32_t size) const {
  if (!face_) return {};
  size = std::min(Resolve(size), kMaxPixelSize);
  for (const SizeMetrics& m : metrics_) {
    if (m.size == size) return m.line;
  }
  SizeMetrics m{size, {}};
  {
    std::lock_guard lock(FtMutex());
    if (face_->SetSize(size)) {
      m.line.ascent = static_cast<int32_t>((face_->face->size->metrics.ascender + 32) >> 6);
      m.line.lineHeight = static_cast<int32_t>((face_->face->size->metrics.height + 32) >> 6);
    }
  }
  metrics_.push_back(m);
  return m.line;
}

int32_t Font::ascent(int32_t size) const { return lineMetrics(size).ascent; }

int32_t Font::lineHeight(int32_t size) const { return lineMetrics(size).lineHeight; }

bool Font::Render(char32_t c, int32_t size, FontStyle style, Glyph& glyph) const {
  std::lock_guard lock(FtMutex());
  FT_Face face = face_->face;
  FT_UInt index = FT_Get_Char_Index(face, c);
  if (index == 0 || !face_->SetSize(size)) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (style == FontStyle::Italic || style == FontStyle::BoldAndItalic) FT_GlyphSlot_Oblique(slot);
    if (style == FontStyle::Bold || style == FontStyle::BoldAndItalic) FT_GlyphSlot_Embolden(slot);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0 && bm.width > 0) return false;
  glyph.w = static_cast<int32_t>(bm.width);
  glyph.h = static_cast<int32_t>(bm.rows);
  glyph.bitmap.resize(static_cast<size_t>(glyph.w) * glyph.h);
  for (int32_t r = 0; r < glyph.h; ++r) {
    const unsigned char* row = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch
                                             : bm.buffer + static_cast<ptrdiff_t>(glyph.h - 1 - r) * -bm.pitch;
    std::copy(row, row + glyph.w, glyph.bitmap.begin() + static_cast<ptrdiff_t>(r) * glyph.w);
  }
  CharacterInfo& info = glyph.info;
  info.index = static_cast<int32_t>(c);
  info.size = size;
  info.style = style;
  info.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
  info.minX = slot->bitmap_left;
  info.maxX = slot->bitmap_left + glyph.w;
  info.maxY = slot->bitmap_top;
  info.minY = slot->bitmap_top - glyph.h;
  return true;
}

void Font::SetUv(Glyph& g) const {
  CharacterInfo& i = g.info;
  if (g.w == 0 || g.h == 0 || width_ == 0 || height_ == 0) {
    i.uvBottomLeft = i.uvBottomRight = i.uvTopRight = i.uvTopLeft = Vector2(0, 0);
    return;
  }
  float u0 = static_cast<float>(g.x) / width_, u1 = static_cast<float>(g.x + g.w) / width_;
  float vTop = 1.0f - static_cast<float>(g.y) / height_;
  float vBottom = 1.0f - static_cast<float>(g.y + g.h) / height_;
  i.uvBottomLeft = Vector2(u0, vBottom);
  i.uvBottomRight = Vector2(u1, vBottom);
  i.uvTopRight = Vector2(u1, vTop);
  i.uvTopLeft = Vector2(u0, vTop);
}

void Font::Blit(const Glyph& g) {
  for (int32_t r = 0; r < g.h; ++r) {
    std::copy_n(g.bitmap.begin() + static_cast<ptrdiff_t>(r) * g.w, g.w,
                pixels_.begin() + static_cast<ptrdiff_t>(g.y + r) * width_ + g.x);
  }
}

bool Font::Pack() {
  shelfX_ = shelfY_ = kPadding;
  shelfH_ = 0;
  for (const Key& key : order_) {
    Glyph& g = glyphs_.at(key);
    if (g.w == 0 || g.h == 0) {
      g.x = g.y = 0;
      continue;
    }
    if (shelfX_ + g.w + kPadding > width_) {
      shelfY_ += shelfH_ + kPadding;
      shelfX_ = kPadding;
      shelfH_ = 0;
    }
    if (shelfX_ + g.w + kPadding > width_ || shelfY_ + g.h + kPadding > height_) return false;
    g.x = shelfX_;
    g.y = shelfY_;
    shelfX_ += g.w + kPadding;
    shelfH_ = std::max(shelfH_, g.h);
  }
  return true;
}

void Font::RequestCharactersInTexture(std::string_view utf8, int32_t size, FontStyle style) {
  if (!face_) return;
  size = Resolve(size);
  if (size > kMaxPixelSize) {
    Log::Error(fmt::format("Font \"{}\": pixel size {} is above {}; no characters added", name(), size,
                           kMaxPixelSize));
    return;
  }
  size_t firstNew = order_.size();
  // Walked in place: a request of known glyphs, the steady case, allocates nothing;
  // low code points are looked up in their flat table, found once per request.
  const auto styleKey = static_cast<int32_t>(style);
  static const LowGlyphTable kNone{};
  const LowGlyphTable* low = FlatTable(size, styleKey);
  if (!low) low = &kNone;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = b;
    if (b < 0x80) {
      ++i;
      if ((*low)[c]) continue;
    } else {
      c = zorv::util::DecodeUtf8At(utf8, i);
      if (Find(c, size, styleKey)) continue;
    }
    Key key{c, size, styleKey};
    Glyph g;
    if (!Render(c, size, style, g)) continue;
    IndexFlat(key, &glyphs_.emplace(key, std::move(g)).first->second);
    order_.push_back(key);
    low = FlatTable(size, styleKey);  // indexing may have made the table or moved the list
    if (!low) low = &kNone;
  }
  if (order_.size() == firstNew) return;

  if (width_ == 0) {
    width_ = height_ = kStartSize;
    pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  }
  // Try the new glyphs after the ones already placed; when they do not fit, grow
  // the texture and place everything again.
  bool fits = true;
  for (size_t n = firstNew; n < order_.size() && fits; ++n) {
    Glyph& g = glyphs_.at(order_[n]);
    if (g.w == 0 || g.h == 0) continue;
    if (shelfX_ + g.w + kPadding > width_) {
      shelfY_ += shelfH_ + kPadding;
      shelfX_ = kPadding;
      shelfH_ = 0;
    }
    if (shelfX_ + g.w + kPadding > width_ || shelfY_ + g.h + kPadding > height_) {
      fits = false;
      break;
    }
    g.x = shelfX_;
    g.y = shelfY_;
    shelfX_ += g.w + kPadding;
    shelfH_ = std::max(shelfH_, g.h);
  }
  if (fits) {
    for (size_t n = firstNew; n < order_.size(); ++n) {
      Glyph& g = glyphs_.at(order_[n]);
      SetUv(g);
      Blit(g);
    }
    SyncTexture();
    return;
  }

  bool packed = false;
  while (!packed) {
    if (width_ <= height_ && width_ < kMaxTextureSize) {
      width_ *= 2;
    } else if (height_ < kMaxTextureSize) {
      height_ *= 2;
    } else {
      break;
    }
    packed = Pack();
  }
  if (!packed) {
    // Full even at the largest size: keep only what this request needs.
    std::vector<Key> requested;
    for (size_t i = 0; i < utf8.size();) {
      requested.emplace_back(zorv::util::DecodeUtf8At(utf8, i), size, static_cast<int32_t>(style));
    }
    std::sort(requested.begin(), requested.end());
    std::vector<Key> keep;
    for (const Key& key : order_) {
      if (std::binary_search(requested.begin(), requested.end(), key)) {
        keep.push_back(key);
      } else {
        glyphs_.erase(key);
      }
    }
    order_ = std::move(keep);
    while (!Pack()) {  // a single request larger than the texture: drop its last glyphs
      glyphs_.erase(order_.back());
      order_.pop_back();
    }
    flat_.clear();
    for (const Key& key : order_) IndexFlat(key, &glyphs_.at(key));
    Log::Warning(fmt::format("Font \"{}\": glyph texture full; kept only the latest request", name()));
  }
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  for (const Key& key : order_) {
    Glyph& g = glyphs_.at(key);
    SetUv(g);
    Blit(g);
  }
  SyncTexture();
  textureRebuilt().Raise(Ref<Font>(this));
}

void Font::IndexFlat(const Key& key, const Glyph* glyph) {
  const char32_t c = std::get<0>(key);
  const int32_t size = std::get<1>(key), style = std::get<2>(key);
  if (c >= kLowGlyphCount) return;
  auto page = std::find_if(flat_.begin(), flat_.end(), [&](const FlatPage& p) { return p.size == size && p.style == style; });
  if (page == flat_.end()) {
    page = flat_.insert(flat_.end(), FlatPage{size, style, std::make_unique<LowGlyphTable>()});
    page->glyphs->fill(nullptr);
  }
  (*page->glyphs)[c] = &glyph->info;
}

const Font::LowGlyphTable* Font::FlatTable(int32_t size, int32_t style) const {
  for (const FlatPage& p : flat_) {
    if (p.size == size && p.style == style) return p.glyphs.get();
  }
  return nullptr;
}

const CharacterInfo* Font::Find(char32_t c, int32_t size, int32_t style) const {
  if (c < kLowGlyphCount) {
    // Every low glyph is in its page: a page without it means no such glyph.
    const LowGlyphTable* low = FlatTable(size, style);
    return low ? (*low)[c] : nullptr;
  }
  auto it = glyphs_.find(Key{c, size, style});
  return it == glyphs_.end() ? nullptr : &it->second.info;
}

const CharacterInfo* Font::FindCharacter(char32_t c, int32_t size, FontStyle style) const {
  return Find(c, Resolve(size), static_cast<int32_t>(style));
}

const Font::LowGlyphTable* Font::LowGlyphs(int32_t size, FontStyle style) const {
  return FlatTable(Resolve(size), static_cast<int32_t>(style));
}

bool Font::GetCharacterInfo(char32_t c, CharacterInfo& info, int32_t size, FontStyle style) const {
  const CharacterInfo* found = FindCharacter(c, size, style);
  if (!found) return false;
  info = *found;
  return true;
}

}  // namespace engine
