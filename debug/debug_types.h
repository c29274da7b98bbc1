// debug/debug_types.h
#pragma once
// Registers the debug tools' component classes, so scenes and scripts find them
// by name. Once at start-up, main thread.

namespace orlith {

void EnsureDebugTypes();

}  // namespace orlith
