/*
 * Draws on the canvas what the StatusBar step passes in, skipping any part whose handle gives
 * null.
 */
#include "ui/status/ui_status_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(UIStatusBar, "Orlith.UIStatusBar", "Orlith.UI")
ENGINE_REFLECT(UIStatusBar) {
  r.Field("mRoot", &UIStatusBar::mRoot, engine::Visibility::Protected);
  r.Field("mMsg", &UIStatusBar::mMsg, engine::Visibility::Protected);
  r.Field("mPro", &UIStatusBar::mPro, engine::Visibility::Protected);
}

std::string UIStatusBar::PercentText(float process) {
  // The negated test also turns NaN into empty text. Rounding goes down, so 0.999 reads "99%", and
  // 1.7 is capped to "100%".
  if (!(process > 0)) return "";
  return std::to_string(static_cast<int>(std::floor(std::min(process, 1.0f) * 100))) + "%";
}

void UIStatusBar::OnShow() {
  if (engine::GameObject* root = mRoot.Get()) root->SetActive(true);
}

void UIStatusBar::OnProgress(IProgress& progress) {
  if (canvas::Text* msg = mMsg.Get()) msg->set_text(progress.processMsg());
  if (canvas::Text* pro = mPro.Get()) pro->set_text(PercentText(progress.process()));
}

void UIStatusBar::OnHide() {
  if (engine::GameObject* root = mRoot.Get()) root->SetActive(false);
  // Both texts are emptied so that the next show does not start with old ones.
  if (canvas::Text* msg = mMsg.Get()) msg->set_text("");
  if (canvas::Text* pro = mPro.Get()) pro->set_text("");
}

}  // namespace orlith
