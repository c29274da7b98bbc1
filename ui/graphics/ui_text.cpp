/*
 * Builds the glyph quads of a text and writes into each vertex the slot its texture is sampled
 * from. One static MainFontState holds the main font and its listener id; set_mainFont changes
 * both, and OnFontRebuild copies the font's texture to the two shared materials. OnPopulateMesh
 * compares that material texture with the text's own to choose the slot.
 */
#include "ui/graphics/ui_text.h"

#include "platform/engine/reflection.h"
#include "ui/graphics/rich_graphic.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(UIText, "Orlith.UIText", "Orlith.UI")

ENGINE_REFLECT(UIText) {}

namespace {

struct MainFontState {
  Ref<engine::Font> font;
  int listener = 0;
};
MainFontState& Main() {
  static MainFontState state;
  return state;
}

int32_t SidPackFontTex() {
  static const int32_t id = engine::Shader::PropertyToID("_FontTex");
  return id;
}

}  // namespace

Ref<engine::Font> UIText::mainFont() {
  const MainFontState& s = Main();
  return s.font.Live() ? s.font : Ref<engine::Font>();
}

void UIText::set_mainFont(Ref<engine::Font> value) {
  MainFontState& s = Main();
  if (s.font.Raw() == value.Raw()) return;
  if (!value.Live()) {
    if (s.listener != 0) engine::Font::textureRebuilt().Remove(s.listener);
    s.listener = 0;
  } else if (s.listener == 0) {
    // One subscription serves every later main font, because OnFontRebuild compares with the font
    // current at that moment; a nonzero id means it is in place.
    s.listener = engine::Font::textureRebuilt().Add(&UIText::OnFontRebuild);
  }
  // The font must be stored before the call, as OnFontRebuild ignores a font that is not the
  // stored one.
  s.font = value;
  OnFontRebuild(value);
}

void UIText::OnFontRebuild(const Ref<engine::Font>& font) {
  if (font.Raw() != Main().font.Raw()) return;
  Ref<engine::Texture> texture;
  if (font.Live()) {
    Ref<engine::Material> m = font->material();
    if (m.Live()) texture = m->mainTexture();
  }
  RichGraphic::defaultGraphicMaterial()->SetTexture(SidPackFontTex(), texture);
  RichGraphic::addtiveGraphicMaterial()->SetTexture(SidPackFontTex(), texture);
}

void UIText::ResetForTests() {
  MainFontState& s = Main();
  if (s.listener != 0) engine::Font::textureRebuilt().Remove(s.listener);
  // This clears the font and the listener id but leaves the textures already set on the shared
  // materials.
  s = MainFontState();
}

Ref<engine::Material> UIText::defaultMaterial() const { return RichGraphic::defaultGraphicMaterial(); }

void UIText::OnPopulateMesh(canvas::VertexHelper& vh) {
  if (!font().Live()) return;
  // A throw from the layout must not leave the rebuilt reaction off.
  struct Restore {
    UIText& text;
    bool was;
    ~Restore() { text.set_disableFontTextureRebuiltCallback(was); }
  } restore{*this, disableFontTextureRebuiltCallback()};
  // Filling the generator can make the font rebuild its texture, and this text must not react in
  // the middle of its own build.
  set_disableFontTextureRebuiltCallback(true);

  const engine::Rect r = GetPixelAdjustedRect();
  cachedTextGenerator().Populate(text(), GetGenerationSettings(r.size()));
  const std::vector<canvas::UIVertex>& verts = cachedTextGenerator().verts();
  vh.Clear();
  if (verts.empty()) return;
  float slot = 0.0f;
  if (font().Raw() == Main().font.Raw()) {
    const Ref<engine::Material> m = material();
    if (m.Live() && m->GetTexture(SidPackFontTex()).Raw() == mainTexture().Raw()) slot = PACK_TID;
  }
  AddGlyphQuads(vh, verts, [slot](canvas::UIVertex& v) {
    v.uv0.z = slot;
    v.uv0.w = -1.0f;
    v.uv1 = {0, 0, 1, 1};
  });
}

}  // namespace orlith
