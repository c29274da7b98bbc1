// widgets/widgets_startup.h
#pragma once
// Registers the layout widgets' classes for lookups by name (scene files and
// templates attach them). Repeating it does nothing new. Main thread, at start-up.

namespace orlith {

void EnsureWidgetTypes();

}  // namespace orlith
