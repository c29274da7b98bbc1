// widgets/effects/word_effect.h
#pragma once
// WordEffect: a text shown as one toolkit label, or as one label a character laid
// out by the component itself (in lines, or in columns), whose characters are then
// animated one after another with a small tween: a hop, a nudge sideways, a swell
// or a fade-in; the pass repeats after a pause. A character is one UTF-8 code
// point. Any change of text, font, size, layout or effect rebuilds the labels.
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/font.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/widget.h"

namespace orlith {

// The layout of a word effect's characters, apart from fonts: `advance32` gives a
// character's advance at size 32 (its glyph lookup), scaled here to the cell size.
struct WordLayout {
  using Advance = std::function<int32_t(char32_t)>;
  int32_t fontSize = 24;
  float width = 0;  // line length (column height) limit; 0 or less: none
  float lineSpace = 0;
  toolkit::Pivot pivot = toolkit::Pivot::Center;

  // One position per character; (0, 0) for an empty text. `size` gets the block's.
  std::vector<engine::Vector2> Horizontal(const std::u32string& text, const Advance& advance32,
                                          engine::Vector2& size) const;
  std::vector<engine::Vector2> Vertical(const std::u32string& text, engine::Vector2& size) const;
  engine::Vector2 InitPos(float lineWidth, float height, int32_t lineIdx) const;
  engine::Vector2 InitVerticalPos(float width, float height, int32_t lineIdx) const;
};

class WordEffect final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(WordEffect, engine::ScriptBehaviour)

 public:
  enum class EffectStyle : int32_t {
    None = 0, Upper = 1, Right = 2, Left = 3, UpperRight = 4, UpperLeft = 5, Amplification = 6, Fade = 7
  };
  static constexpr int32_t BASE_SIZE = 32;

  engine::Ref<engine::Font> font;
  int32_t fontSize = 24;
  std::string text;
  float width = 0;
  engine::Color color = engine::Color::white;
  EffectStyle effect = EffectStyle::None;
  float sleep = 1;
  float rate = 0.1f;
  float sTime = 0.3f;
  toolkit::Pivot pivot = toolkit::Pivot::Center;
  int32_t depth = 0;
  bool vertical = false;
  float lineSpace = 0;
  std::vector<engine::Ref<toolkit::Label>> texts;
  engine::Ref<engine::Transform> trans;
  engine::Vector2 size{};
  bool isPlay = false;
  int32_t playIndex = 0;
  float deltaTime = 0;

  const engine::Ref<engine::Font>& Font() const { return font; }
  void set_Font(engine::Ref<engine::Font> f);
  int32_t FontSize() const { return fontSize; }
  void set_FontSize(int32_t v);
  float MaxWidth() const { return width; }
  void set_MaxWidth(float v);
  float LineSpace() const { return lineSpace; }
  void set_LineSpace(float v);
  bool Vertical() const { return vertical; }
  void set_Vertical(bool v);
  EffectStyle Effect() const { return effect; }
  void set_Effect(EffectStyle v);
  toolkit::Pivot Pivot() const { return pivot; }
  void set_Pivot(toolkit::Pivot v);
  const std::string& Text() const { return text; }
  // Plays too, while the engine is in play mode.
  void set_Text(std::string v);
  engine::Color Color() const { return color; }
  void set_Color(engine::Color c);
  int32_t Depth() const { return depth; }
  void set_Depth(int32_t d);
  engine::Vector2 Size() const { return size; }
  const std::vector<engine::Ref<toolkit::Label>>& Labels() const { return texts; }
  engine::Transform* CachedTransform();

  void Change();
  void Play();
  void Clear();
  // Destroys the labels only; other children stay.
  void Dispose();
  std::vector<engine::Vector2> GetLayout();
  std::vector<engine::Vector2> GetLayoutVertical();
  void AddTween(toolkit::Label* label);

  // The advance of `c` at size 32 in `font`; a missing glyph requests the text (NUL
  // removed) at 32 and looks again; 0 without one.
  static int32_t Advance32(engine::Font* font, const std::string& text, char32_t c);

 protected:
  void Update() override;

 private:
  WordLayout Layout() const;
  // Sets a field and rebuilds when it changed.
  template <class T>
  void Rebuild(T& field, T v) {
    if (field == v) return;
    field = std::move(v);
    Change();
  }
};

ENGINE_DECLARE_ENUM(WordEffect::EffectStyle);

}  // namespace orlith
