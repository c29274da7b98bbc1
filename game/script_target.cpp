/*
 * Resolves a Lua argument to a live scene object, trying it as a component first and then as a
 * scene object, with null for no target.
 */
#include "game/script_target.h"

#include "platform/engine/component.h"
#include "platform/script/objects.h"

namespace orlith {

engine::GameObject* ScriptTarget(lua_State* L, int index) {
  engine::Object* object = script::ToObject(L, index);  // null for destroyed ones
  if (auto* component = engine::Cast<engine::Component>(object)) {
    engine::GameObject* go = component->gameObject();
    return go && !go->destroyed() ? go : nullptr;
  }
  return engine::Cast<engine::GameObject>(object);
}

}  // namespace orlith
