#include "platform/toolkit/label.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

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

uint64_t RebuildCount(const Ref<engine::Font>& f) {
  auto& counts = Rebuilds();
  auto it = counts.find(f.Raw());
  return it == counts.end() ? 0 : it->second;
}

Color32 Times(Color32 c, Color tint) { return Color32(Color(c) * tint); }

}  // namespace

// Layout setters: store, lay out again (printedSize stays current), refill.
#define TOOLKIT_LABEL_SETTER(member)   \
  if (value == member) return;               \
  member = value;                            \
  ProcessText();                             \
  MarkAsChanged();

void Label::set_text(std::string value) { TOOLKIT_LABEL_SETTER(mText) }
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

namespace {

// The glyph points into the font: it stays put from the layout's request to its end.
struct LaidItem {
  MarkedChar mc;
  const engine::CharacterInfo* info;
};

// What a layout works in, lent from one layout to the next (main thread): the
// glyphs of all lines in one list, where each line starts, the decoded text and the
// processed text being built. A layout that finds it lent out uses its own.
struct LayoutScratch {
  MarkedText marked;
  std::vector<LaidItem> items;
  std::vector<size_t> starts;
  std::u32string raw, processed;
  bool lent = false;
};

}  // namespace

bool Label::LayOut(int32_t size, float maxWidth, float maxHeight, bool wrap) {
  // The placed glyphs and line lists keep their length: resized and written whole
  // below, so a layout of the same length constructs nothing.
  links_.clear();
  engine::Font& font = *mTrueTypeFont;
  (void)Rebuilds();  // listening before the first request
  font.RequestCharactersInTexture(mText, size);
  const uint64_t rebuilds = RebuildCount(mTrueTypeFont);
  // This request repacked the font: its texture may be a new object now.
  if (rebuilds != rebuildSeen_) InvalidateLook();
  rebuildSeen_ = rebuilds;

  static LayoutScratch shared;
  LayoutScratch own;
  LayoutScratch& scratch = shared.lent ? own : shared;
  struct Lend {
    LayoutScratch& s;
    ~Lend() { s.lent = false; }
  } lend{scratch};
  scratch.lent = true;
  MarkedText& marked = scratch.marked;
  ParseMarkupInto(mText, supportEncoding_, Color32(255, 255, 255, 255), marked);
  links_.swap(marked.links);

  // Line i holds items[starts[i] .. starts[i + 1]) (the last one to the end).
  std::vector<LaidItem>& items = scratch.items;
  std::vector<size_t>& starts = scratch.starts;
  items.clear();
  starts.assign(1, 0);
  const float sx = static_cast<float>(spacingX_);
  auto lineEnd = [&](size_t li) { return li + 1 < starts.size() ? starts[li + 1] : items.size(); };
  // A line's width: its advances plus spacing, summed left to right, less the last
  // spacing. The running sum of the last line is the same sum, kept as it grows.
  auto sumOf = [&](size_t from, size_t to) {
    float w = 0;
    for (size_t i = from; i < to; ++i) w += static_cast<float>(items[i].info->advance) + sx;
    return w;
  };
  float lastSum = 0;
  for (const MarkedChar& mc : marked.chars) {
    if (mc.c == '\n') {
      starts.push_back(items.size());
      lastSum = 0;
      continue;
    }
    const LaidItem item{mc, font.FindCharacter(mc.c, size)};
    if (!item.info) continue;
    const bool empty = items.size() == starts.back();
    // The running sum is where this glyph would start (0 on an empty line).
    if (wrap && !empty && lastSum + static_cast<float>(item.info->advance) > maxWidth + 0.001f && mc.c != ' ') {
      // Break after the last space of the line when there is one (not its first
      // glyph), dropping the space; else here.
      size_t space = items.size();
      for (size_t i = items.size(); i > starts.back(); --i) {
        if (items[i - 1].mc.c == ' ') {
          space = i - 1;
          break;
        }
      }
      if (space != items.size() && space != starts.back()) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(space));
        starts.push_back(space);
      } else {
        starts.push_back(items.size());
      }
      lastSum = sumOf(starts.back(), items.size());
    }
    items.push_back(item);
    lastSum += static_cast<float>(item.info->advance) + sx;
  }
  auto keepLines = [&](size_t n) {
    if (n >= starts.size()) return;
    items.resize(n == 0 ? 0 : starts[n]);
    starts.resize(n);
  };
  if (maxLineCount_ > 0) keepLines(static_cast<size_t>(maxLineCount_));
  const float lineHeight = static_cast<float>(font.lineHeight(size));
  const float step = lineHeight + static_cast<float>(spacingY_);
  const float ascent = static_cast<float>(font.ascent(size));
  bool fits = true;
  // Lines that would end below the height: the whole text does not fit.
  if (maxHeight > 0) {
    size_t shown = 0;
    while (shown < starts.size() && static_cast<float>(shown) * step + lineHeight <= maxHeight + 0.001f) ++shown;
    if (shown < starts.size()) {
      fits = false;
      if (overflow_ == Overflow::ClampContent) keepLines(shown);
    }
  }
  const size_t lineCount = starts.size();
  // Every kept item is placed, line by line, written in place. A line's width is its
  // pen's end less the last spacing: the same left-to-right sum the wrap used.
  placed_.resize(items.size());
  lineOf_.resize(items.size());
  lineWidths_.resize(lineCount);
  Placed* out = placed_.data();
  int32_t* outLine = lineOf_.data();
  float printedW = 0;
  for (size_t li = 0; li < lineCount; ++li) {
    const float baseline = -(ascent + static_cast<float>(li) * step);
    float x = 0;
    const size_t end = lineEnd(li);
    for (size_t i = starts[li]; i < end; ++i, ++out, ++outLine) {
      const LaidItem& it = items[i];
      const engine::CharacterInfo& ci = *it.info;
      Placed& p = *out;
      p.box = {x + static_cast<float>(ci.minX), baseline + static_cast<float>(ci.minY), x + static_cast<float>(ci.maxX),
               baseline + static_cast<float>(ci.maxY)};
      p.uv[0] = ci.uvBottomLeft;
      p.uv[1] = ci.uvTopLeft;
      p.uv[2] = ci.uvTopRight;
      p.uv[3] = ci.uvBottomRight;
      p.color = it.mc.color;
      p.index = it.mc.index;
      p.processedIndex = -1;
      p.link = it.mc.link;
      *outLine = static_cast<int32_t>(li);
      x += static_cast<float>(ci.advance) + sx;
    }
    const float lineWidth = starts[li] == end ? 0.0f : x - sx;
    lineWidths_[li] = lineWidth;
    if (wrap) fits = fits && lineWidth <= maxWidth + 0.001f;
    printedW = std::max(printedW, lineWidth);
  }
  const bool empty = placed_.empty() && (lineCount <= 1);
  printedSize_ = empty ? Vector2::zero
                       : Vector2(printedW, static_cast<float>(lineCount) * lineHeight +
                                               static_cast<float>(lineCount - 1) * static_cast<float>(spacingY_));

  // The processed text: the raw text with line breaks where it wrapped, cut after
  // the last line shown. Built over the raw text's code points; an ASCII text is its
  // own code points, so it is built in place of the decoded copy.
  auto buildProcessed = [&](auto raw, auto& processed) {
    using Char = typename decltype(raw)::value_type;
    constexpr auto kBreak = static_cast<Char>('\n');
    constexpr auto kSpace = static_cast<Char>(' ');
    processed.clear();
    // Placed glyphs run in line order, as the lines below do.
    size_t placedAt = 0;
    size_t next = 0;
    bool anyLine = false;
    for (size_t li = 0; li < lineCount; ++li) {
      const size_t end = lineEnd(li);
      if (starts[li] == end) continue;  // its line breaks are in the next line's gap
      const auto first = static_cast<size_t>(items[starts[li]].mc.index);
      const auto last = static_cast<size_t>(items[end - 1].mc.index);
      auto gap = raw.substr(next, first > next ? first - next : 0);
      if (anyLine && gap.find(kBreak) == decltype(raw)::npos) {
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
      for (size_t i = starts[li]; i < end && placedAt < placed_.size(); ++i, ++placedAt) {
        placed_[placedAt].processedIndex = static_cast<int32_t>(base + (items[i].mc.index - first));
      }
      processed += raw.substr(first, last + 1 - first);
      next = last + 1;
      anyLine = true;
    }
  };
  if (IsAscii(mText)) {
    buildProcessed(std::string_view(mText), processedText_);
  } else {
    std::u32string& raw = scratch.raw;
    DecodeTextInto(mText, raw);
    std::u32string& processed = scratch.processed;
    buildProcessed(std::u32string_view(raw), processed);
    processedText_.clear();
    for (char32_t c : processed) zorv::util::AppendUtf8(processedText_, static_cast<uint32_t>(c));
  }
  return fits;
}

void Label::ProcessText() {
  laidOut_.valid = false;
  ProcessTextNow();
  LayoutInputs& in = laidOut_;
  in.text.assign(mText);  // into the kept capacity
  in.font = mTrueTypeFont.Raw();
  in.fontSize = fontSize_;
  in.maxLineCount = maxLineCount_;
  in.spacingX = spacingX_;
  in.spacingY = spacingY_;
  in.width = width_;
  in.height = height_;
  in.overflowWidth = overflowWidth_;
  in.overflow = overflow_;
  in.encoding = supportEncoding_;
  in.valid = true;
}

bool Label::LaidOutForCurrentInputs() const {
  const LayoutInputs& in = laidOut_;
  // A repacked font moves its glyphs: lay out again.
  return in.valid && mTrueTypeFont.Live() && !mText.empty() && in.font == mTrueTypeFont.Raw() &&
         RebuildCount(mTrueTypeFont) == rebuildSeen_ && in.fontSize == fontSize_ &&
         in.maxLineCount == maxLineCount_ && in.spacingX == spacingX_ && in.spacingY == spacingY_ &&
         in.width == width_ && in.height == height_ && in.overflowWidth == overflowWidth_ && in.overflow == overflow_ &&
         in.encoding == supportEncoding_ && in.text == mText;
}

void Label::ProcessTextNow() {
  links_.clear();
  printedSize_ = Vector2::zero;
  processedText_.clear();
  finalSize_ = fontSize_;
  if (!mTrueTypeFont.Live() || mText.empty()) {
    placed_.clear();
    lineWidths_.clear();
    lineOf_.clear();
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
  const Vector4 d = drawingDimensions();
  return {d.x, d.w};
}

void Label::OnFill(UIGeometry& g) {
  const FillStart start = BeginFill(g);
  // Layout follows the size too (a resize marks the widget changed); a setter
  // laid out the rest already.
  if (overflow_ != Overflow::ResizeFreely && !LaidOutForCurrentInputs()) ProcessText();
  const Vector2 origin = Origin();
  const Color32 base = drawingColor();
  const float finalA = finalAlpha();
  // One quad per placed glyph, written straight into room made for all of them. A
  // line's offset and a colour's conversion are worked out once per run of glyphs
  // that share them.
  auto emit = [&](Vector2 offset, bool effect) {
    const UIGeometry::QuadRoom room = g.AddQuads(placed_.size());
    Vector3* __restrict v = room.verts;
    Vector2* __restrict uv = room.uvs;
    Color32* __restrict col = room.colors;
    // The corner colours as words: stored whole, not byte by byte.
    uint32_t top = 0, bottom = 0;
    if (effect) {
      Color ec = effectColor_;
      ec.a *= finalA;
      top = bottom = std::bit_cast<uint32_t>(Color32(ec));
    }
    bool colorKnown = false;
    uint32_t colorOf = 0;  // the glyph colour top and bottom were made from, as one word
    int32_t line = -1;
    float dx = 0;
    const float dy = origin.y + offset.y;
    const Placed* const placed = placed_.data();
    const int32_t* const lineOf = lineOf_.data();
    for (size_t i = 0, n = placed_.size(); i < n; ++i, v += 4, uv += 4, col += 4) {
      const Placed& p = placed[i];
      if (lineOf[i] != line) {
        line = lineOf[i];
        dx = origin.x + LineOffset(lineWidths_[static_cast<size_t>(line)]) + offset.x;
      }
      if (!effect && (!colorKnown || std::bit_cast<uint32_t>(p.color) != colorOf)) {
        colorKnown = true;
        colorOf = std::bit_cast<uint32_t>(p.color);
        const Color32 c(Color(p.color) * Color(base));
        top = bottom = std::bit_cast<uint32_t>(c);
        if (applyGradient_) {
          top = std::bit_cast<uint32_t>(Times(c, gradientTop_));
          bottom = std::bit_cast<uint32_t>(Times(c, gradientBottom_));
        }
      }
      v[0] = {p.box.x + dx, p.box.y + dy, 0};
      v[1] = {p.box.x + dx, p.box.w + dy, 0};
      v[2] = {p.box.z + dx, p.box.w + dy, 0};
      v[3] = {p.box.z + dx, p.box.y + dy, 0};
      uv[0] = p.uv[0];
      uv[1] = p.uv[1];
      uv[2] = p.uv[2];
      uv[3] = p.uv[3];
      const uint32_t corners[4] = {bottom, top, top, bottom};
      std::memcpy(col, corners, sizeof corners);
    }
  };
  const float ex = effectDistance_.x, ey = effectDistance_.y;
  std::vector<Vector2> offsets;
  if (effect_ == Effect::Shadow) offsets = {{ex, -ey}};
  if (effect_ == Effect::Outline || effect_ == Effect::Outline8) offsets = {{ex, -ey}, {-ex, ey}, {ex, ey}, {-ex, -ey}};
  if (effect_ == Effect::Outline8) offsets.insert(offsets.end(), {{-ex, 0}, {ex, 0}, {0, ey}, {0, -ey}});
  for (Vector2 o : offsets) emit(o, true);
  emit({0, 0}, false);
  EndFill(g, start);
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
    const float dx = origin.x + LineOffset(lineWidths_[static_cast<size_t>(lineOf_[i])]);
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
    const float dx = origin.x + LineOffset(lineWidths_[static_cast<size_t>(lineOf_[i])]);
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
  return p ? p->processedIndex : -1;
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
  if (mTrueTypeFont.Live() && !mText.empty() && RebuildCount(mTrueTypeFont) != rebuildSeen_) {
    ProcessText();
    Rebatch();
  }
}


}  // namespace toolkit
