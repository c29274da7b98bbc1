// platform/toolkit/input/widget_container.h
#pragma once
// WidgetContainer: the plain component base of things that hold and lay out
// widgets (grids, tables and their adaptive kinds), so a search for "the container
// of this widget" finds any of them. Main thread only.

#include "platform/engine/behaviour.h"

namespace toolkit {

class WidgetContainer : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(WidgetContainer, engine::ScriptBehaviour)

 protected:
  WidgetContainer() = default;
};

}  // namespace toolkit
