// debug/hud.h
#pragma once
// HUD: a few lines of plain text (fixed text, clock, application version, frame
// rate) drawn over a camera's picture without the window framework. It sits on the
// camera's scene object; after the camera has rendered it emits one textured quad
// per character from the font's glyph texture through the immediate quads, in
// normalized screen units. Texts are laid out for a design size fitted into the
// screen with its aspect kept.
//
// Each element keeps its vertex list as a cache, emptied when a property that
// shapes the text changes, on Refresh, on a font change or glyph texture rebuild
// and on a screen resize; an empty list is built again at the next draw. Clocks
// build once a second and frame-rate texts when a new measurement differs, so an
// unchanged overlay costs one emission per vertex and no formatting. An element
// whose text cannot be built (a malformed pattern) is logged once and skipped until
// its content or style changes; the others draw as usual.
//
// The design size is fitted into the space the quads are drawn in: the pixel rect
// of the camera on the same scene object (the screen without one), so a camera
// that covers part of the screen shows its texts with their aspect kept.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/font.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"

namespace orlith {

class HUD final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(HUD, engine::ScriptBehaviour)

 public:
  enum class Style : int32_t { None = 0, Time = 1, Version = 2, FPS = 3 };
  enum class Effect : int32_t { None = 0, Shadow = 1, Outline = 2 };

  // An element is an engine object so scripts hold it by reference; the overlay
  // keeps it alive while listed.
  class Element final : public engine::Object {
    ENGINE_OBJECT(Element, engine::Object)

   public:
    Element() { quads.reserve(128); }

    bool hide = false;
    engine::Color color = engine::Color::white;
    engine::Color effectColor = engine::Color::white;

    const std::string& content() const { return mContent; }
    void set_content(std::string content);
    Style style() const { return mStyle; }
    void set_style(Style style);
    engine::Vector2 pivot() const { return mPivot; }
    void set_pivot(engine::Vector2 pivot);
    engine::Vector2 offset() const { return mOffset; }
    void set_offset(engine::Vector2 offset);
    engine::Vector2 scale() const { return mScale; }
    void set_scale(engine::Vector2 scale);
    Effect effect() const { return mEffect; }
    void set_effect(Effect effect);
    engine::Vector2 effectOffset() const { return mEffectOffset; }
    void set_effectOffset(engine::Vector2 offset);

    // Vertices of the text itself; `quads` then holds the effect's.
    int32_t mQuadCount = 0;
    // (u, v, x, y) per vertex, four to a quad.
    std::vector<engine::Vector4> quads;

   private:
    friend class HUD;
    // The text could not be built; skipped until its content or style changes.
    bool mBroken = false;
    std::string mContent;
    Style mStyle = Style::None;
    engine::Vector2 mPivot{0, 0};
    engine::Vector2 mOffset{0, 0};
    engine::Vector2 mScale{1, 1};
    Effect mEffect = Effect::None;
    engine::Vector2 mEffectOffset{0, 0};
  };
  using ElementPtr = engine::Ref<Element>;

  static constexpr float kMinScreen = 480;

  engine::Vector2 screen() const { return mScreen; }
  engine::Ref<engine::Font> font() const { return mFont; }
  void set_font(engine::Ref<engine::Font> font);
  int32_t fontSize() const { return mFontSize; }
  float fpsUpdateInterval = 0.5f;
  int32_t elementCount() const { return static_cast<int32_t>(mElements.size()); }

  // Below 480 on either axis: the logged error, nothing changed.
  void SetScreen(float x, float y);
  void SyncScreenScale();
  engine::Vector3 screenScale() const { return mScreenScale; }

  ElementPtr AddElement(Style style, std::string content = {}, engine::Vector2 pivot = {0, 0},
                        engine::Vector2 offset = {0, 0});
  ElementPtr GetElement(int32_t idx) const;
  bool RemoveElement(const ElementPtr& e);
  void RemoveElement(int32_t idx);
  void Refresh();
  void GenQuads(Element& e, const std::string& txt);
  void OnFontChange(engine::Ref<engine::Font> font);

  // The font drawn with: the set one, else the asset system's main font, else the
  // built-in "Arial.ttf".
  engine::Ref<engine::Font> ResolveFont() const;
  // The drawing step the frame runs after the camera has rendered (OnPostRender).
  void Draw();
  // Pixel size of the space the quads are drawn in (see the top of this file).
  engine::Vector2 targetSize() const;
  // How many texts were built (tests count rebuilds).
  int64_t buildCount() const { return builds_; }
  float measuredFps() const { return mFps; }

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnPostRender() override;

 private:
  // Builds the element's text when one of its triggers fired; throws when the text
  // cannot be formatted.
  void BuildDue(Element& e, bool secondChanged, bool rateChanged, int64_t nowTicks);
  void Emit(const Element& e) const;
  // The reflection forms of AddElement: scripts give the style as its code.
  ElementPtr AddElementCode(int32_t style) { return AddElement(static_cast<Style>(style)); }
  ElementPtr AddElementCode(int32_t style, const std::string& content) {
    return AddElement(static_cast<Style>(style), content);
  }

  engine::Ref<engine::Font> mFont;
  int32_t mFontSize = 16;
  engine::Vector2 mScreen{1280, 720};
  std::vector<ElementPtr> mElements;
  engine::Vector3 mScreenScale{0, 0, 0};
  engine::Vector2 scaledFor_{0, 0};  // the target size mScreenScale was worked out for
  int32_t mSecond = -1;
  float mFps = 0;
  float mFpsRenderer = 0;
  int32_t mFpsFrames = 0;
  double mFpsRecTm = 0;
  double mFpsSampleTm = 0;

  int fontListener_ = 0;
  bool subscribed_ = false;
  bool building_ = false;
  bool rebuiltWhileBuilding_ = false;
  int64_t builds_ = 0;
  std::string text_;  // reused for formatted texts
};

}  // namespace orlith
