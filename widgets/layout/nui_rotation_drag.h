// widgets/layout/nui_rotation_drag.h
#pragma once
// NUIRotationDrag: on an object that receives the pointer (an item, a backdrop),
// passes press, drag and wheel on to a rotation view: the one set, else the nearest
// at or above its object. A press on another view than the one it holds releases
// that one first; disabling releases it. Main thread, inside the event dispatch.

#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "widgets/layout/nui_rotation_view.h"

namespace orlith {

class NUIRotationDrag final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(NUIRotationDrag, engine::ScriptBehaviour)

 public:
  NUIRotationDrag() = default;

  engine::Ref<NUIRotationView> rotationView;

  void OnPress(bool pressed);
  void OnDrag(engine::Vector2 delta);
  void OnScroll(float delta);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  void ReleasePress();
  engine::Ref<NUIRotationView> mPressView;
};

}  // namespace orlith
