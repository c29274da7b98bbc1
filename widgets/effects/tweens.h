// widgets/effects/tweens.h
#pragma once
// Three tweeners on the toolkit's tweener (which owns timing, easing and finish):
//   TweenFade: an alpha 0..1 on whatever the object shows (a toolkit rectangle, an
//     engine sprite renderer, a renderer's own material, a light's intensity); a
//     run that ends at alpha 0 or below switches the object off.
//   TweenMove: between a shown (`inPos`) and a hidden (`outPos`) position; a run
//     that ends at `outPos` switches the object off.
//   TweenRect: the uv rectangle of a texture widget or a windowed sprite.
// Each static Begin uses the tweener's generic start; a duration of 0 or less (or,
// for the first two, an object inactive in the hierarchy) lands on the end at
// once and leaves the tweener disabled. Main thread only.

#include "platform/engine/assets/material.h"
#include "platform/engine/light.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/renderer.h"
#include "platform/engine/transform.h"
#include "platform/script/lua.h"
#include "platform/toolkit/rect_base.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/tweeners/tweener.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class NUISpriteUV;

class TweenFade final : public toolkit::Tweener {
  ENGINE_SCRIPT(TweenFade, toolkit::Tweener)

 public:
  float from = 1;
  float to = 1;
  bool mCached = false;
  engine::Ref<engine::GameObject> mGo;
  engine::Ref<toolkit::RectBase> mRect;
  engine::Ref<engine::Material> mMat;
  engine::Ref<engine::Light> mLight;
  engine::Ref<engine::SpriteRenderer> mSr;
  float mBaseIntensity = 1;

  // A light reads as 1 (its fade is by intensity).
  float value();
  void set_value(float v);

  static TweenFade* Begin(engine::GameObject* go, bool show, float duration, float delay);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }

  // The script class "TweenFade" (base "Toolkit.Tweener").
  static void Register(lua_State* L);

 protected:
  void OnUpdate(float factor, bool isFinished) override;

 private:
  void Cache();
};

class TweenMove final : public toolkit::Tweener {
  ENGINE_SCRIPT(TweenMove, toolkit::Tweener)

 public:
  engine::Vector3 inPos{};
  engine::Vector3 outPos{};
  bool worldSpace = false;
  engine::Ref<engine::Transform> mTrans;
  engine::Ref<toolkit::RectBase> mRect;
  engine::Vector3 from{};
  engine::Vector3 to{};

  engine::Transform* cachedTransform();
  engine::Vector3 value();
  // An anchored rectangle outside world space moves through its anchors.
  void set_value(engine::Vector3 v);

  static TweenMove* Begin(engine::GameObject* go, bool isIn, float duration, float delay);

  void SetStartToCurrentValue() override { inPos = value(); }
  void SetEndToCurrentValue() override { outPos = value(); }

  // The script class "TweenMove" (base "Toolkit.Tweener").
  static void Register(lua_State* L);

 protected:
  void Awake() override;
  void OnUpdate(float factor, bool isFinished) override;
};

// Not reachable from scripts.
class TweenRect final : public toolkit::Tweener {
  ENGINE_SCRIPT(TweenRect, toolkit::Tweener)

 public:
  engine::Rect from{};
  engine::Rect to{};
  engine::Ref<toolkit::Widget> widget;
  engine::Ref<toolkit::TextureWidget> utex;
  engine::Ref<NUISpriteUV> sprite;

  // The zero rectangle without a texture widget or windowed sprite.
  engine::Rect value() const;
  void set_value(engine::Rect r);
  void GetWidget();

  // Looks the widget up first, so a fresh tweener reads its real start and lands
  // on its end.
  static TweenRect* Begin(engine::GameObject* go, float duration, engine::Rect pos);

  void SetStartToCurrentValue() override { from = value(); }
  void SetEndToCurrentValue() override { to = value(); }
  void SetCurrentValueToStart() override { set_value(from); }
  void SetCurrentValueToEnd() override { set_value(to); }

 protected:
  void Start() override;
  void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace orlith
