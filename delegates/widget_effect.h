// delegates/widget_effect.h
#pragma once
// WidgetEffect: the component that breaks a widget up into moving pieces. Declared
// here, empty, so that callbacks can carry one; its behaviour comes with the effect
// widgets.

#include "platform/engine/behaviour.h"

namespace orlith {

class WidgetEffect : public engine::ScriptBehaviour {
  ENGINE_OBJECT(WidgetEffect, engine::ScriptBehaviour)
};

}  // namespace orlith
