/*
 * Gives the base class a string to localise by routing localText to the canvas text on the same
 * object; the reference is held from Awake until ReleaseHeld, which drops it before the base
 * releases.
 */
#include "ui/localize/ui_text_localize.h"

#include "platform/engine/game_object.h"
#include "ui/localize/text_binding.h"

namespace orlith {

ENGINE_DEFINE_TYPE(UITextLocalize, "Orlith.UITextLocalize", "Orlith.UI")
ENGINE_REFLECT(UITextLocalize) {}

void UITextLocalize::Awake() {
  mText = GetComponent<canvas::Text>();
  BaseUILocalize::Awake();
}

std::optional<std::string> UITextLocalize::localText() const { return BoundText(mText); }
void UITextLocalize::set_localText(std::string text) { SetBoundText(mText, std::move(text)); }

void UITextLocalize::ReleaseHeld() {
  mText = {};
  BaseUILocalize::ReleaseHeld();
}

}  // namespace orlith
