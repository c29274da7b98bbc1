// ui/graphics/ui_text.h
#pragma once
// UIText: the canvas text drawn with the shared rich material, so texts and images
// share one material. One font is the main font: its glyph texture sits on both
// shared rich materials under "_FontTex", and glyphs of a main-font text whose
// material holds that texture there sample slot 9; others sample slot 0. Every
// glyph vertex carries uv0.w = -1 (no rounding) and the region (0, 0, 1, 1).
// The main font is held weakly. Main thread only.

#include <cstdint>

#include "platform/canvas/text.h"
#include "platform/engine/font.h"

namespace orlith {

class UIText : public canvas::Text {
  ENGINE_OBJECT(UIText, canvas::Text)

 public:
  static constexpr int32_t PACK_TID = 9;

  UIText() = default;

  static engine::Ref<engine::Font> mainFont();
  // None stops listening to font rebuilds; either way the materials follow.
  static void set_mainFont(engine::Ref<engine::Font> value);
  // For the main font: "_FontTex" of both shared materials becomes its material's
  // main texture (none without one). Other fonts change nothing.
  static void OnFontRebuild(const engine::Ref<engine::Font>& font);
  static void ResetForTests();

  engine::Ref<engine::Material> defaultMaterial() const override;

 protected:
  void OnPopulateMesh(canvas::VertexHelper& vh) override;
};

}  // namespace orlith
