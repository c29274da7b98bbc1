#include "platform/toolkit/label.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <typeinfo>

#include "platform/engine/reflection.h"
#include "util/string_util.h"

namespace toolkit {

using engine::Color;
using engine::Color32;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

ENGINE_DEFINE_ABSTRACT_TYPE(BitmapFont, "Toolkit.BitmapFont", "Toolkit")
ENGINE_DEFINE_TYPE(Label, "Toolkit.Label", "Toolkit")

ENGINE_DEFINE_ENUM(Label::Overflow, "Toolkit.Label.Overflow", "Toolkit",
                   {"ShrinkContent", Label::Overflow::ShrinkContent}, {"ClampContent", Label::Overflow::ClampContent},
                   {"ResizeFreely", Label::Overflow::ResizeFreely}, {"ResizeHeight", Label::Overflow::ResizeHeight})
ENGINE_DEFINE_ENUM(Label::Effect, "Toolkit.Label.Effect", "Toolkit", {"None", Label::Effect::None},
                   {"Shadow", Label::Effect::Shadow}, {"Outline", Label::Effect::Outline},
                   {"Outline8", Label::Effect::Outline8})
ENGINE_DEFINE_ENUM(Label::Alignment, "Toolkit.Label.Alignment", "Toolkit", {"Left", Label::Alignment::Left},
                   {"Center", Label::Alignment::Center}, {"Right", Label::Alignment::Right})

ENGINE_REFLECT(Label) {
  r.Property("text", &Label::text, &Label::set_text).Copied();
  r.Property("trueTypeFont", &Label::trueTypeFont, &Label::set_trueTypeFont).Copied();
  r.Property("bitmapFont", &Label::bitmapFont, &Label::set_bitmapFont).Copied();
  r.Property("fontSize", &Label::fontSize, &Label::set_fontSize).Copied();
  r.Property("overflowMethod", &Label::overflowMethod, &Label::set_overflowMethod).Copied();
  r.Property("overflowWidth", &Label::overflowWidth, &Label::set_overflowWidth).Copied();
  r.Property("alignment", &Label::alignment, &Label::set_alignment).Copied();
  r.Property("supportEncoding", &Label::supportEncoding, &Label::set_supportEncoding).Copied();
  r.Property("maxLineCount", &Label::maxLineCount, &Label::set_maxLineCount).Copied();
  r.Property("spacingX", &Label::spacingX, &Label::set_spacingX).Copied();
  r.Property("spacingY", &Label::spacingY, &Label::set_spacingY).Copied();
  r.Property("effectStyle", &Label::effectStyle, &Label::set_effectStyle).Copied();
  r.Property("effectColor", &Label::effectColor, &Label::set_effectColor).Copied();
  r.Property("effectDistance", &Label::effectDistance, &Label::set_effectDistance).Copied();
  r.Property("applyGradient", &Label::applyGradient, &Label::set_applyGradient).Copied();
  r.Property("gradientTop", &Label::gradientTop, &Label::set_gradientTop).Copied();
  r.Property("gradientBottom", &Label::gradientBottom, &Label::set_gradientBottom).Copied();
  r.Field("mTrueTypeFont", &Label::mTrueTypeFont, kLinkField);
  r.Field("mFont", &Label::mFont, kLinkField);
}

namespace {

// One texture per engine font, shared by its labels so they can batch; rebuilt
// when the font's glyph bitmap changed.
struct FontTexture {
  Ref<engine::Font> font;
  Ref<engine::Texture2D> texture;
  uint64_t fingerprint = 0;
};
std::map<const engine::Font*, FontTexture>& FontTextures() {
  static std::map<const engine::Font*, FontTexture> textures;
  return textures;
}

uint64_t Fingerprint(const engine::Font& f) {
  uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(f.textureWidth()) ^
               (static_cast<uint64_t>(f.textureHeight()) << 32);
  for (uint8_t b : f.textureAlpha()) h = (h ^ b) * 1099511628211ull;
  return h;
}

Ref<engine::Texture2D> TextureOf(const Ref<engine::Font>& font) {
  auto& all = FontTextures();
  std::erase_if(all, [](const auto& e) { return !e.second.font.Live(); });
  if (!font.Live()) return {};
  FontTexture& e = all[font.Get()];
  e.font = font;
  const int32_t w = font->textureWidth(), h = font->textureHeight();
  if (w <= 0 || h <= 0) return {};
  const uint64_t fp = Fingerprint(*font);
  if (e.texture.Live() && e.fingerprint == fp && e.texture->width() == w && e.texture->height() == h) {
    return e.texture;
  }
  if (!e.texture.Live() || e.texture->width() != w || e.texture->height() != h) {
    e.texture = engine::Texture2D::Create(w, h);
  }
  std::vector<Color32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  const std::vector<uint8_t>& alpha = font->textureAlpha();
  for (int32_t row = 0; row < h; ++row) {  // font rows run from the top, texture rows from the bottom
    for (int32_t x = 0; x < w; ++x) {
      const size_t src = static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(x);
      const size_t dst = static_cast<size_t>(h - 1 - row) * static_cast<size_t>(w) + static_cast<size_t>(x);
      pixels[dst] = Color32(255, 255, 255, src < alpha.size() ? alpha[src] : 0);
    }
  }
  e.texture->SetPixels32(pixels);
  e.texture->Apply();
  e.fingerprint = fp;
  return e.texture;
}

// How often each font's glyph texture was rebuilt (packed anew, so every glyph's
// uvs moved): labels laid out before a rebuild refill.
std::map<const engine::Font*, uint64_t>& Rebuilds() {
  static std::map<const engine::Font*, uint64_t> counts;
  static const int listener = engine::Font::textureRebuilt().Add([](const Ref<engine::Font>& f) {
    ++counts[f.Raw()];
  });
  (void)listener;
  return counts;
}

using Float4 = float __attribute__((vector_size(16)));
static_assert(sizeof(Vector4) == sizeof(Float4) && sizeof(Vector3) * 4 == sizeof(Float4) * 3);

// What moves a glyph's box (x0 y0 x1 y1, text space) into local space.
Float4 BoxShift(Vector2 origin, float lineOffset, Vector2 offset) {
  const float dx = origin.x + lineOffset + offset.x, dy = origin.y + offset.y;
  return Float4{dx, dy, dx, dy};
}

// A glyph's box moved by its shift in one vector add, spread into its four corners
// (x0 y0 0 | x0 y1 0 | x1 y1 0 | x1 y0 0) as three 16-byte stores: the same sums as
// one corner at a time.
[[gnu::always_inline]] inline void WriteQuad(unsigned char* out, const Vector4& glyphBox, Float4 shift) {
  Float4 box;
  std::memcpy(&box, &glyphBox, sizeof box);
  const Float4 zero{};
  const Float4 a = box + shift;                                   // x0 y0 x1 y1
  const Float4 t = __builtin_shufflevector(zero, a, 0, 4, 1, 5);  // 0 x0 0 y0
  const Float4 u = __builtin_shufflevector(a, zero, 2, 6, 3, 7);  // x1 0 y1 0
  const Float4 w0 = __builtin_shufflevector(a, t, 0, 1, 4, 5);    // x0 y0 0 x0
  const Float4 w1 = __builtin_shufflevector(u, a, 2, 1, 6, 7);    // y1 0 x1 y1
  const Float4 w2 = __builtin_shufflevector(u, t, 1, 0, 7, 4);    // 0 x1 y0 0
  std::memcpy(out, &w0, sizeof w0);
  std::memcpy(out + 16, &w1, sizeof w1);
  std::memcpy(out + 32, &w2, sizeof w2);
}

// Whether the font now has a glyph for any of the ASCII characters in `missing` (by
// bit) at that size.
bool FoundAny(const engine::Font& font, int32_t size, const uint64_t (&missing)[2]) {
  const engine::Font::LowGlyphTable* low = font.LowGlyphs(size);
  if (!low) return false;
  for (char32_t c = 0; c < 128; ++c) {
    if ((missing[c >> 6] >> (c & 63) & 1) && (*low)[c]) return true;
  }
  return false;
}

// A character of a text view as a code point: an ASCII text's bytes are their own
// (read unsigned, so every one indexes the low glyph table).
inline char32_t CodePoint(char c) { return static_cast<unsigned char>(c); }
inline char32_t CodePoint(char32_t c) { return c; }

// A glyph's corners in quad order (BL, TL, TR, BR) from the font's (BL, BR, TR, TL):
// two 16-byte moves, the pairs swapped as bits.
[[gnu::always_inline]] inline void CopyQuadUVs(Vector2* out, const engine::CharacterInfo& ci) {
  using Pair = uint64_t __attribute__((vector_size(16)));
  static_assert(sizeof(Vector2) == 8 && offsetof(engine::CharacterInfo, uvBottomRight) ==
                                           offsetof(engine::CharacterInfo, uvBottomLeft) + 8 &&
                offsetof(engine::CharacterInfo, uvTopLeft) == offsetof(engine::CharacterInfo, uvTopRight) + 8);
  Pair bottom, top;
  std::memcpy(&bottom, &ci.uvBottomLeft, sizeof bottom);  // BL BR
  std::memcpy(&top, &ci.uvTopRight, sizeof top);          // TR TL
  const Pair left = __builtin_shufflevector(bottom, top, 0, 3);   // BL TL
  const Pair right = __builtin_shufflevector(top, bottom, 0, 3);  // TR BR
  std::memcpy(static_cast<void*>(out), &left, sizeof left);
  std::memcpy(static_cast<void*>(out + 2), &right, sizeof right);
}

// A glyph's box at the pen on its baseline, `at` being (pen, pen, baseline, baseline):
// its edges (minX maxX minY maxY) moved in one add and put in box order.
template <class Placed>
[[gnu::always_inline]] inline void PlaceBox(Placed& p, const engine::CharacterInfo& ci, Float4 at, int32_t line) {
  using Int4 = int32_t __attribute__((vector_size(16)));
  static_assert(offsetof(engine::CharacterInfo, maxY) == offsetof(engine::CharacterInfo, minX) + 12);
  Int4 edges;
  std::memcpy(&edges, &ci.minX, sizeof edges);
  const Float4 moved = __builtin_convertvector(edges, Float4) + at;
  const Float4 box = __builtin_shufflevector(moved, moved, 0, 2, 1, 3);
  std::memcpy(static_cast<void*>(&p.box), &box, sizeof box);
  p.line = line;
}
inline Float4 PenAt(float pen, float baseline) { return Float4{pen, pen, baseline, baseline}; }

Color32 Times(Color32 c, Color tint) { return Color32(Color(c) * tint); }

// `count` colours of one value, stored as words (a colour's own assignment goes
// byte by byte), eight at a time in two 16-byte stores while eight remain.
void FillColor(Color32* out, size_t count, Color32 c) {
  const auto word = std::bit_cast<uint32_t>(c);
  using Words = uint32_t __attribute__((vector_size(16)));
  const Words four{word, word, word, word};
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::memcpy(static_cast<void*>(out + i), &four, sizeof four);
    std::memcpy(static_cast<void*>(out + i + 4), &four, sizeof four);
  }
  for (; i < count; ++i) std::memcpy(static_cast<void*>(out + i), &word, sizeof word);
}

}  // namespace

// Layout setters: store, lay out again (printedSize stays current), refill.
#define TOOLKIT_LABEL_SETTER(member)   \
  if (value == member) return;               \
  member = value;                            \
  ProcessText();                             \
  MarkAsChanged();

void Label::set_text(std::string value) {
  if (value == mText) return;
  // The new text's storage taken over; the old one goes with `value`.
  mText = std::move(value);
  ProcessText();
  MarkAsChanged();
}
void Label::set_fontSize(int32_t value) {
  value = std::max(value, 1);
  TOOLKIT_LABEL_SETTER(fontSize_)
}
void Label::set_overflowMethod(Overflow value) { TOOLKIT_LABEL_SETTER(overflow_) }
void Label::set_alignment(Alignment value) { TOOLKIT_LABEL_SETTER(alignment_) }
void Label::set_supportEncoding(bool value) { TOOLKIT_LABEL_SETTER(supportEncoding_) }
void Label::set_maxLineCount(int32_t value) {
  value = std::max(value, 0);
  TOOLKIT_LABEL_SETTER(maxLineCount_)
}
void Label::set_spacingX(int32_t value) { TOOLKIT_LABEL_SETTER(spacingX_) }
void Label::set_spacingY(int32_t value) { TOOLKIT_LABEL_SETTER(spacingY_) }
void Label::set_overflowWidth(int32_t value) {
  value = std::max(value, 0);
  TOOLKIT_LABEL_SETTER(overflowWidth_)
}
#undef TOOLKIT_LABEL_SETTER

// Look setters: store and refill.
#define TOOLKIT_LOOK_SETTER(member) \
  if (value == member) return;      \
  member = value;                   \
  MarkAsChanged();

void Label::set_effectStyle(Effect value) { TOOLKIT_LOOK_SETTER(effect_) }
void Label::set_effectColor(Color value) { TOOLKIT_LOOK_SETTER(effectColor_) }
void Label::set_effectDistance(Vector2 value) { TOOLKIT_LOOK_SETTER(effectDistance_) }
void Label::set_applyGradient(bool value) { TOOLKIT_LOOK_SETTER(applyGradient_) }
void Label::set_gradientTop(Color value) { TOOLKIT_LOOK_SETTER(gradientTop_) }
void Label::set_gradientBottom(Color value) { TOOLKIT_LOOK_SETTER(gradientBottom_) }
#undef TOOLKIT_LOOK_SETTER

void Label::set_trueTypeFont(Ref<engine::Font> font) {
  if (font == mTrueTypeFont) return;
  mTrueTypeFont = std::move(font);
  ProcessText();
  Rebatch();
}

void Label::set_bitmapFont(Ref<BitmapFont> font) {
  if (font == mFont) return;
  mFont = std::move(font);
  Rebatch();
}

Ref<engine::Material> Label::material() const {
  if (mMat.Live()) return mMat;
  if (!mTrueTypeFont.Live() && mFont.Live()) return mFont->material();
  return {};
}

Ref<engine::Texture> Label::mainTexture() const {
  if (mTrueTypeFont.Live()) return Ref<engine::Texture>(TextureOf(mTrueTypeFont).Get());
  return Widget::mainTexture();
}

// What a layout works in, lent from one layout to the next (main thread): the decoded
// text and the processed text being built. A layout that finds it lent out uses its
// own.
struct Label::LayoutScratch {
  std::u32string raw, processed;
  bool lent = false;
};

uint64_t Label::FindFontRebuilds() const {
  rebuildsFont_ = mTrueTypeFont.Raw();
  rebuilds_ = &Rebuilds()[rebuildsFont_];  // a map node: it stays put
  return *rebuilds_;
}

const Label::SizeRecord& Label::SizeRecordFor(int32_t size) {
  const SizeRecord& r = sizeRecord_;
  const uint64_t rebuilds = FontRebuilds();
  if (!(r.low && r.size == size && r.rebuilds == rebuilds && r.font.Raw() == mTrueTypeFont.Raw())) [[unlikely]] {
    KeepSizeRecord(size, rebuilds);
  }
  return r;
}

void Label::KeepSizeRecord(int32_t size, uint64_t rebuilds) {
  SizeRecord& r = sizeRecord_;
  r.font = mTrueTypeFont;
  r.size = size;
  r.rebuilds = rebuilds;
  r.low = mTrueTypeFont->LowGlyphs(size);
  r.metrics = mTrueTypeFont->lineMetrics(size);
}

bool Label::LayOut(int32_t size, float maxWidth, float maxHeight, bool wrap) {
  links_.clear();
  engine::Font& font = *mTrueTypeFont;
  const uint64_t before = FontRebuilds();  // listening before the first request

  static LayoutScratch shared;
  std::optional<LayoutScratch> own;  // made only when the shared one is lent out
  LayoutScratch& scratch = shared.lent ? own.emplace() : shared;
  struct Lend {
    LayoutScratch& s;
    ~Lend() { s.lent = false; }
  } lend{scratch};
  scratch.lent = true;
  bool fits = true;
  // Left-aligned lines start at the origin: their quads are made as glyphs are placed.
  auto layOut = [&](auto text) {
    return alignment_ == Alignment::Left ? LayOutCodePoints<true>(text, size, maxWidth, maxHeight, wrap, scratch)
                                         : LayOutCodePoints<false>(text, size, maxWidth, maxHeight, wrap, scratch);
  };
  asciiLayout_ = IsAscii(mText);
  if (asciiLayout_) {
    // The font request is folded into the pass: a text whose every character was
    // found in the texture as it was drawn asks for nothing. Otherwise the request
    // goes as it always did, and the pass runs again when the request brought in a
    // glyph it missed or moved the ones it placed (a repack); a glyph the face lacks
    // stays missing, and the pass stands.
    const std::string_view text(mText);
    Pass pass = layOut(text);
    if (pass.missed() || pass.unchecked) {
      font.RequestCharactersInTexture(mText, size);
      if (FontRebuilds() != before || FoundAny(font, size, pass.missing)) {
        links_.clear();
        pass = layOut(text);
      }
    }
    fits = pass.fits;
  } else {
    font.RequestCharactersInTexture(mText, size);
    DecodeTextInto(mText, scratch.raw);
    fits = layOut(std::u32string_view(scratch.raw)).fits;
  }
  const uint64_t rebuilds = FontRebuilds();
  // A request (this one or another label's) repacked the font: its texture may be a
  // new object now.
  if (rebuilds != rebuildSeen_) InvalidateLook();
  rebuildSeen_ = rebuilds;
  return fits;
}

// A line too long for the width: break after the last space of the line when there
// is one (not its first glyph), dropping the space; else before the glyph about to
// be placed. The glyphs after the break start the new line.
template <class GlyphAt>
Label::LineState Label::BreakLine(LineState s, LineSteps steps, GlyphAt glyphAt, bool quads) {
  Placed* const out = placed_.data();
  engine::Vector2* const uvs = quadUVs_.data();
  size_t space = s.n;
  for (size_t i = s.n; i > s.lineStart; --i) {
    if (glyphAt(i - 1)->index == ' ') {
      space = i - 1;
      break;
    }
  }
  if (space != s.n && space != s.lineStart) {
    // The line ends before the space: its sum again, from 0 and in order.
    float end = 0;
    for (size_t i = s.lineStart; i < space; ++i) end += static_cast<float>(glyphAt(i)->advance) + steps.sx;
    lineWidths_.push_back(end - steps.sx);
    std::copy(out + space + 1, out + s.n, out + space);
    std::copy(uvs + (space + 1) * 4, uvs + s.n * 4, uvs + space * 4);
    --s.n;
    s.lineStart = space;
  } else {
    lineWidths_.push_back(s.lineStart == s.n ? 0.0f : s.pen - steps.sx);
    s.lineStart = s.n;
  }
  ++s.line;
  s.baseline = -(steps.ascent + static_cast<float>(s.line) * steps.step);
  s.pen = 0;
  const Float4 shift = BoxShift(quadsOrigin_, 0, {0, 0});
  auto* const quadOut = reinterpret_cast<unsigned char*>(quadVerts_.data());
  for (size_t i = s.lineStart; i < s.n; ++i) {
    const engine::CharacterInfo& ci = *glyphAt(i);
    PlaceBox(out[i], ci, PenAt(s.pen, s.baseline), s.line);
    if (quads) WriteQuad(quadOut + i * 48, out[i].box, shift);
    s.pen += static_cast<float>(ci.advance) + steps.sx;
  }
  return s;
}

// One pass over the text: the markup is read, each drawn glyph looked up, wrapped
// and placed as it comes (and, on left-aligned lines, which start at the origin,
// its quad made). The lists keep their length from layout to layout: sized for
// every code point first, written through pointers and cut to what was placed.
template <bool kQuads, class View>
Label::Pass Label::LayOutCodePoints(View raw, int32_t size, float maxWidth, float maxHeight, bool wrap,
                                    LayoutScratch& scratch) {
  const engine::Font& font = *mTrueTypeFont;
  static const engine::Font::LowGlyphTable kNoGlyphs{};
  const SizeRecord& record = SizeRecordFor(size);
  const engine::Font::LowGlyphTable& low = record.low ? *record.low : kNoGlyphs;
  const float sx = static_cast<float>(spacingX_);
  const engine::Font::LineMetrics metrics = record.metrics;
  const float lineHeight = static_cast<float>(metrics.lineHeight);
  const float step = lineHeight + static_cast<float>(spacingY_);
  const float ascent = static_cast<float>(metrics.ascent);
  const LineSteps steps{sx, ascent, step};
  const size_t room = raw.size();
  SizeTo(placed_, room);
  SizeTo(quadUVs_, room * 4);
  lineWidths_.clear();
  // Left-aligned lines start at the origin: the quads are made with the boxes.
  constexpr bool quads = kQuads;
  quadsValid_ = false;
  if (quads) {
    quadsOrigin_ = KeptOrigin();
    SizeTo(quadVerts_, room * 4);
  }
  const Float4 shift = BoxShift(quadsOrigin_, 0, {0, 0});
  Placed* const out = placed_.data();
  engine::Vector2* const uvs = quadUVs_.data();
  auto* const quadOut = reinterpret_cast<unsigned char*>(quadVerts_.data());

  Pass pass;
  // The pen is where the next glyph starts: the line's advances plus spacing, summed
  // left to right from 0.
  LineState s{0, 0, 0.0f, -ascent, 0};
  bool wrapped = false;
  // No wrap: a limit no line passes.
  const float limit = wrap ? maxWidth + 0.001f : std::numeric_limits<float>::infinity();
  // A glyph at the pen, the next pen and its quad (with the line offset of a left
  // aligned line).
  static_assert(offsetof(Placed, link) == offsetof(Placed, color) + 4);
  auto place = [&](const engine::CharacterInfo* ci, Float4 pen, size_t at, uint64_t colourAndLink)
                   __attribute__((always_inline)) {
    const size_t n = s.n;
    Placed& p = out[n];
    std::memcpy(static_cast<void*>(&p.color), &colourAndLink, sizeof colourAndLink);
    p.index = static_cast<int32_t>(at);
    CopyQuadUVs(uvs + n * 4, *ci);
    PlaceBox(p, *ci, pen, s.line);
    if (quads) WriteQuad(quadOut + n * 48, p.box, shift);
    s.n = n + 1;
  };
  using Reader = MarkupReader<View>;
  Reader reader(raw, supportEncoding_, Color32(255, 255, 255, 255), links_);
  // A placed glyph's glyph, found as the pass found it (no request comes between).
  auto glyphAt = [&](size_t k) {
    const char32_t c = CodePoint(raw[static_cast<size_t>(out[k].index)]);
    return c < engine::Font::kLowGlyphCount ? low[c] : font.FindCharacter(c, size);
  };
  // The characters through a pointer of its own: the view's is reloaded after each
  // store of a quad, which may alias it.
  const auto* const chars = raw.data();
  for (typename Reader::Run run; reader.NextRun(run);) {
    size_t i = run.begin;
    const uint64_t colourAndLink =
        std::bit_cast<uint32_t>(run.colour) | static_cast<uint64_t>(static_cast<uint32_t>(run.link)) << 32;
    while (i < run.end) {
      // Glyphs in the texture on a line with room: no call in this loop, so its state
      // stays in registers.
      // The pen moves as (pen, pen, baseline, baseline): its x the same sums as one
      // float's, its baseline plus nothing.
      Float4 pen = PenAt(s.pen, s.baseline);
      for (; i < run.end; ++i) {
        const char32_t c = CodePoint(chars[i]);
        if (c == '\n' || c >= engine::Font::kLowGlyphCount) break;
        const engine::CharacterInfo* ci = low[c];
        if (!ci) break;
        const float advance = static_cast<float>(ci->advance);
        if (pen[0] + advance > limit) break;  // the rest of the test out of the loop
        place(ci, pen, i, colourAndLink);
        const float next = advance + sx;
        pen += Float4{next, next, 0, 0};
      }
      s.pen = pen[0];
      if (i == run.end) break;
      // Anything else: a line break, a glyph to find or missing, a line to break.
      const char32_t c = CodePoint(raw[i++]);
      if (c == '\n') {
        // A line's width is its pen's end less the last spacing (0 without glyphs).
        lineWidths_.push_back(s.lineStart == s.n ? 0.0f : s.pen - sx);
        s.lineStart = s.n;
        ++s.line;
        s.baseline = -(ascent + static_cast<float>(s.line) * step);
        s.pen = 0;
        pass.unchecked = true;
        continue;
      }
      const engine::CharacterInfo* ci = c < engine::Font::kLowGlyphCount ? low[c] : font.FindCharacter(c, size);
      if (!ci) {
        if (c < 128) pass.missing[c >> 6] |= uint64_t{1} << (c & 63);
        continue;
      }
      const float advance = static_cast<float>(ci->advance);
      if (s.pen + advance > limit && s.n != s.lineStart && c != ' ') {
        s = BreakLine(s, steps, glyphAt, quads);
        wrapped = true;
      }
      place(ci, PenAt(s.pen, s.baseline), i - 1, colourAndLink);
      s.pen += advance + sx;
    }
  }
  lineWidths_.push_back(s.lineStart == s.n ? 0.0f : s.pen - sx);
  pass.unchecked = pass.unchecked || reader.tagged();
  baseColored_ = !reader.recoloured();
  size_t n = s.n;

  size_t lineCount = lineWidths_.size();
  auto keepLines = [&](size_t lines) {
    if (lines >= lineCount) return;
    while (n > 0 && static_cast<size_t>(out[n - 1].line) >= lines) --n;
    lineCount = lines;
    lineWidths_.resize(lines);
  };
  if (maxLineCount_ > 0) keepLines(static_cast<size_t>(maxLineCount_));
  bool& fits = pass.fits;
  // Lines that would end below the height: the whole text does not fit.
  if (maxHeight > 0) {
    size_t shown = 0;
    while (shown < lineCount && static_cast<float>(shown) * step + lineHeight <= maxHeight + 0.001f) ++shown;
    if (shown < lineCount) {
      fits = false;
      if (overflow_ == Overflow::ClampContent) keepLines(shown);
    }
  }
  SizeTo(placed_, n);
  SizeTo(quadUVs_, n * 4);
  if (quads) {
    SizeTo(quadVerts_, n * 4);
    quadsWidth_ = width_;
    quadsValid_ = true;
  }
  float printedW = 0;
  for (const float lineWidth : lineWidths_) {
    if (wrap) fits = fits && lineWidth <= maxWidth + 0.001f;
    printedW = std::max(printedW, lineWidth);
  }
  const bool empty = n == 0 && (lineCount <= 1);
  printedSize_ = empty ? Vector2::zero
                       : Vector2(printedW, static_cast<float>(lineCount) * lineHeight +
                                               static_cast<float>(lineCount - 1) * static_cast<float>(spacingY_));

  // The processed text: the raw text with line breaks where it wrapped, cut after
  // the last glyph shown. Without a wrap it is the raw text up to that glyph, and
  // every glyph's processed index is its own.
  using Char = typename View::value_type;
  processedIsRaw_ = !wrapped && std::is_same_v<Char, char>;
  if (processedIsRaw_) {
    processedText_.assign(mText, 0, n == 0 ? 0 : static_cast<size_t>(out[n - 1].index) + 1);
    return pass;
  }
  auto buildProcessed = [&](auto& processed) {
    constexpr auto kBreak = static_cast<Char>('\n');
    constexpr auto kSpace = static_cast<Char>(' ');
    processed.clear();
    size_t next = 0;
    bool anyLine = false;
    for (size_t i = 0; i < n;) {
      size_t end = i + 1;
      while (end < n && out[end].line == out[i].line) ++end;
      const auto first = static_cast<size_t>(out[i].index);
      const auto last = static_cast<size_t>(out[end - 1].index);
      auto gap = raw.substr(next, first > next ? first - next : 0);
      if (anyLine && gap.find(kBreak) == View::npos) {
        if (!gap.empty() && gap.back() == kSpace) {
          gap.remove_suffix(1);  // wrapped at a space: the break takes its place
        }
        processed += gap;
        processed.push_back(kBreak);  // wrapped inside a word, or at the space
      } else {
        processed += gap;
      }
      // Where this line's glyphs land in the processed text.
      const size_t base = processed.size();
      for (size_t k = i; k < end; ++k) out[k].processedIndex = static_cast<int32_t>(base + (out[k].index - first));
      processed += raw.substr(first, last + 1 - first);
      next = last + 1;
      anyLine = true;
      i = end;
    }
  };
  if constexpr (std::is_same_v<Char, char>) {
    buildProcessed(processedText_);
  } else {
    std::u32string& processed = scratch.processed;
    buildProcessed(processed);
    processedText_.clear();
    for (char32_t c : processed) zorv::util::AppendUtf8(processedText_, static_cast<uint32_t>(c));
  }
  return pass;
}

void Label::ProcessText() {
  laidOut_.valid = false;
  quadsValid_ = false;
  ProcessTextNow();
  laidOut_.font = mTrueTypeFont.Raw();
  laidOut_.size = SizeKey();
  laidOut_.valid = true;
}

bool Label::LaidOutForCurrentInputs() const {
  const LayoutInputs& in = laidOut_;
  // A repacked font moves its glyphs: lay out again.
  return in.valid && in.font == mTrueTypeFont.Raw() && in.size == SizeKey() && FontRebuilds() == rebuildSeen_ &&
         mTrueTypeFont.Live() && !mText.empty();
}

void Label::ProcessTextNow() {
  uvsLent_ = false;  // every way out leaves the uvs of this layout, or none
  asciiLayout_ = false;
  links_.clear();
  printedSize_ = Vector2::zero;
  processedText_.clear();
  finalSize_ = fontSize_;
  if (!mTrueTypeFont.Live() || mText.empty()) {
    sizeRecord_ = {};  // holds no font the label no longer draws with
    placed_.clear();
    quadUVs_.clear();
    lineWidths_.clear();
    return;
  }
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  switch (overflow_) {
    case Overflow::ResizeFreely: {
      LayOut(fontSize_, static_cast<float>(overflowWidth_), 0, overflowWidth_ > 0);
      const int32_t nw = std::max(engine::Mathf::CeilToInt(printedSize_.x), minWidth());
      const int32_t nh = std::max(engine::Mathf::CeilToInt(printedSize_.y), minHeight());
      width_ = nw;  // directly: a setter would lay out again
      height_ = nh;
      break;
    }
    case Overflow::ResizeHeight:
      LayOut(fontSize_, w, 0, true);
      height_ = std::max(engine::Mathf::CeilToInt(printedSize_.y), minHeight());
      break;
    case Overflow::ClampContent:
      LayOut(fontSize_, w, h, true);
      break;
    case Overflow::ShrinkContent:
      for (finalSize_ = fontSize_; finalSize_ > 1; --finalSize_) {
        if (LayOut(finalSize_, w, h, true)) return;
      }
      LayOut(1, w, h, true);
      break;
  }
}

float Label::LineOffset(float lineWidth) const {
  const float room = static_cast<float>(width_) - lineWidth;
  switch (alignment_) {
    case Alignment::Center:
      return std::floor(room * 0.5f);
    case Alignment::Right:
      return std::floor(room);
    case Alignment::Left:
      break;
  }
  return 0;
}

Vector2 Label::Origin() const {
  // The left and top of the drawn rectangle (read in place: drawingDimensions is
  // final here).
  const Vector4 d = drawingDimensions();
  return {d.x, d.w};
}

void Label::WriteQuads(Vector3* v, Vector2 origin, Vector2 offset) const {
  int32_t line = -1;
  Float4 shift{};
  auto* out = reinterpret_cast<unsigned char*>(v);
  for (const Placed& p : placed_) {
    if (p.line != line) {  // a line's offset once per line
      line = p.line;
      shift = BoxShift(origin, LineOffset(lineWidths_[static_cast<size_t>(line)]), offset);
    }
    WriteQuad(out, p.box, shift);
    out += 48;
  }
}

bool Label::QuadsFit(Vector2 origin) const {
  // Exactly the origin they were made at (the vectors' own equality is approximate).
  return quadsValid_ && quadsWidth_ == width_ && std::bit_cast<uint64_t>(origin) == std::bit_cast<uint64_t>(quadsOrigin_);
}

void Label::OnFill(UIGeometry& g) { Fill(g, false); }

void Label::Refill(UIGeometry& g) {
  // A label has no rich parameters to hand over, and its fill writes every list
  // whole: the clear is left out where nothing else writes after it.
  if (typeid(*this) != typeid(Label) || hasPostFill()) {
    Widget::Refill(g);
    return;
  }
  Fill(g, true);
}

void Label::RemakeUVs() {
  const SizeRecord& r = sizeRecord_;
  if (asciiLayout_ && r.low && r.size == finalSize_ && r.font.Raw() == mTrueTypeFont.Raw() &&
      r.rebuilds == FontRebuilds()) {
    const size_t n = placed_.size();
    SizeTo(quadUVs_, n * 4);
    const engine::Font::LowGlyphTable& low = *r.low;
    size_t k = 0;
    for (; k < n; ++k) {
      const engine::CharacterInfo* ci = low[CodePoint(mText[static_cast<size_t>(placed_[k].index)])];
      if (!ci) break;
      CopyQuadUVs(quadUVs_.data() + k * 4, *ci);
    }
    if (k == n) {
      uvsLent_ = false;
      return;
    }
  }
  ProcessText();
}

void Label::Fill(UIGeometry& g, bool over) {
  const FillStart start = over ? FillStart{0, 0} : BeginFill(g);
  // Layout follows the size too (a resize marks the widget changed); a setter
  // laid out the rest already.
  if (overflow_ != Overflow::ResizeFreely && !LaidOutForCurrentInputs()) ProcessText();
  const size_t n = placed_.size();
  if (n == 0) {
    if (over) g.Clear();  // the pass empties the panel-space list of an empty fill too
    EndFill(g, start);
    return;
  }
  if (uvsLent_) {
    RemakeUVs();
    if (placed_.size() != n) {  // laid out again, to another count: filled from the start
      Fill(g, over);
      return;
    }
  }
  const Vector2 origin = KeptOrigin();
  if (!QuadsFit(origin)) {
    quadVerts_.resize(n * 4);
    WriteQuads(quadVerts_.data(), origin, {0, 0});
    quadsOrigin_ = origin;
    quadsWidth_ = width_;
    quadsValid_ = true;
  }
  // Effects draw first, one copy of the quads per offset in the effect colour.
  // Copies by style (None, Shadow, Outline, Outline8); a value past them draws none.
  static constexpr size_t kCopies[4] = {0, 1, 4, 8};
  const auto style = static_cast<uint32_t>(effect_);
  const size_t copies = style < 4 ? kCopies[style] : 0;
  // Room for every copy at once; the kept quads and uvs are copied in whole (the
  // lists' own range insert would construct them one by one). A text alone in an
  // empty geometry, the usual fill, hands its quads over by swapping lists: the
  // geometry holds the same vertices, none copied, and the label gets the emptied
  // list back to make its next quads in (a refill of the same layout makes them
  // again from the boxes).
  std::vector<Vector3>& verts = g.verts();
  std::vector<Vector2>& uvs = g.uvs();
  std::vector<Color32>& colors = g.colors();
  // Written over, a list of the same length is neither cleared nor grown (a resize
  // zeroes what it adds), and the list handed back for the next layout keeps its
  // length too.
  const size_t at = over ? 0 : verts.size(), count = n * 4 * (copies + 1);
  const size_t uvAt = over ? 0 : uvs.size(), colorAt = over ? 0 : colors.size();
  const bool handOver = copies == 0 && at == 0 && quadVerts_.size() == count;
  if (handOver) {
    verts.swap(quadVerts_);
    quadsValid_ = false;
  } else {
    SizeTo(verts, at + count);
  }
  // The uvs of an ASCII layout go the same way: a refill of the same layout makes
  // them again from the glyphs (RemakeUVs).
  const bool uvsHandOver = handOver && uvAt == 0 && asciiLayout_;
  if (uvsHandOver) {
    uvs.swap(quadUVs_);
    uvsLent_ = true;
  } else {
    SizeTo(uvs, uvAt + count);
  }
  SizeTo(colors, colorAt + count);
  Vector3* v = verts.data() + at;
  Vector2* uv = uvs.data() + uvAt;
  Color32* col = colors.data() + colorAt;
  if (copies > 0) {
    const float ex = effectDistance_.x, ey = effectDistance_.y;
    const Vector2 offsets[8] = {{ex, -ey}, {-ex, ey}, {ex, ey}, {-ex, -ey}, {-ex, 0}, {ex, 0}, {0, ey}, {0, -ey}};
    Color ec = effectColor_;
    ec.a *= finalAlpha();
    const Color32 effectColor(ec);
    for (size_t k = 0; k < copies; ++k, v += n * 4, uv += n * 4, col += n * 4) {
      WriteQuads(v, origin, offsets[k]);
      std::memcpy(uv, quadUVs_.data(), n * 4 * sizeof(Vector2));
      FillColor(col, n * 4, effectColor);
    }
  }
  if (!handOver) std::memcpy(v, quadVerts_.data(), n * 4 * sizeof(Vector3));
  if (!uvsHandOver) std::memcpy(uv, quadUVs_.data(), n * 4 * sizeof(Vector2));
  // The text's colours: a glyph's markup colour times the drawing colour, its top and
  // bottom tinted by the gradient. One colour without a gradient fills the run at once.
  const Color32 base = drawingColor();
  const Placed* const placed = placed_.data();
  if (baseColored_ && !applyGradient_) {
    FillColor(col, n * 4, TextColor(placed[0].color, base));
  } else {
    // The corner colours as words, worked out once per run of glyphs of one colour.
    uint32_t top = 0, bottom = 0;
    bool colorKnown = false;
    uint32_t colorOf = 0;
    for (size_t i = 0; i < n; ++i, col += 4) {
      const Placed& p = placed[i];
      if (!colorKnown || std::bit_cast<uint32_t>(p.color) != colorOf) {
        colorKnown = true;
        colorOf = std::bit_cast<uint32_t>(p.color);
        const Color32 c = TextColor(p.color, base);
        top = bottom = std::bit_cast<uint32_t>(c);
        if (applyGradient_) {
          top = std::bit_cast<uint32_t>(Times(c, gradientTop_));
          bottom = std::bit_cast<uint32_t>(Times(c, gradientBottom_));
        }
      }
      const uint32_t corners[4] = {bottom, top, top, bottom};
      std::memcpy(col, corners, sizeof corners);
    }
  }
  // Two triangles per quad, kept for every quad drawn: the lists only grow or shrink
  // at their end, so a fill of the same count writes none of them.
  const size_t quads = n * (copies + 1);
  if (quadIndices_.size() != quads * 6) {
    const size_t kept = quadIndices_.size() / 6;
    quadIndices_.resize(quads * 6);
    if (quads > kept) {
      UIGeometry::WriteQuadIndices(quadIndices_.data() + kept * 6, quads - kept, static_cast<int32_t>(kept * 4));
    }
  }
  if (over) {
    if (!g.mIndices) throw engine::NullReferenceError("UIGeometry.mIndices");
    std::vector<int32_t>& ids = *g.mIndices;
    SizeTo(ids, quads * 6);
    std::memcpy(ids.data(), quadIndices_.data(), quads * 6 * sizeof(int32_t));
  } else {
    g.AddTriangles(&quadIndices_, start.vertex);
  }
  EndFill(g, start);
}

Color32 Label::TextColor(Color32 glyph, Color32 drawing) {
  const uint32_t g = std::bit_cast<uint32_t>(glyph), d = std::bit_cast<uint32_t>(drawing);
  if (g != textColorKey_[0] || d != textColorKey_[1]) {
    textColor_ = Color32(Color(glyph) * Color(drawing));
    textColorKey_[0] = g;
    textColorKey_[1] = d;
  }
  return textColor_;
}

void Label::MakePixelPerfect() {
  Widget::MakePixelPerfect();
  if (overflow_ == Overflow::ResizeFreely || printedSize_ == Vector2::zero) return;
  set_width(std::max(engine::Mathf::CeilToInt(printedSize_.x), minWidth()));
  set_height(std::max(engine::Mathf::CeilToInt(printedSize_.y), minHeight()));
}

void Label::GetCharacterPositions(std::vector<Vector2>& centres, std::vector<int32_t>& indices) const {
  centres.clear();
  indices.clear();
  const Vector2 origin = Origin();
  for (size_t i = 0; i < placed_.size(); ++i) {
    const Placed& p = placed_[i];
    const float dx = origin.x + LineOffset(lineWidths_[static_cast<size_t>(p.line)]);
    centres.emplace_back((p.box.x + p.box.z) * 0.5f + dx, (p.box.y + p.box.w) * 0.5f + origin.y);
    indices.push_back(p.index);
  }
}

const Label::Placed* Label::PlacedAt(Vector3 worldPoint, bool precise) const {
  if (placed_.empty()) return nullptr;
  const Vector3 local = transform()->InverseTransformPoint(worldPoint);
  const Vector2 origin = Origin();
  const Placed* best = nullptr;
  float bestDistance = 0;
  for (size_t i = 0; i < placed_.size(); ++i) {
    const Placed& p = placed_[i];
    const float dx = origin.x + LineOffset(lineWidths_[static_cast<size_t>(p.line)]);
    const float x0 = p.box.x + dx, x1 = p.box.z + dx, y0 = p.box.y + origin.y, y1 = p.box.w + origin.y;
    if (precise) {
      if (local.x >= x0 && local.x <= x1 && local.y >= y0 && local.y <= y1) return &p;
      continue;
    }
    const float cx = (x0 + x1) * 0.5f - local.x, cy = (y0 + y1) * 0.5f - local.y;
    const float d = cx * cx + cy * cy;
    if (!best || d < bestDistance) {
      best = &p;
      bestDistance = d;
    }
  }
  return best;
}

int32_t Label::GetCharacterIndexAtPosition(Vector3 worldPoint, bool precise) const {
  const Placed* p = PlacedAt(worldPoint, precise);
  return p ? p->index : -1;
}

int32_t Label::GetProcessedIndexAtPosition(Vector3 worldPoint, bool precise) const {
  const Placed* p = PlacedAt(worldPoint, precise);
  return p ? (processedIsRaw_ ? p->index : p->processedIndex) : -1;
}

std::string Label::GetUrlAtPosition(Vector3 worldPoint) const {
  const int32_t index = GetCharacterIndexAtPosition(worldPoint, true);
  if (index < 0) return {};
  for (const Placed& p : placed_) {
    if (p.index == index && p.link >= 0 && static_cast<size_t>(p.link) < links_.size()) {
      return links_[static_cast<size_t>(p.link)];
    }
  }
  return {};
}

void Label::Update() {
  Widget::Update();
  if (mTrueTypeFont.Live() && !mText.empty() && FontRebuilds() != rebuildSeen_) {
    ProcessText();
    Rebatch();
  }
}


}  // namespace toolkit
