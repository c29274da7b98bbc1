// widgets/effects/effect_widgets.h
#pragma once
// Start-up of the effect widgets: their types for lookups by name, and their
// asset-link rows (atlases into the sprite widgets and the repeat row, the
// texture into the mesh widget, the resource into the cloth), each
// chain ending in the widget target. Repeating either does nothing new.
// Main thread, at start-up.

namespace orlith {

void EnsureEffectWidgetTypes();
void AddEffectWidgetLinks();

}  // namespace orlith
