/*
 * Lets a script show a skill name on a scene object's banner. ShowSkill checks the argument count,
 * the target and the banner in turn, and returns no values to Lua on either path.
 */
#include "game/lua_game_effect.h"

#include <optional>
#include <string_view>

#include "game/effects/ef_show_skill.h"
#include "game/script_target.h"
#include "platform/script/checks.h"
#include "platform/script/registrar.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaGameEffect, "LuaGameEffect", "Game")

namespace {

int ShowSkill(lua_State* L) {
  const int n = lua_gettop(L);
  if (n != 2 && n != 3) return 0;
  engine::GameObject* go = ScriptTarget(L, 1);
  if (!go) return 0;
  EFShowSkill* banner = go->GetComponent<EFShowSkill>().Get();
  if (!banner) return 0;
  const std::optional<std::string_view> skill = script::CheckStringOrNil(L, 2);
  // With two arguments the third slot is not read and the flag is false.
  const bool isWestern = n == 3 && script::CheckBoolean(L, 3);
  // A nil skill is passed on as empty text.
  banner->Show(skill.value_or(std::string_view()), isWestern);
  return 0;
}

}  // namespace

void LuaGameEffect::Register(lua_State* L) {
  script::Registrar r(L);
  if (!r.ReopenClass("EF")) r.BeginStaticLib("EF");
  r.Function("ShowSkill", &ShowSkill);
  r.EndStaticLib();
}

}  // namespace orlith
