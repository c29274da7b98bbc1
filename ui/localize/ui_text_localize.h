// ui/localize/ui_text_localize.h
#pragma once
// UITextLocalize: the localised label (base_ui_localize.h) bound to the canvas text
// on its object, taken when the component wakes, before the base localises.
// Main thread only.

#include <optional>
#include <string>

#include "platform/canvas/text.h"
#include "ui/localize/base_ui_localize.h"

namespace orlith {

class UITextLocalize : public BaseUILocalize {
  ENGINE_SCRIPT(UITextLocalize, BaseUILocalize)

 public:
  UITextLocalize() = default;

  engine::Ref<canvas::Text> mText;

  std::optional<std::string> localText() const override;
  void set_localText(std::string text) override;

 protected:
  void Awake() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
