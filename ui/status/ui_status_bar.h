// ui/status/ui_status_bar.h
#pragma once
// UIStatusBar: the canvas face of the status bar. mRoot is the visible part, mMsg
// the progress message, mPro the percentage. Main thread only.

#include <string>

#include "platform/canvas/text.h"
#include "platform/engine/game_object.h"
#include "ui/status/status_bar.h"

namespace orlith {

class UIStatusBar : public StatusBar {
  ENGINE_SCRIPT(UIStatusBar, StatusBar)

 public:
  engine::Ref<engine::GameObject> mRoot;
  engine::Ref<canvas::Text> mMsg;
  engine::Ref<canvas::Text> mPro;

  void OnShow() override;
  void OnProgress(IProgress& progress) override;
  void OnHide() override;

  // ⌊min(p, 1) × 100⌋ + "%" for p above 0, else "".
  static std::string PercentText(float process);
};

}  // namespace orlith
