// platform/engine/font.h
#pragma once
// Fonts: FreeType faces with a glyph cache in one in-memory alpha texture.
//
// A glyph is known at a (character, pixel size, style) once RequestCharactersInTexture
// has put it into the texture; GetCharacterInfo then gives its box relative to the
// pen on the baseline (y up), its advance and the four texture corners. When the
// texture has to grow, every glyph moves: the texture is rebuilt, every corner read
// before is stale, and `textureRebuilt` is raised with the font. The built-in font
// "Arial.ttf" is DejaVu Sans. The glyph texture is also kept as an Alpha8 Texture2D
// (colour white, the glyph coverage in alpha), the main texture of the font's
// material on "Orlith/UI/Default"; both are made on first use and follow every later
// change, so a drawer that holds them sees a rebuild. A font file that is missing or does not read gives a
// logged error and no font. Main thread only; the last Ref may drop on any thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/engine/enum_info.h"
#include "platform/engine/event.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"

namespace engine {

class Material;
class Texture2D;

enum class FontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
ENGINE_DECLARE_ENUM(FontStyle);

struct CharacterInfo {
  int32_t index = 0;  // the character's code point
  int32_t size = 0;   // pixel size
  FontStyle style = FontStyle::Normal;
  int32_t advance = 0;  // pixels to the next pen position
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  Vector2 uvBottomLeft, uvBottomRight, uvTopRight, uvTopLeft;
};

namespace detail {
struct FontFace;
}

class Material;
class Texture2D;

class Font : public Object {
  ENGINE_OBJECT(Font, Object)

 public:
  Font();
  ~Font() override;

  // A font file; none (with a logged error) when it is missing or not a font.
  static Ref<Font> Load(const std::string& path);
  // A font from bytes (an asset package entry), named `name`.
  static Ref<Font> FromMemory(std::vector<uint8_t> bytes, std::string name);
  // The engine's built-in font resources by file name ("Arial.ttf"); one object per
  // name, loaded on first use. None, with a logged error, for other names.
  static Ref<Font> GetBuiltin(std::string_view name);

  // Size used when a call passes 0.
  int32_t fontSize() const { return 16; }
  // Largest pixel size glyphs are made at.
  static constexpr int32_t kMaxPixelSize = 1024;

  // Whether the face has a glyph for the character.
  bool HasCharacter(char32_t c) const;
  // Adds the characters of a UTF-8 text at the size and style to the texture (those
  // the face has). May rebuild the texture.
  void RequestCharactersInTexture(std::string_view utf8, int32_t size = 0, FontStyle style = FontStyle::Normal);
  // The glyph when it is in the texture at that size and style; false otherwise.
  bool GetCharacterInfo(char32_t c, CharacterInfo& info, int32_t size = 0,
                        FontStyle style = FontStyle::Normal) const;
  // The same glyph in place, null when it is not in the texture: good until the
  // next request (which may move or drop glyphs) or the font's end.
  const CharacterInfo* FindCharacter(char32_t c, int32_t size = 0, FontStyle style = FontStyle::Normal) const;
  // The glyphs of the first 256 code points at a size and style, by code point (null
  // where one is not in the texture), for a caller that looks many up; null while
  // none of them is. Good as FindCharacter's glyphs are.
  static constexpr char32_t kLowGlyphCount = 256;
  using LowGlyphTable = std::array<const CharacterInfo*, kLowGlyphCount>;
  const LowGlyphTable* LowGlyphs(int32_t size = 0, FontStyle style = FontStyle::Normal) const;

  // Distance from the baseline to the top of the tallest glyphs, and from one
  // baseline to the next, in pixels at that size.
  int32_t ascent(int32_t size = 0) const;
  int32_t lineHeight(int32_t size = 0) const;
  // Both at once, found with one look-up (a layout wants the two together).
  struct LineMetrics {
    int32_t ascent = 0, lineHeight = 0;
  };
  LineMetrics lineMetrics(int32_t size = 0) const;

  // The glyph texture: one alpha byte per pixel, rows from the top (v = 1) down.
  int32_t textureWidth() const { return width_; }
  int32_t textureHeight() const { return height_; }
  const std::vector<uint8_t>& textureAlpha() const { return pixels_; }

  // The glyph texture as a texture (rows from the bottom, as every texture) and the
  // material whose main texture it is. None once the font is destroyed.
  Ref<Texture2D> texture();
  Ref<Material> material();

  static Event<Ref<Font>>& textureRebuilt();

 protected:
  void ReleaseHeld() override;

 private:
  struct Glyph {
    CharacterInfo info;
    int32_t x = 0, y = 0, w = 0, h = 0;  // pixel rect in the texture
    std::vector<uint8_t> bitmap;         // w * h alpha bytes, rows from the top
  };
  using Key = std::tuple<char32_t, int32_t, int32_t>;  // character, size, style

  int32_t Resolve(int32_t size) const { return size > 0 ? size : fontSize(); }
  bool Render(char32_t c, int32_t size, FontStyle style, Glyph& glyph) const;
  // Places every glyph in a texture of the current size; false when they do not fit.
  bool Pack();
  void Blit(const Glyph& g);
  void SetUv(Glyph& g) const;
  // Copies the alpha bytes into the texture, when one was asked for.
  void SyncTexture();
  const CharacterInfo* Find(char32_t c, int32_t size, int32_t style) const;
  const LowGlyphTable* FlatTable(int32_t size, int32_t style) const;
  // Lists a glyph of a low code point in the flat table of its size and style.
  void IndexFlat(const Key& key, const Glyph* glyph);

  // Text is mostly low code points at a few sizes: those glyphs are also listed in a
  // flat table per size and style (pointers into the map, whose nodes stay put), so
  // a request or look-up of them searches no map. Remade when glyphs are dropped.
  struct FlatPage {
    int32_t size = 0, style = 0;
    std::unique_ptr<LowGlyphTable> glyphs;
  };
  std::vector<FlatPage> flat_;
  // Ascent and line height per pixel size, read from the face once (a face's metrics
  // at a size never change), so layouts take no lock for them.
  struct SizeMetrics {
    int32_t size = 0;
    LineMetrics line;
  };
  mutable std::vector<SizeMetrics> metrics_;

  std::shared_ptr<detail::FontFace> face_;
  std::map<Key, Glyph> glyphs_;
  std::vector<Key> order_;  // insertion order, for packing
  int32_t width_ = 0, height_ = 0;
  std::vector<uint8_t> pixels_;
  // Shelf packer state.
  int32_t shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  Ref<Texture2D> texture_;
  Ref<Material> material_;
};

}  // namespace engine
