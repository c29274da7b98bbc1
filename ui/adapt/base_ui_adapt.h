// ui/adapt/base_ui_adapt.h
#pragma once
// BaseUIAdapt: re-anchors a screen's four named child panels (top bar, tab bar,
// display area, options area) whenever the screen turns or changes size, keeping
// them clear of the device's unsafe borders and of a letterbox margin that holds
// the usable area near a base aspect ratio (16:9). It computes a target anchoring
// per panel from its style and applies it at once, or animates towards it over
// 0.2 s of unscaled time. What touches a panel is left to a subclass: UIAdapt
// (canvas rectangles), NUIAdapt (toolkit rectangles).
//
// The letterbox margins and the list of resize handlers are class-wide. Main thread
// only.

#include <array>
#include <cstdint>
#include <memory>

#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "platform/engine/routine.h"
#include "platform/engine/screen.h"
#include "platform/engine/transform.h"

namespace orlith {

class BaseUIAdapt : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BaseUIAdapt, engine::ScriptBehaviour)

 public:
  static constexpr const char* PANEL_TOP = "pnl_top";
  static constexpr const char* PANEL_TAB = "pnl_tab";
  static constexpr const char* PANEL_SHOW = "pnl_show";
  static constexpr const char* PANEL_OPT = "pnl_opt";
  static constexpr int32_t PANEL_COUNT = 4;

  enum class Fit : int32_t { Fixed = 0, Unidirection = 1, Bidirection = 2 };
  enum class SafeArea : int32_t { None = 0, Constrained = 1, Top = 2, Bottom = 4, Left = 8, Right = 16 };

  struct Style {
    ENGINE_PLAIN(Style)

   public:
    Fit fit = Fit::Fixed;
    SafeArea safeArea = SafeArea::None;
    float portraitHeight = 0;   // the panel's height in portrait
    float landscapeHeight = 0;  // the top bar's height, the columns' width, in landscape
  };

  // A panel's target: anchors as fractions of the parent, offsets in layout units.
  struct UITrans {
    engine::Ref<engine::Component> cmp;
    engine::Vector2 anMin, anMax, ofMin, ofMax;

    void ApplyHorizontalFixed(float width);
    void ApplyHorizontalAuto(SafeArea sa, engine::ScreenOrientation o);
    void ApplyVerticalFixed(float height, float top);
    void ApplyVerticalAuto(SafeArea sa, engine::ScreenOrientation o, float top);
  };

  class AdaptTween {
   public:
    virtual ~AdaptTween() = default;
    virtual void Sample(float factor) = 0;
  };

  // The per-panel animations of one re-anchoring (slots 0 top, 1 tab, 2 show, 3 opt).
  struct AdaptTweener {
    static constexpr float TIME = 0.2f;
    std::array<std::unique_ptr<AdaptTween>, 4> tweens;
    float time = 0;
    engine::RoutineHandle routine;
  };

  Style mTopStyle, mTabStyle, mShowStyle, mOptStyle;
  bool animateSmoothly = false;

  static float BaseRatio();
  // A different value is stored and the margins recomputed.
  static void set_BaseRatio(float ratio);
  // The letterbox margins as fractions: x the device's left and right, y its top
  // and bottom.
  static engine::Vector2 BaseEdge();

  void OnScreenRotation(engine::ScreenOrientation o);
  void OnScreenRotation(engine::ScreenOrientation o, bool anim);
  void OnScreenResize();
  // Recomputes the margins and, unless a rotation is pending, lays every enabled
  // instance out again.
  static void _OnScreenResize();

  static float GetSafeEdge(SafeArea cur, SafeArea s, engine::ScreenOrientation o);
  static SafeArea TransEdge(SafeArea s, engine::ScreenOrientation o);
  // The unsafe borders (x left, y bottom, z right, w top) the layout uses: the
  // screen-event service's, or the platform's safe area until that service has seen
  // a size.
  static engine::Vector4 SafeEdge();

  void SetTween(int32_t pos, std::unique_ptr<AdaptTween> tween);
  void StartTween();
  void StopTween();
  const AdaptTweener* tweener() const { return mTweener.get(); }

 protected:
  BaseUIAdapt() = default;
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

  virtual engine::Ref<engine::Component> CheckTransform(engine::Transform* t) const = 0;
  virtual void CheckSize(engine::Component* cmp, float& width, float& height) const = 0;
  virtual void ApplyUITrans(const UITrans& ut) = 0;
  virtual std::unique_ptr<AdaptTween> ApplyTween(const UITrans& ut) = 0;

 private:
  engine::Routine RunTween();

  std::unique_ptr<AdaptTweener> mTweener;
  Callback<void()> resizeHandler_;
  Callback<void(engine::ScreenOrientation)> rotationHandler_;
};

ENGINE_DECLARE_ENUM(BaseUIAdapt::Fit);
ENGINE_DECLARE_ENUM(BaseUIAdapt::SafeArea);

constexpr BaseUIAdapt::SafeArea operator|(BaseUIAdapt::SafeArea a, BaseUIAdapt::SafeArea b) {
  return static_cast<BaseUIAdapt::SafeArea>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr bool Holds(BaseUIAdapt::SafeArea set, BaseUIAdapt::SafeArea flag) {
  return (static_cast<int32_t>(set) & static_cast<int32_t>(flag)) != 0;
}

namespace detail {
// For tests: margins (0, 0), ratio 16:9, no handlers, not yet registered.
void ResetUIAdapt();
}  // namespace detail

}  // namespace orlith
