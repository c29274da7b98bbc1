/*
 * Registers both component types with the engine and turns each application callback into a
 * CallFunction under the callback's own name, with its boolean when it has one.
 */
#include "components/core/lua_cmp_app.h"

#include "platform/engine/reflection.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaCmpApp, "Orlith.LuaCmpApp", "Orlith.Components")
ENGINE_DEFINE_TYPE(LuaCmpItem, "Orlith.LuaCmpItem", "Orlith.Components")

void LuaCmpApp::OnApplicationFocus(bool focus) { CallFunction("OnApplicationFocus", focus); }
void LuaCmpApp::OnApplicationPause(bool pause) { CallFunction("OnApplicationPause", pause); }
void LuaCmpApp::OnApplicationQuit() { CallFunction("OnApplicationQuit"); }

}  // namespace orlith
