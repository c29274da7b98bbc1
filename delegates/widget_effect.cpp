/*
 * Defines the engine type for WidgetEffect, which adds no behaviour yet.
 */
#include "delegates/widget_effect.h"

namespace orlith {

ENGINE_DEFINE_TYPE(WidgetEffect, "WidgetEffect", "Game")

}  // namespace orlith
