// ui/ui_startup.h
#pragma once
// Registers the window framework's classes for lookups by name (scene files attach
// them). Repeating it does nothing new. Main thread, at start-up.

namespace orlith {

void EnsureUiTypes();

}  // namespace orlith
