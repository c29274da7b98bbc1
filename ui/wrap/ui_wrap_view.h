// ui/wrap/ui_wrap_view.h
#pragma once
// UIWrapView: the canvas face of WrapCore, on the object of a UIScrollRect. The
// content's pivot and anchors go to the layout's start corner and its size delta
// takes the content length; items move and fade through UIWrapItemTween. Abstract:
// the grids and lists give the geometry. UIWrapTable is an empty component of the
// same family. Main thread only.

#include "platform/engine/behaviour.h"
#include "ui/wrap/wrap_core.h"

namespace orlith {

class UIWrapView : public engine::ScriptBehaviour, public WrapCore {
  ENGINE_SCRIPT(UIWrapView, engine::ScriptBehaviour)

 protected:
  UIWrapView() = default;
  void Awake() override { TakeHolderObject(); }
  void LateUpdate() override { LateStep(); }
  void OnDestroy() override { Unsubscribe(); }
  void ReleaseHeld() override;

  engine::Behaviour& self() override { return *this; }
  engine::Component* FindScrollRect() override;
  void ArrangeContent(bool reverseX, bool reverseY) override;
  engine::Vector2 SizeContent(float length) override;
  void ItemActive(engine::GameObject* item, bool visible, bool smoothly) override;
  void ItemPosition(engine::GameObject* item, engine::Vector2 position, bool smoothly) override;
};

class UIWrapTable : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(UIWrapTable, engine::ScriptBehaviour)

 public:
  UIWrapTable() = default;
};

}  // namespace orlith
