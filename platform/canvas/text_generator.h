// platform/canvas/text_generator.h
#pragma once
// TextGenerator: lays out a string for a set of generation settings on the font's
// FreeType metrics, in pixels (the settings' extents and font size times their
// scale factor), inside the rectangle of the extents placed about the pivot.
//
//   glyphs     4 vertices per drawn glyph (top-left, top-right, bottom-right,
//              bottom-left; uv0.xy on the font's glyph texture); spaces, tags and
//              characters the font lacks take their advance and draw nothing
//   lines      broken at '\n'; with horizontal Wrap and a width, also before a word
//              that would pass the right edge (a word wider than the line breaks
//              between its characters); with vertical Truncate and a height, lines
//              whose bottom passes the bottom edge are left out with their
//              characters. A line's pitch is its height (the tallest character's
//              line height) times lineSpacing
//   alignment  the nine anchors, each line on its own across (trailing spaces not
//              counted), the block of lines as a whole down
//   extents    0 on an axis means unbounded there
//
// Populate keeps its result until the string or settings change or Invalidate is
// called (a font rebuild moves every glyph). Font requests may rebuild the font's
// texture during a Populate. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/layout_anchor.h"
#include "platform/canvas/vertex_helper.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/font.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace canvas {

enum class HorizontalWrapMode : int32_t { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode : int32_t { Truncate = 0, Overflow = 1 };

struct TextGenerationSettings {
  engine::Ref<engine::Font> font;
  engine::Color color = engine::Color::white;  // of characters no colour tag covers
  int32_t fontSize = 0;                        // 0: the font's own
  float lineSpacing = 1.0f;
  bool richText = true;
  float scaleFactor = 1.0f;  // pixels per unit; not finite or not above 0 counts as 1
  engine::FontStyle fontStyle = engine::FontStyle::Normal;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  // rectExtents is the box of the laid-out lines when set, else the extents'
  // rectangle.
  bool updateBounds = false;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  engine::Vector2 generationExtents;
  engine::Vector2 pivot{0.5f, 0.5f};

  // Exact: a cached layout is reused only for the very same settings.
  bool SameAs(const TextGenerationSettings& o) const;
};

struct UICharInfo {
  engine::Vector2 cursorPos;  // the pen at the character, on its line's top
  float charWidth = 0;        // its advance
};

struct UILineInfo {
  int32_t startCharIdx = 0;  // the code point the line starts at
  int32_t height = 0;        // its tallest character's line height
  float topY = 0;            // its top edge
  float leading = 0;         // the room lineSpacing adds below it
};

class TextGenerator {
 public:
  TextGenerator() = default;

  // Lays `str` out (a no-op when neither it nor the settings changed since the last
  // call). False, with nothing generated, without a live font.
  bool Populate(std::string_view str, const TextGenerationSettings& settings);
  // The next Populate lays out again.
  void Invalidate() { valid_ = false; }

  // Width of the widest line with nothing wrapped; height of every line at the
  // settings' width and wrap, nothing truncated. Pixels; the generator's own result
  // is left as it was.
  float GetPreferredWidth(std::string_view str, const TextGenerationSettings& settings) const;
  float GetPreferredHeight(std::string_view str, const TextGenerationSettings& settings) const;

  const std::vector<UIVertex>& verts() const { return verts_; }
  int32_t vertexCount() const { return static_cast<int32_t>(verts_.size()); }
  const std::vector<UICharInfo>& characters() const { return characters_; }
  int32_t characterCount() const { return static_cast<int32_t>(characters_.size()); }
  // Characters in lines that were not truncated.
  int32_t characterCountVisible() const { return characterCount(); }
  const std::vector<UILineInfo>& lines() const { return lines_; }
  int32_t lineCount() const { return static_cast<int32_t>(lines_.size()); }
  engine::Rect rectExtents() const { return rectExtents_; }

 private:
  struct Result {
    std::vector<UIVertex> verts;
    std::vector<UICharInfo> characters;
    std::vector<UILineInfo> lines;
    engine::Rect rectExtents;
    float widest = 0;  // widest line
    float height = 0;  // the lines' pitches added up
  };
  static bool Layout(std::string_view str, const TextGenerationSettings& settings, Result& out, bool wantVerts);

  bool valid_ = false;
  std::string lastString_;
  TextGenerationSettings lastSettings_;
  std::vector<UIVertex> verts_;
  std::vector<UICharInfo> characters_;
  std::vector<UILineInfo> lines_;
  engine::Rect rectExtents_;
};

ENGINE_DECLARE_ENUM(HorizontalWrapMode);
ENGINE_DECLARE_ENUM(VerticalWrapMode);

}  // namespace canvas
