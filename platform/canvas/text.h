// platform/canvas/text.h
#pragma once
// Text: a string drawn in a font over the rectangle. The font and its layout
// settings live in the font data ("m_FontData", the font in "m_Font"); the string in
// "m_Text". The layout is the text generator's (text_generator.h) for the
// rectangle's size and pivot, scaled by the canvas's scale factor; the glyph quads
// are drawn with the font's material (an Alpha8 glyph texture) unless the text has
// its own material. Without a font nothing is drawn.
//
// When the font's glyph texture is rebuilt, every text in that font lays out again
// (the next frame), except while that text is itself generating: its own glyph
// requests are what rebuilt the texture, and its layout already reads the new
// places. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas/graphic.h"
#include "platform/canvas/text_generator.h"
#include "platform/engine/font.h"
#include "platform/engine/reflection.h"

namespace canvas {

class FontData {
  ENGINE_PLAIN(FontData)

 public:
  engine::Ref<engine::Font> font;
  int32_t fontSize = 14;
  engine::FontStyle fontStyle = engine::FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1.0f;
};

class Text : public Graphic {
  ENGINE_OBJECT(Text, Graphic)

 public:
  Text() = default;

  const std::string& text() const { return text_; }
  void set_text(std::string value);

  engine::Ref<engine::Font> font() const { return fontData_.font; }
  void set_font(engine::Ref<engine::Font> font);
  int32_t fontSize() const { return fontData_.fontSize; }
  void set_fontSize(int32_t size);
  engine::FontStyle fontStyle() const { return fontData_.fontStyle; }
  void set_fontStyle(engine::FontStyle style);
  float lineSpacing() const { return fontData_.lineSpacing; }
  void set_lineSpacing(float spacing);
  TextAnchor alignment() const { return fontData_.alignment; }
  void set_alignment(TextAnchor anchor);
  bool supportRichText() const { return fontData_.richText; }
  void set_supportRichText(bool rich);
  HorizontalWrapMode horizontalOverflow() const { return fontData_.horizontalOverflow; }
  void set_horizontalOverflow(HorizontalWrapMode mode);
  VerticalWrapMode verticalOverflow() const { return fontData_.verticalOverflow; }
  void set_verticalOverflow(VerticalWrapMode mode);

  // The canvas's scale factor (1 outside a canvas): glyph pixels per rectangle unit.
  float pixelsPerUnit() const;
  // The settings this text lays out with, for a rectangle of `extents` units.
  TextGenerationSettings GetGenerationSettings(engine::Vector2 extents) const;
  // The generator that drew the text, and one for measuring, so measuring never
  // throws the drawn layout away.
  TextGenerator& cachedTextGenerator() { return generator_; }
  TextGenerator& cachedTextGeneratorForLayout() { return layoutGenerator_; }
  // The text's size in rectangle units: unwrapped width; height at the
  // rectangle's width.
  float preferredWidth();
  float preferredHeight();

  // While set, a rebuild of the font's texture does not lay this text out again.
  bool disableFontTextureRebuiltCallback() const { return rebuildSuppressed_; }
  void set_disableFontTextureRebuiltCallback(bool suppress) { rebuildSuppressed_ = suppress; }
  // What a rebuild of the text's font texture does: lay out again.
  void FontTextureChanged();

  // The font's material unless the text has its own.
  engine::Ref<engine::Material> defaultMaterial() const override;
  // The font's glyph texture.
  engine::Ref<engine::Texture> mainTexture() const override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  // The generated glyph vertices into `vh` as whole quads (a partial last glyph is
  // dropped): scaled to rectangle units, the first corner moved onto whole units
  // and every glyph by the same amount, then `edit` applied to each vertex.
  template <class Edit>
  void AddGlyphQuads(VertexHelper& vh, const std::vector<UIVertex>& verts, Edit&& edit) const {
    if (verts.empty()) return;
    const float unitsPerPixel = 1.0f / pixelsPerUnit();
    const engine::Vector2 first(verts[0].position.x * unitsPerPixel, verts[0].position.y * unitsPerPixel);
    const engine::Vector2 adjusted = PixelAdjustPoint(first);
    const engine::Vector2 offset(adjusted.x - first.x, adjusted.y - first.y);
    const bool shift = offset.x * offset.x + offset.y * offset.y >= 9.9999994e-11f;
    UIVertex quad[4];
    const size_t whole = verts.size() - verts.size() % 4;
    for (size_t i = 0; i < whole; ++i) {
      UIVertex& v = quad[i % 4];
      v = verts[i];
      v.position.x *= unitsPerPixel;
      v.position.y *= unitsPerPixel;
      if (shift) {
        v.position.x += offset.x;
        v.position.y += offset.y;
      }
      edit(v);
      if (i % 4 == 3) vh.AddUIVertexQuad(quad);
    }
  }
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  void Changed();
  void Listen(bool on);

  std::string text_;
  FontData fontData_;
  TextGenerator generator_;
  TextGenerator layoutGenerator_;
  bool rebuildSuppressed_ = false;
  int rebuildListener_ = 0;
};

}  // namespace canvas
