#include "ui/ui_startup.h"

#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "ui/anim/animation_adapter.h"
#include "ui/buttons/anno_button.h"
#include "ui/buttons/win_button.h"
#include "ui/localize/base_ui_localize.h"

namespace orlith {

void EnsureUiTypes() {
  engine::EnsureRegistered<AnimationAdapter, BaseUILocalize, WinButton, AnnoButton>();
  engine::EnsureReflected<AnimationAdapter::PlayTag, BaseUILocalize::Style, BaseUILocalize::Text, WinButton::Action, AnnoButton::Option>();
}

}  // namespace orlith
