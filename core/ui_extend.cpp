/*
 * Reads and sets rectangle sizes, and measures strings by filling a text's layout generator once,
 * or a second time when the width limit is exceeded.
 */
#include "core/ui_extend.h"

namespace orlith {

engine::Vector2 UIExtend::GetSize(const canvas::RectTransform& rt) { return rt.rect().size(); }

void UIExtend::SetSize(canvas::RectTransform& rt, engine::Vector2 size) {
  const engine::Vector2 current = GetSize(rt);
  const engine::Vector2 delta = rt.sizeDelta();
  // With a width of 180, a size delta of -20 and a wanted width of 150, the new delta is -20 +
  // (150 - 180) = -50.
  rt.set_sizeDelta({delta.x + (size.x - current.x), delta.y + (size.y - current.y)});
}

engine::Vector2 UIExtend::GetTextSize(canvas::Text& txt, std::string_view text, float maxWidth) {
  canvas::TextGenerationSettings settings = txt.GetGenerationSettings({0, 0});
  settings.updateBounds = true;
  settings.horizontalOverflow = canvas::HorizontalWrapMode::Overflow;
  canvas::TextGenerator& generator = txt.cachedTextGeneratorForLayout();
  generator.Populate(text, settings);
  engine::Vector2 size = generator.rectExtents().size();
  if (maxWidth > 0 && size.x > maxWidth) {
    settings.horizontalOverflow = canvas::HorizontalWrapMode::Wrap;
    settings.generationExtents = {maxWidth, 0};
    generator.Populate(text, settings);
    size = generator.rectExtents().size();
  }
  return size;
}

}  // namespace orlith
