// game/effects/scroll_uv.h
#pragma once
// ScrollUV: scrolls the main texture of its object's engine renderer at a constant
// speed, the offset being the scaled game time times the speed. It works on the
// renderer's own material copy; with no renderer it disables itself before its
// first frame. Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/engine/renderer.h"

namespace orlith {

class ScrollUV final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ScrollUV, engine::ScriptBehaviour)

 public:
  float scrollSpeed_X = 0.5f;  // texture units per second
  float scrollSpeed_Y = 0.5f;

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Renderer> _renderer;
};

}  // namespace orlith
