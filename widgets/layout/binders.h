// widgets/layout/binders.h
#pragma once
// Binders: small components that make one property of their object follow another
// object's, late in each frame (LateUpdate, so before the widget fill pass):
//   BindLabelMaxWidth  a label's overflow width = offset + the bound rectangle's width
//   BindPanel          a panel's depth (and enabled flag) = the bound panel's + offset
//   BindRectCorner     the world x or y of one edge of a rectangle, then a local offset
//   BindRenderAlpha    a renderer's own material colour alpha = a widget's final alpha
//   BindRenderQueue    a renderer's sorting order and queue = a widget's draw call's
//   BindWidgetColor    a widget's vertex colours times another widget's colour
//                      (through both widgets' post-fill callbacks, not per frame)
//   BindWidgetDepth    a widget's depth = the bound widget's + offset
//   BindMinDis         keeps the object at least minDis from a transform
//   BindLocalPosition  local position = the target's + dev
//   BindPosition       world position = the target's + dev
// A binder never binds its object to itself, and follows only a live source; a
// source destroyed meanwhile is simply not followed. Main thread only.

#include <cstdint>
#include <limits>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "platform/engine/renderer.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/rect_base.h"
#include "platform/toolkit/widget.h"
#include "widgets/layout/listen_slot.h"

namespace orlith {

// Binders that set up once when they start, follow once then, and every frame.
class FollowBinder : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(FollowBinder, engine::ScriptBehaviour)

 public:
  virtual void Follow() = 0;

 protected:
  FollowBinder() = default;
  // Finds the follower and drops a source that is the follower itself.
  virtual void Prepare() {}
  void Start() override {
    Prepare();
    Follow();
  }
  void LateUpdate() override { Follow(); }
};

class BindLabelMaxWidth final : public FollowBinder {
  ENGINE_SCRIPT(BindLabelMaxWidth, FollowBinder)

 public:
  BindLabelMaxWidth() = default;

  engine::Ref<toolkit::RectBase> bind;
  int32_t offset = 0;
  engine::Ref<toolkit::Label> label;

  void Follow() override;

 protected:
  void Prepare() override;
  void ReleaseHeld() override;
};

class BindPanel final : public FollowBinder {
  ENGINE_SCRIPT(BindPanel, FollowBinder)

 public:
  BindPanel() = default;

  engine::Ref<toolkit::Panel> bind;
  int32_t depthOffset = 0;
  bool bindEnable = true;
  engine::Ref<toolkit::Panel> panel;

  void Set(toolkit::Panel* bound, int32_t offset);
  void Follow() override;

 protected:
  void Prepare() override;
  // Follows once more, so a panel switched off with its binder still matches.
  void OnDisable() override;
  void ReleaseHeld() override;
};

class BindRectCorner final : public FollowBinder {
  ENGINE_SCRIPT(BindRectCorner, FollowBinder)

 public:
  BindRectCorner() = default;

  engine::Ref<toolkit::RectBase> rect;
  // 0 left, 1 top, 2 right, 3 bottom edge.
  int32_t dre = 0;
  float offset = 0;
  engine::Ref<engine::Transform> mTrans;
  float lastVal = -std::numeric_limits<float>::max();

  // The next follow applies even if the edge has not moved.
  void MarkAsChanged() { lastVal = -std::numeric_limits<float>::max(); }
  void Follow() override;

 protected:
  void Prepare() override;
  void ReleaseHeld() override;
};

class BindRenderAlpha final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BindRenderAlpha, engine::ScriptBehaviour)

 public:
  BindRenderAlpha() = default;

  engine::Ref<toolkit::Widget> binder;
  float defalltAlpha = 1;
  std::string propName = "_Color";
  engine::Ref<engine::Renderer> mRenderer;

  void SetBind(toolkit::Widget* widget, float defaultAlpha);
  void Follow();

 protected:
  void Awake() override;
  void LateUpdate() override { Follow(); }
  void ReleaseHeld() override;
};

class BindRenderQueue final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BindRenderQueue, engine::ScriptBehaviour)

 public:
  BindRenderQueue() = default;

  engine::Ref<toolkit::Widget> binder;
  int32_t offset = 0;
  // Follow every frame rather than once per binding or enable.
  bool allways = false;
  bool notSet = true;
  engine::Ref<engine::Renderer> render;

  void SetBind(toolkit::Widget* widget, int32_t queueOffset);
  void Follow();

 protected:
  void OnEnable() override { notSet = true; }
  void LateUpdate() override { Follow(); }
  void ReleaseHeld() override;
};

class BindWidgetColor final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BindWidgetColor, engine::ScriptBehaviour)

 public:
  BindWidgetColor() = default;

  engine::Ref<toolkit::Widget> mWidget;

  const engine::Ref<toolkit::Widget>& Bind() const { return bind_; }
  void set_Bind(engine::Ref<toolkit::Widget> value);

  // The own widget filled: its new vertices times the bound colour.
  void OnWidgetFill(toolkit::Widget* widget, toolkit::UIGeometry* geometry, int32_t firstVertex, int32_t firstIndex);
  // The bound widget refilled: the own widget refills to take its colour.
  void OnBindFill(toolkit::Widget* widget, toolkit::UIGeometry* geometry, int32_t firstVertex, int32_t firstIndex);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  void ListenOwn();
  void ListenBind();

  engine::Ref<toolkit::Widget> bind_;
  // One subscription each side.
  PostFillSlot ownFill_, bindFill_;
};

class BindWidgetDepth final : public FollowBinder {
  ENGINE_SCRIPT(BindWidgetDepth, FollowBinder)

 public:
  BindWidgetDepth() = default;

  engine::Ref<toolkit::Widget> bind;
  int32_t depthOffset = 0;
  engine::Ref<toolkit::Widget> widget;

  void Bind(toolkit::Widget* bound, int32_t offset);
  void Follow() override;

 protected:
  void Prepare() override;
  void ReleaseHeld() override;
};

// Binders that move their own transform after a target: enabled exactly when the
// target is live at creation; follow at each enable and every frame.
class TransformBinder : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(TransformBinder, engine::ScriptBehaviour)

 public:
  engine::Ref<engine::Transform> target;
  engine::Ref<engine::Transform> mTrans;

  virtual void Follow() = 0;

 protected:
  TransformBinder() = default;
  void Awake() override;
  void OnEnable() override { Follow(); }
  void LateUpdate() override { Follow(); }
  void ReleaseHeld() override;
  bool Ready() const { return target.Live() && mTrans.Live(); }
};

class BindMinDis final : public TransformBinder {
  ENGINE_SCRIPT(BindMinDis, TransformBinder)

 public:
  BindMinDis() = default;

  float minDis = 0;

  void Bind(engine::Transform* to, float distance);
  // Pushes the object out to minDis from the target, and removes a tween of the
  // tween package from it so it cannot pull the object back.
  void Follow() override;
};

class BindLocalPosition final : public TransformBinder {
  ENGINE_SCRIPT(BindLocalPosition, TransformBinder)

 public:
  BindLocalPosition() = default;

  engine::Vector3 dev{};

  void Follow() override;
};

class BindPosition final : public TransformBinder {
  ENGINE_SCRIPT(BindPosition, TransformBinder)

 public:
  BindPosition() = default;

  engine::Vector3 dev{};

  void Follow() override;
};

}  // namespace orlith
