/*
 * Hands HUD and DebugCmp to the engine's type registration in one call.
 */
#include "debug/debug_types.h"

#include "debug/debug_cmp.h"
#include "debug/hud.h"
#include "platform/engine/type.h"

namespace orlith {

void EnsureDebugTypes() { engine::EnsureRegistered<HUD, DebugCmp>(); }

}  // namespace orlith
