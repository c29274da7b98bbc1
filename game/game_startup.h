// game/game_startup.h
#pragma once
// Brings the game's code into the program before its first scene: the engine,
// core, canvas, asset and game classes registered for lookups by name, the asset
// system installed into the core modules, LuaBinder, LuaGameBind and
// LuaDelegateFactory entered into the registry where the script host finds them by
// type name, and the toolkit's event lists bound for scripts. Call once at start-up;
// repeating it does nothing new.
// Main thread.

namespace orlith {

void InstallGame();

}  // namespace orlith
