// widgets/widgets_startup.h
#pragma once
// Registers the layout widgets' classes for lookups by name (scene files and
// templates attach them). Repeating it does nothing new. Main thread, at start-up.

namespace orlith {

void EnsureWidgetTypes();

// The effect widgets: their types, the toolkit's rich services, their script
// classes ("EffectWidgets") and their asset-link rows, ending in the widget
// target. Repeating it does nothing new. Main thread, at start-up.
void InstallWidgets();

}  // namespace orlith
