/*
 * Lays a string out in a font and hands the glyph quads to the graphic's mesh. Setters store a
 * value and mark the graphic dirty; OnPopulateMesh later generates the layout with generator_ and
 * writes the quads, while the preferred sizes are measured with layoutGenerator_. From OnEnable to
 * OnDisable a listener follows rebuilds of font textures, and rebuildSuppressed_ tells it when
 * this text is itself generating.
 */
#include "platform/canvas/text.h"

#include <cmath>

#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"

namespace canvas {

using engine::Ref;

ENGINE_REFLECT_PLAIN(FontData, "Engine.UI.FontData", "Engine.UIModule") {
  using engine::Visibility;
  r.Field("m_Font", &FontData::font, Visibility::Private);
  r.Field("m_FontSize", &FontData::fontSize, Visibility::Private);
  r.Field("m_FontStyle", &FontData::fontStyle, Visibility::Private);
  r.Field("m_Alignment", &FontData::alignment, Visibility::Private);
  r.Field("m_RichText", &FontData::richText, Visibility::Private);
  r.Field("m_HorizontalOverflow", &FontData::horizontalOverflow, Visibility::Private);
  r.Field("m_VerticalOverflow", &FontData::verticalOverflow, Visibility::Private);
  r.Field("m_LineSpacing", &FontData::lineSpacing, Visibility::Private);
}

ENGINE_DEFINE_TYPE(Text, "Engine.UI.Text", "Engine.UIModule")

ENGINE_REFLECT(Text) {
  using engine::Visibility;
  r.Field("m_FontData", &Text::fontData_, Visibility::Private);
  r.Field("m_Text", &Text::text_, Visibility::Private);
  r.Property("text", &Text::text, &Text::set_text);
  r.Property("font", &Text::font, &Text::set_font);
  r.Property("fontSize", &Text::fontSize, &Text::set_fontSize);
  r.Property("fontStyle", &Text::fontStyle, &Text::set_fontStyle);
  r.Property("lineSpacing", &Text::lineSpacing, &Text::set_lineSpacing);
  r.Property("alignment", &Text::alignment, &Text::set_alignment);
  r.Property("supportRichText", &Text::supportRichText, &Text::set_supportRichText);
  r.Property("horizontalOverflow", &Text::horizontalOverflow, &Text::set_horizontalOverflow);
  r.Property("verticalOverflow", &Text::verticalOverflow, &Text::set_verticalOverflow);
  // This property and the next two are computed, so they are registered without a setter.
  r.Property("pixelsPerUnit", &Text::pixelsPerUnit);
  r.Property("preferredWidth", &Text::preferredWidth);
  r.Property("preferredHeight", &Text::preferredHeight);
  r.Method("FontTextureChanged", &Text::FontTextureChanged);
}

// Marks the layout as well as the vertices, since a change to the string or its settings can
// change the preferred size that a parent layout uses.
void Text::Changed() {
  SetVerticesDirty();
  SetLayoutDirty();
}

void Text::set_text(std::string value) {
  if (text_ == value) return;
  text_ = std::move(value);
  Changed();
}

void Text::set_font(Ref<engine::Font> font) {
  if (fontData_.font == font) return;
  fontData_.font = std::move(font);
  // The default material and the main texture both come from the font, so a new font needs more
  // than the vertices and layout that Changed marks.
  SetAllDirty();
}

void Text::set_fontSize(int32_t size) {
  if (fontData_.fontSize == size) return;
  fontData_.fontSize = size;
  Changed();
}

void Text::set_fontStyle(engine::FontStyle style) {
  if (fontData_.fontStyle == style) return;
  fontData_.fontStyle = style;
  Changed();
}

void Text::set_lineSpacing(float spacing) {
  if (fontData_.lineSpacing == spacing) return;
  fontData_.lineSpacing = spacing;
  Changed();
}

void Text::set_alignment(TextAnchor anchor) {
  if (fontData_.alignment == anchor) return;
  fontData_.alignment = anchor;
  Changed();
}

void Text::set_supportRichText(bool rich) {
  if (fontData_.richText == rich) return;
  fontData_.richText = rich;
  Changed();
}

void Text::set_horizontalOverflow(HorizontalWrapMode mode) {
  if (fontData_.horizontalOverflow == mode) return;
  fontData_.horizontalOverflow = mode;
  Changed();
}

void Text::set_verticalOverflow(VerticalWrapMode mode) {
  if (fontData_.verticalOverflow == mode) return;
  fontData_.verticalOverflow = mode;
  Changed();
}

// The result is finite and above 0 whatever the canvas reports, which the divisions in the
// preferred sizes and in AddGlyphQuads depend on. A scale factor of 0, a negative one or NaN gives
// 1.
float Text::pixelsPerUnit() const {
  Canvas* c = canvas();
  if (!c) return 1.0f;
  float s = c->scaleFactor();
  return std::isfinite(s) && s > 0 ? s : 1.0f;
}

TextGenerationSettings Text::GetGenerationSettings(engine::Vector2 extents) const {
  TextGenerationSettings s;
  s.font = fontData_.font;
  s.color = color();
  s.fontSize = fontData_.fontSize;
  s.lineSpacing = fontData_.lineSpacing;
  s.richText = fontData_.richText;
  s.scaleFactor = pixelsPerUnit();
  s.fontStyle = fontData_.fontStyle;
  s.textAnchor = fontData_.alignment;
  s.verticalOverflow = fontData_.verticalOverflow;
  s.horizontalOverflow = fontData_.horizontalOverflow;
  // The extents stay in rectangle units; the scale to pixels travels separately in scaleFactor.
  s.generationExtents = extents;
  if (const RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
  return s;
}

// The generator measures in glyph pixels, so the result is divided back into rectangle units: 240
// pixels at a scale factor of 2 are 120 units. The extents are zero because this width does not
// depend on the rectangle.
float Text::preferredWidth() {
  return layoutGenerator_.GetPreferredWidth(text_, GetGenerationSettings({0, 0})) / pixelsPerUnit();
}

float Text::preferredHeight() {
  // The height depends on where lines wrap, so the current width goes in; a change of width can
  // change the answer.
  float width = GetPixelAdjustedRect().width;
  return layoutGenerator_.GetPreferredHeight(text_, GetGenerationSettings({width, 0})) / pixelsPerUnit();
}

void Text::FontTextureChanged() {
  if (rebuildSuppressed_) return;
  // Both generators drop their results before the vertices are marked, so that the coming mesh
  // build generates again instead of reusing glyph places from the old texture.
  generator_.Invalidate();
  layoutGenerator_.Invalidate();
  SetVerticesDirty();
}

Ref<engine::Material> Text::defaultMaterial() const {
  // The font's material is used only while both the font and the material live; otherwise the
  // graphic's default stands in.
  if (fontData_.font.Live()) {
    Ref<engine::Material> m = fontData_.font->material();
    if (m.Live()) return m;
  }
  return Graphic::defaultMaterial();
}

// Tries the font's texture, then the main texture of the material in use, then the graphic's own,
// and takes the first that is live.
Ref<engine::Texture> Text::mainTexture() const {
  if (fontData_.font.Live()) {
    Ref<engine::Texture2D> t = fontData_.font->texture();
    if (t.Live()) return t;
  }
  Ref<engine::Material> m = material();
  if (m.Live() && m->mainTexture().Live()) return m->mainTexture();
  return Graphic::mainTexture();
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  // Comes before the font check, so a text whose font is gone ends with an empty mesh rather than
  // its old glyphs.
  vh.Clear();
  if (!fontData_.font.Live()) return;
  rebuildSuppressed_ = true;
  // Clears the flag on each way out of the function, an exception included; left set, it would
  // keep this text from following later rebuilds of its font.
  struct Restore {
    bool& flag;
    ~Restore() { flag = false; }
  } restore{rebuildSuppressed_};

  engine::Rect r = GetPixelAdjustedRect();
  // Requesting glyphs can rebuild the font's texture and call the listener from inside this call,
  // which is why the flag is set beforehand.
  generator_.Populate(text_, GetGenerationSettings(r.size()));
  AddGlyphQuads(vh, generator_.verts(), [](UIVertex&) {});
}

void Text::Listen(bool on) {
  // An id of 0 means not registered, so repeated calls neither add a second listener nor remove
  // one twice.
  if (on && rebuildListener_ == 0) {
    rebuildListener_ = engine::Font::textureRebuilt().Add([this](const Ref<engine::Font>& f) {
      // The event is shared by all fonts, so rebuilds of other fonts are filtered out here.
      if (!f.Live() || f.Raw() != fontData_.font.Raw()) return;
      if (rebuildSuppressed_) {
        layoutGenerator_.Invalidate();  // the drawn layout reads the new places; a measured one may not
      } else {
        FontTextureChanged();
      }
    });
  } else if (!on && rebuildListener_ != 0) {
    engine::Font::textureRebuilt().Remove(rebuildListener_);
    rebuildListener_ = 0;
  }
}

void Text::OnEnable() {
  Listen(true);
  Graphic::OnEnable();
}

void Text::OnDisable() {
  Listen(false);
  Graphic::OnDisable();
}

void Text::ReleaseHeld() {
  // The listener captures this object's raw pointer and must be gone before the object is; if
  // OnDisable has already removed it, this does nothing.
  Listen(false);
  fontData_.font = {};
  Graphic::ReleaseHeld();
}

}  // namespace canvas
