// components/components_startup.h
#pragma once
// Brings the script components into the program: their classes registered for
// lookups by name (scene files attach them) and the script host's binding slots
// "LuaCmp", "LuaContainer" and "LuaBaseExtend.ArrayReg" filled, and the scene
// extension library added to the classes of components and scene objects through the
// binder's hooks. Call once at start-up, before the host starts;
// repeating it does nothing new. Main thread.

namespace orlith {

void InstallComponents();

}  // namespace orlith
