// ui/win/win_root.h
#pragma once
// WinRoot: the one root of the windows. Its children are the windows in draw order
// (the last child drawn on top) and the backdrop (maskLayer) that the visibility
// pass keeps under the topmost general or full-screen window. When it starts it
// registers itself with Win; a second live root is refused and removed. It gives
// its canvas a camera when the canvas needs one. Main thread only.

#include "platform/canvas/canvas.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/transform.h"

namespace orlith {

class WinRoot final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(WinRoot, engine::ScriptBehaviour)

 public:
  engine::Ref<engine::Transform> maskLayer;
  engine::Ref<canvas::Canvas> mCanvas;

 protected:
  void Start() override;
  void OnDestroy() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
