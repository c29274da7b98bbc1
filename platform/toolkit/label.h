// platform/toolkit/label.h
#pragma once
// Label: text drawn from an engine font ("mTrueTypeFont"), one quad per glyph
// (bottom-left, top-left, top-right, bottom-right). A bitmap font ("mFont") can be
// stored for code above that supplies one; this layer draws only engine fonts.
//
// The text is laid out when set (so printedSize is right at once; an empty text
// prints (0, 0)) and again when the size, font or overflow changes:
//   ShrinkContent  wraps at the width and shrinks the font until it fits;
//   ClampContent   wraps at the width and drops lines below the height;
//   ResizeFreely   one line per line break; the widget takes the printed size;
//   ResizeHeight   wraps at the width; the widget takes the printed height.
// overflowWidth (0 none) is where a ResizeFreely label wraps, so it grows to that
// width and then downwards. maxLineCount (0 none) caps the lines. Markup (when supportEncoding) is parsed by
// label_markup.h and never drawn. Effects draw first: Shadow one copy, Outline
// four, Outline8 eight, offset by effectDistance in effectColor; an optional
// gradient tints glyph tops and bottoms. When the font packs its glyph texture
// anew (every glyph moves), its labels lay out again and refill in the next
// frame's update pass. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/font.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/label_markup.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

// A font of pre-drawn glyphs, supplied by code above this layer.
class BitmapFont : public engine::Object {
  ENGINE_OBJECT(BitmapFont, engine::Object)

 public:
  virtual engine::Ref<engine::Material> material() const = 0;
  virtual int32_t defaultSize() const = 0;
  // The atlas its glyphs are cut from; none by default.
  virtual engine::Ref<Atlas> atlas() const { return {}; }

 protected:
  BitmapFont() = default;
};

class Label : public Widget {
  ENGINE_OBJECT(Label, Widget)

 public:
  enum class Overflow : int32_t { ShrinkContent = 0, ClampContent = 1, ResizeFreely = 2, ResizeHeight = 3 };
  enum class Effect : int32_t { None = 0, Shadow = 1, Outline = 2, Outline8 = 3 };
  enum class Alignment : int32_t { Left = 0, Center = 1, Right = 2 };

  Label() { ownRefill_ = true; }

  engine::Ref<engine::Font> mTrueTypeFont;
  engine::Ref<BitmapFont> mFont;

  const std::string& text() const { return mText; }
  void set_text(std::string text);
  const engine::Ref<engine::Font>& trueTypeFont() const { return mTrueTypeFont; }
  void set_trueTypeFont(engine::Ref<engine::Font> font);
  const engine::Ref<BitmapFont>& bitmapFont() const { return mFont; }
  void set_bitmapFont(engine::Ref<BitmapFont> font);
  int32_t fontSize() const { return fontSize_; }
  void set_fontSize(int32_t size);
  Overflow overflowMethod() const { return overflow_; }
  void set_overflowMethod(Overflow o);
  Alignment alignment() const { return alignment_; }
  void set_alignment(Alignment a);
  bool supportEncoding() const { return supportEncoding_; }
  void set_supportEncoding(bool on);
  int32_t maxLineCount() const { return maxLineCount_; }
  void set_maxLineCount(int32_t n);
  int32_t spacingX() const { return spacingX_; }
  void set_spacingX(int32_t s);
  int32_t spacingY() const { return spacingY_; }
  void set_spacingY(int32_t s);
  // 0 none; negative values count as 0.
  int32_t overflowWidth() const { return overflowWidth_; }
  void set_overflowWidth(int32_t w);

  Effect effectStyle() const { return effect_; }
  void set_effectStyle(Effect e);
  engine::Color effectColor() const { return effectColor_; }
  void set_effectColor(engine::Color c);
  engine::Vector2 effectDistance() const { return effectDistance_; }
  void set_effectDistance(engine::Vector2 d);
  bool applyGradient() const { return applyGradient_; }
  void set_applyGradient(bool on);
  engine::Color gradientTop() const { return gradientTop_; }
  void set_gradientTop(engine::Color c);
  engine::Color gradientBottom() const { return gradientBottom_; }
  void set_gradientBottom(engine::Color c);

  // The size the text prints at (after shrinking); (0, 0) for an empty text.
  engine::Vector2 printedSize() const { return printedSize_; }
  // The raw text with line breaks where it wrapped, cut where lines were dropped.
  const std::string& processedText() const { return processedText_; }
  // The font size used after shrinking.
  int32_t finalFontSize() const { return finalSize_; }
  // The urls of the text's links, in order.
  const std::vector<std::string>& links() const { return links_; }

  // The index (in characters of the raw text, markup included) of the drawn
  // character nearest to a world point; with `precise` only a character whose box
  // holds the point counts. -1 when none.
  int32_t GetCharacterIndexAtPosition(engine::Vector3 worldPoint, bool precise) const;
  // The same lookup as an index in code points of processedText(); -1 when none.
  int32_t GetProcessedIndexAtPosition(engine::Vector3 worldPoint, bool precise) const;
  // The url of the link under a world point; empty when none.
  std::string GetUrlAtPosition(engine::Vector3 worldPoint) const;
  // Local centre and raw-text index of each drawn character, in drawing order.
  void GetCharacterPositions(std::vector<engine::Vector2>& centres, std::vector<int32_t>& indices) const;

  engine::Ref<engine::Material> material() const override;
  engine::Ref<engine::Texture> mainTexture() const override;
  // The widget's own rectangle, read in place by the layout and the fill (a virtual
  // call for each was a tenth of a label's fixed cost).
  engine::Vector4 drawingDimensions() const final { return ApplyDrawRegion(pivotRect(), drawRegion()); }
  void OnFill(UIGeometry& g) override;
  // A label of the class itself with no post-fill callback writes its fill over
  // the lists it holds (each resized only where its length changes), which ends
  // them as clearing and filling does; others refill as every widget does.
  void Refill(UIGeometry& g) override;
  void MakePixelPerfect() override;

 protected:
  void Update() override;

 private:
  // The uvs made again from the glyphs they were laid out from, after the geometry
  // took the list (an ASCII layout of the kept size record); else laid out again.
  void RemakeUVs();
  // OnFill's work; `over`: the lists hold the last fill and are written over, from
  // their start, rather than appended to.
  void Fill(UIGeometry& g, bool over);
  // A laid-out glyph: its box in text space (x0, y0, x1, y1; top-left origin, y up),
  // its line and what it stands for.
  struct Placed {
    engine::Vector4 box;
    int32_t index;  // in code points of the raw text
    int32_t line;
    engine::Color32 color;  // with link: one word of the run, stored at once
    int32_t link;
    int32_t processedIndex;  // in code points of processedText_; the raw index while processedIsRaw_
  };
  struct LayoutScratch;
  // The placed glyph under (precise) or nearest to a world point; null when none.
  const Placed* PlacedAt(engine::Vector3 worldPoint, bool precise) const;
  void ProcessText();
  void ProcessTextNow();
  bool LayOut(int32_t size, float maxWidth, float maxHeight, bool wrap);
  // What one pass over the text found.
  struct Pass {
    bool fits = true;
    bool unchecked = false;  // the text holds characters it drew none of (markup, line breaks)
    uint64_t missing[2] = {0, 0};  // the ASCII characters it found no glyph for, by bit
    bool missed() const { return (missing[0] | missing[1]) != 0; }
  };
  // The layout over the text's code points (an ASCII text as it stands); a glyph not
  // in the texture is passed over.
  // kQuads: the lines are left-aligned, so each glyph's quad is made as it is placed.
  template <bool kQuads, class View>
  Pass LayOutCodePoints(View text, int32_t size, float maxWidth, float maxHeight, bool wrap, LayoutScratch& scratch);
  // Where a line ends and the next starts, out of the per-glyph loop.
  struct LineState {
    size_t n, lineStart;
    float pen, baseline;
    int32_t line;
  };
  struct LineSteps {
    float sx, ascent, step;
  };
  // glyphAt(k): the glyph of placed glyph k, looked up again from its character.
  template <class GlyphAt>
  LineState BreakLine(LineState s, LineSteps steps, GlyphAt glyphAt, bool quads);
  // The counter of the font's texture rebuilds that this label reads (kept per font).
  uint64_t FontRebuilds() const {
    if (rebuilds_ && rebuildsFont_ == mTrueTypeFont.Raw()) [[likely]] {
      return *rebuilds_;
    }
    return FindFontRebuilds();
  }
  [[gnu::noinline]] uint64_t FindFontRebuilds() const;  // a new font: its counter found
  // The font's low glyph table and line metrics at the size last laid out, kept with
  // what they depend on: the font (held, so its address stays its own), the size and
  // the font's rebuild count (a repack makes the tables again). A size without a
  // table is not kept.
  struct SizeRecord {
    engine::Ref<engine::Font> font;
    int32_t size = 0;
    uint64_t rebuilds = 0;
    const engine::Font::LowGlyphTable* low = nullptr;
    engine::Font::LineMetrics metrics;
  };
  const SizeRecord& SizeRecordFor(int32_t size);
  [[gnu::noinline]] void KeepSizeRecord(int32_t size, uint64_t rebuilds);
  // What the last layout was made from that may change without it, so a refill
  // after a setter (which laid the text out already) does not lay it out again. The
  // text, font size, spacing, line cap, overflow and encoding are private and change
  // only through setters, which lay out at once; the size (the widget's setters),
  // the font handle (a public field) and the font's packing change around it.
  struct LayoutInputs {
    const engine::Font* font = nullptr;
    uint64_t size = 0;  // width and height, one word
    bool valid = false;
  };
  uint64_t SizeKey() const {
    return static_cast<uint32_t>(width_) | static_cast<uint64_t>(static_cast<uint32_t>(height_)) << 32;
  }
  bool LaidOutForCurrentInputs() const;
  // Text space to local space: the drawing dimensions and alignment.
  engine::Vector2 Origin() const;
  // Origin() as last worked out, again only when the widget's inputs (size, pivot,
  // draw region), width or height moved (the layout of a resizing label writes
  // the size directly).
  engine::Vector2 KeptOrigin() const {
    if (originInputs_ != inputCount() || originWidth_ != width_ || originHeight_ != height_) {
      origin_ = Origin();
      originInputs_ = inputCount();
      originWidth_ = width_;
      originHeight_ = height_;
    }
    return origin_;
  }
  mutable engine::Vector2 origin_;
  mutable uint64_t originInputs_ = ~uint64_t{0};
  mutable int32_t originWidth_ = 0;
  mutable int32_t originHeight_ = 0;
  float LineOffset(float lineWidth) const;
  // Each placed glyph's quad (BL, TL, TR, BR) in local space, moved by `offset`.
  void WriteQuads(engine::Vector3* out, engine::Vector2 origin, engine::Vector2 offset) const;
  // The text's colour of a glyph's markup colour under the drawing colour (the last
  // pair kept: one label mostly draws one).
  engine::Color32 TextColor(engine::Color32 glyph, engine::Color32 drawing);
  // Whether the kept quads were made for this origin and the current width.
  bool QuadsFit(engine::Vector2 origin) const;

  std::string mText;
  int32_t fontSize_ = 16;
  Overflow overflow_ = Overflow::ShrinkContent;
  Alignment alignment_ = Alignment::Left;
  bool supportEncoding_ = true;
  int32_t maxLineCount_ = 0;
  int32_t spacingX_ = 0;
  int32_t spacingY_ = 0;
  int32_t overflowWidth_ = 0;
  Effect effect_ = Effect::None;
  engine::Color effectColor_ = engine::Color::black;
  engine::Vector2 effectDistance_{1, 1};
  bool applyGradient_ = false;
  engine::Color gradientTop_ = engine::Color::white;
  engine::Color gradientBottom_{0.7f, 0.7f, 0.7f, 1};

  engine::Vector2 printedSize_;
  std::string processedText_;
  int32_t finalSize_ = 16;
  std::vector<Placed> placed_;
  std::vector<float> lineWidths_;
  // What a fill copies: the placed glyphs' quads in local space (made at the first
  // fill after a layout, and again when the origin or width moved them), their uvs
  // (made by the layout) and the indices of every quad a fill draws.
  std::vector<engine::Vector3> quadVerts_;
  std::vector<engine::Vector2> quadUVs_;
  std::vector<int32_t> quadIndices_;
  engine::Vector2 quadsOrigin_;
  int32_t quadsWidth_ = 0;
  bool quadsValid_ = false;
  // The uv list is the one a fill took back from the geometry (what it holds is
  // not this layout's), and whether the layout read an ASCII text in place.
  bool uvsLent_ = false;
  bool asciiLayout_ = false;
  // Whether every placed glyph has the markup's base colour (no colour tag was read).
  bool baseColored_ = true;
  // Whether every placed glyph's processed index is its raw one (no line was wrapped
  // in an ASCII text), so the layout writes only one.
  bool processedIsRaw_ = true;
  // The glyph and drawing colours TextColor last saw, and its answer (zero of zeros).
  uint32_t textColorKey_[2] = {0, 0};
  engine::Color32 textColor_{0, 0, 0, 0};
  mutable const engine::Font* rebuildsFont_ = nullptr;
  mutable const uint64_t* rebuilds_ = nullptr;
  std::vector<std::string> links_;
  uint64_t rebuildSeen_ = 0;
  LayoutInputs laidOut_;
  SizeRecord sizeRecord_;
};

ENGINE_DECLARE_ENUM(Label::Overflow);
ENGINE_DECLARE_ENUM(Label::Effect);
ENGINE_DECLARE_ENUM(Label::Alignment);

}  // namespace toolkit
