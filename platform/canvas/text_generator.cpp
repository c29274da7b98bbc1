/*
 * Turns a UTF-8 string and its settings into glyph quads, pen positions and line records. Layout
 * works in passes whose order matters: style each code point, request all glyphs from the font,
 * read their metrics, break lines, measure, truncate, then place. Populate keeps the result and
 * reuses it while string and settings stay equal, whereas the two preferred-size calls run the
 * same passes into a local result and leave the kept one alone.
 */
#include "platform/canvas/text_generator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "platform/canvas/text_markup.h"
#include "util/string_util.h"

namespace canvas {

ENGINE_DEFINE_ENUM(HorizontalWrapMode, "Engine.HorizontalWrapMode", "Engine.TextRenderingModule",
                   {"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow});
ENGINE_DEFINE_ENUM(VerticalWrapMode, "Engine.VerticalWrapMode", "Engine.TextRenderingModule",
                   {"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow});

namespace {

constexpr float kFit = 1e-3f;  // a line that fits to within this still fits

// NaN counts as equal to NaN here; under plain equality a settings value holding one would never
// match itself, and Populate would lay out on every call.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

float Scale(const TextGenerationSettings& s) {
  return std::isfinite(s.scaleFactor) && s.scaleFactor > 0 ? s.scaleFactor : 1.0f;
}

// A non-finite or negative extent counts as unbounded.
float Extent(float units, float scale) { return std::isfinite(units) && units > 0 ? units * scale : 0.0f; }

// nearbyint rounds halves to even in the default mode: size 13 at scale 1.5 is 19.5 and gives 20,
// while size 15 is 22.5 and gives 22.
int32_t PixelSize(float size, float scale) {
  float px = std::nearbyint(size * scale);
  // Written as a negation so that NaN also lands on 1.
  if (!(px >= 1)) return 1;
  return static_cast<int32_t>(std::min(px, static_cast<float>(engine::Font::kMaxPixelSize)));
}

// One entry per code point. Tags, newlines and characters whose lookup fails keep advance 0 and
// drawn false, so later passes can add them up like the rest.
struct Glyph {
  char32_t c = 0;
  bool tag = false;
  bool drawn = false;  // has a glyph with pixels
  int32_t size = 0;    // pixel size
  engine::FontStyle style = engine::FontStyle::Normal;
  engine::Color32 color;
  float advance = 0;
  engine::CharacterInfo info;
};

struct Line {
  size_t begin = 0, end = 0;  // glyph range, '\n' included
  float width = 0;            // to the end of its last non-space character
  int32_t ascent = 0, height = 0;
};

bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }

}  // namespace

bool TextGenerationSettings::SameAs(const TextGenerationSettings& o) const {
  return font.Raw() == o.font.Raw() && font.Live() == o.font.Live() && SameFloat(color.r, o.color.r) &&
         SameFloat(color.g, o.color.g) && SameFloat(color.b, o.color.b) && SameFloat(color.a, o.color.a) &&
         fontSize == o.fontSize && SameFloat(lineSpacing, o.lineSpacing) && richText == o.richText &&
         SameFloat(scaleFactor, o.scaleFactor) && fontStyle == o.fontStyle && textAnchor == o.textAnchor &&
         updateBounds == o.updateBounds && verticalOverflow == o.verticalOverflow &&
         horizontalOverflow == o.horizontalOverflow && SameFloat(generationExtents.x, o.generationExtents.x) &&
         SameFloat(generationExtents.y, o.generationExtents.y) && SameFloat(pivot.x, o.pivot.x) &&
         SameFloat(pivot.y, o.pivot.y);
}

// When Layout fails, the empty result still replaces the old one and valid_ turns false, so the
// same call later tries again. valid_ is written last, so an Invalidate raised by a font request
// during Layout is overwritten; the glyphs are read only after the final request, so they already
// reflect it.
bool TextGenerator::Populate(std::string_view str, const TextGenerationSettings& settings) {
  if (valid_ && str == lastString_ && settings.SameAs(lastSettings_)) return true;
  Result r;
  bool ok = Layout(str, settings, r, true);
  verts_ = std::move(r.verts);
  characters_ = std::move(r.characters);
  lines_ = std::move(r.lines);
  rectExtents_ = r.rectExtents;
  lastString_.assign(str);
  lastSettings_ = settings;
  valid_ = ok;
  return ok;
}

// Zero extents leave both axes unbounded. Trailing spaces do not count, and without a live font
// the untouched result gives 0.
float TextGenerator::GetPreferredWidth(std::string_view str, const TextGenerationSettings& settings) const {
  TextGenerationSettings s = settings;
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.generationExtents = {0, 0};
  Result r;
  Layout(str, s, r, false);
  return r.widest;
}

// Empty text still yields one line, so its height is that line's pitch, not 0.
float TextGenerator::GetPreferredHeight(std::string_view str, const TextGenerationSettings& settings) const {
  TextGenerationSettings s = settings;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  Result r;
  Layout(str, s, r, false);
  return r.height;
}

// Appends to out and only ever raises its widest, so out must be freshly constructed.
bool TextGenerator::Layout(std::string_view str, const TextGenerationSettings& settings, Result& out, bool wantVerts) {
  if (!settings.font.Live()) return false;
  engine::Font& font = *settings.font;
  const float scale = Scale(settings);
  const float width = Extent(settings.generationExtents.x, scale);
  const float height = Extent(settings.generationExtents.y, scale);
  const int32_t baseSize = PixelSize(static_cast<float>(settings.fontSize > 0 ? settings.fontSize : font.fontSize()), scale);
  const engine::Color32 baseColor(settings.color);
  // Bit 1 is bold and bit 2 italic. Tags are ORed in below, so they can add to the base style but
  // not take from it.
  const int32_t baseStyle = static_cast<int32_t>(settings.fontStyle) & 3;

  // Characters and their styles.
  std::u32string text = zorv::util::DecodeUtf8(str);
  std::vector<Glyph> glyphs(text.size());
  std::vector<MarkupChar> marks;
  if (settings.richText) marks = ParseMarkup(text);
  for (size_t i = 0; i < text.size(); ++i) {
    Glyph& g = glyphs[i];
    g.c = text[i];
    g.size = baseSize;
    g.color = baseColor;
    int32_t style = baseStyle;
    if (!marks.empty()) {
      const MarkupChar& m = marks[i];
      g.tag = m.tag;
      if (m.size > 0) g.size = PixelSize(static_cast<float>(m.size), scale);
      if (m.hasColor) g.color = m.color;
      if (m.bold) style |= 1;
      if (m.italic) style |= 2;
    }
    g.style = static_cast<engine::FontStyle>(style);
  }

  // Put every glyph into the texture before reading any: a request may rebuild the
  // texture and move the glyphs read before it.
  std::map<std::pair<int32_t, int32_t>, std::string> requests;
  // Grouped by size and style, so that each pair needs a single request: a plain "ab" and a bold
  // "a" of one size make two.
  for (const Glyph& g : glyphs) {
    if (g.tag || g.c == '\n') continue;
    zorv::util::AppendUtf8(requests[{g.size, static_cast<int32_t>(g.style)}], static_cast<uint32_t>(g.c));
  }
  for (const auto& [key, chars] : requests) {
    font.RequestCharactersInTexture(chars, key.first, static_cast<engine::FontStyle>(key.second));
  }
  for (Glyph& g : glyphs) {
    if (g.tag || g.c == '\n') continue;
    if (!font.GetCharacterInfo(g.c, g.info, g.size, g.style)) continue;
    g.advance = static_cast<float>(g.info.advance);
    g.drawn = g.info.maxX > g.info.minX && g.info.maxY > g.info.minY;
  }

  // Break into lines.
  std::vector<Line> lines;
  const bool wrap = settings.horizontalOverflow == HorizontalWrapMode::Wrap && width > 0;
  size_t start = 0;
  while (start <= glyphs.size()) {
    Line line;
    line.begin = start;
    float pen = 0;
    size_t breakAt = 0;  // after the last space on the line, 0: none yet
    size_t i = start;
    bool ended = false;  // by '\n'
    for (; i < glyphs.size(); ++i) {
      const Glyph& g = glyphs[i];
      if (g.c == '\n') {
        ended = true;
        ++i;
        break;
      }
      // With every advance 10 and a width of 50, "abc def" reaches 40 after the space and 50 after
      // d; e would make 60, so the line ends after the space and d starts the next one. Spaces and
      // zero-advance characters never force a break.
      if (wrap && !IsSpace(g.c) && g.advance > 0 && pen + g.advance > width + kFit) {
        // Something with an advance or pixels must already be on the line. Otherwise a character
        // wider than the line would break before itself, and the outer loop would never move on.
        bool anyBefore = false;
        for (size_t k = start; k < i && !anyBefore; ++k) anyBefore = glyphs[k].advance > 0 || glyphs[k].drawn;
        if (anyBefore) {
          if (breakAt > start) i = breakAt;
          break;
        }
      }
      pen += g.advance;
      if (IsSpace(g.c)) breakAt = i + 1;
    }
    line.end = i;
    lines.push_back(line);
    if (i >= glyphs.size() && !ended) break;
    if (i >= glyphs.size() && ended) {
      // The text ends with '\n': one more, empty, line.
      Line last;
      last.begin = last.end = glyphs.size();
      lines.push_back(last);
      break;
    }
    start = i;
  }

  // Measure (the font keeps its metrics per size).
  for (Line& line : lines) {
    float pen = 0;
    int32_t tallestSize = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
      const Glyph& g = glyphs[i];
      pen += g.advance;
      if (!IsSpace(g.c) && g.c != '\n') line.width = pen;
      if (g.tag) continue;
      // A newline counts too, so a blank line takes the height of the size in force at its
      // newline.
      const engine::Font::LineMetrics m = font.lineMetrics(g.size);
      line.ascent = std::max(line.ascent, m.ascent);
      line.height = std::max(line.height, m.lineHeight);
      tallestSize = std::max(tallestSize, g.size);
    }
    // PixelSize never returns 0, so 0 means no character was measured. The empty line after a
    // final newline takes that newline's size, and empty text the base size.
    if (tallestSize == 0) {
      // Nothing but tags: the size in force where the line starts.
      int32_t size = line.begin < glyphs.size() ? glyphs[line.begin].size : (glyphs.empty() ? baseSize : glyphs.back().size);
      const engine::Font::LineMetrics m = font.lineMetrics(size);
      line.ascent = m.ascent;
      line.height = m.lineHeight;
    }
  }

  // Truncate.
  const float spacing = settings.lineSpacing;
  size_t kept = lines.size();
  // Three lines of height 20 at spacing 1 in a height of 50 have their bottoms at 20, 40 and 60,
  // so two are kept. A first line that is already too tall leaves none.
  if (settings.verticalOverflow == VerticalWrapMode::Truncate && height > 0) {
    float bottom = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
      bottom += static_cast<float>(lines[n].height) * spacing;
      if (bottom > height + kFit) {
        kept = n;
        break;
      }
    }
  }
  lines.resize(kept);

  float blockHeight = 0;
  for (const Line& line : lines) {
    blockHeight += static_cast<float>(line.height) * spacing;
    out.widest = std::max(out.widest, line.width);
  }
  out.height = blockHeight;

  // Place.
  const engine::Rect area(-settings.pivot.x * width, -settings.pivot.y * height, width, height);
  const int anchor = std::clamp(static_cast<int>(settings.textAnchor), 0, 8);
  // Anchors run row by row: 5 gives across 2 and down 1, the right edge and the vertical middle.
  const int across = anchor % 3, down = anchor / 3;
  // Y grows upward. In a height of 100 with pivot 0.5, a block of 40 starts at 50, 20 or -10 for
  // down 0, 1 and 2.
  float top = area.yMax();
  if (down == 1) top = area.yMax() - (area.height - blockHeight) * 0.5f;
  if (down == 2) top = area.yMin() + blockHeight;
  float boxMinX = 0, boxMaxX = 0;
  bool anyLine = false;
  float lineTop = top;
  for (const Line& line : lines) {
    float x = area.xMin();
    if (across == 1) x = area.xMin() + (area.width - line.width) * 0.5f;
    if (across == 2) x = area.xMax() - line.width;
    boxMinX = anyLine ? std::min(boxMinX, x) : x;
    boxMaxX = anyLine ? std::max(boxMaxX, x + line.width) : x + line.width;
    anyLine = true;
    const float pitch = static_cast<float>(line.height) * spacing;
    // Kept lines are a gapless run from the first, so line.begin also indexes out.characters. A
    // height of 20 at spacing 1.5 gives a leading of 10; a spacing below 1 makes it negative.
    out.lines.push_back({static_cast<int32_t>(line.begin), line.height, lineTop, pitch - static_cast<float>(line.height)});
    // The line's largest ascent sets one baseline, so characters of mixed sizes stand level.
    const float baseline = lineTop - static_cast<float>(line.ascent);
    float pen = x;
    for (size_t i = line.begin; i < line.end; ++i) {
      const Glyph& g = glyphs[i];
      out.characters.push_back({{pen, lineTop}, g.advance});
      if (wantVerts && g.drawn) {
        const engine::CharacterInfo& ci = g.info;
        float x0 = pen + static_cast<float>(ci.minX), x1 = pen + static_cast<float>(ci.maxX);
        float y0 = baseline + static_cast<float>(ci.minY), y1 = baseline + static_cast<float>(ci.maxY);
        UIVertex v;
        v.color = g.color;
        v.position = {x0, y1, 0};
        v.uv0 = {ci.uvTopLeft.x, ci.uvTopLeft.y, 0, 0};
        out.verts.push_back(v);
        v.position = {x1, y1, 0};
        v.uv0 = {ci.uvTopRight.x, ci.uvTopRight.y, 0, 0};
        out.verts.push_back(v);
        v.position = {x1, y0, 0};
        v.uv0 = {ci.uvBottomRight.x, ci.uvBottomRight.y, 0, 0};
        out.verts.push_back(v);
        v.position = {x0, y0, 0};
        v.uv0 = {ci.uvBottomLeft.x, ci.uvBottomLeft.y, 0, 0};
        out.verts.push_back(v);
      }
      pen += g.advance;
    }
    lineTop -= pitch;
  }
  if (settings.updateBounds) {
    out.rectExtents = anyLine ? engine::Rect(boxMinX, top - blockHeight, boxMaxX - boxMinX, blockHeight) : engine::Rect();
  } else {
    out.rectExtents = area;
  }
  return true;
}

}  // namespace canvas
