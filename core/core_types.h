// core/core_types.h
#pragma once
// Registers the core services' engine classes in their module ("Orlith.Core"), so
// lookups by class name (scene files, AddComponent by name, the type lookup) find
// them. Call once at start-up, before anything is looked up by name; repeating it
// does nothing.

namespace orlith {

void EnsureCoreTypes();

}  // namespace orlith
