// game/ui/drag_map_effect.h
#pragma once
// DragMapEffect sits on the touch surface of a map scrolled by a toolkit scroll
// view: it forwards the press, drag and scroll messages to the view and, while the
// map is dragged, fades the main interface out (alpha 0 over 0.3 s, once per press,
// from the first drag while the view is active and enabled), fading it back in on
// every release. Unset, mainUI is the active object named "MainUI" found before the
// first frame; with none the fades are skipped. Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"
#include "platform/toolkit/scroll/scroll_view.h"

namespace orlith {

class DragMapEffect : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(DragMapEffect, engine::ScriptBehaviour)

 public:
  static constexpr float kFadeSeconds = 0.3f;

  DragMapEffect() = default;

  engine::Ref<toolkit::ScrollView> scrollView;
  engine::Ref<engine::GameObject> mainUI;
  bool isDrag = false;

  void OnPress(bool pressed);
  void OnDrag(engine::Vector2 delta);
  void OnScroll(float delta);

 protected:
  void Start() override;

 private:
  // Messages reach disabled components too.
  bool Forwards() const { return scrollView.Live() && isActiveAndEnabled(); }
  void Fade(float alpha);
};

}  // namespace orlith
