// platform/toolkit/input/widget_container.cpp
#include "platform/toolkit/input/widget_container.h"

namespace toolkit {

// Registers the abstract container type with the engine; it adds no behaviour.
ENGINE_DEFINE_ABSTRACT_TYPE(WidgetContainer, "Toolkit.WidgetContainer", "Toolkit")

}  // namespace toolkit
