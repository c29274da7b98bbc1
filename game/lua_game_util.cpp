/*
 * Gives scripts two helpers: one switches an object's colliders, the other turns an old record
 * file into a Lua string. Both check their arguments on the Lua stack first. The file helper reads
 * the bytes, passes them to ReadOldUserRecs, and maps the resulting status to a string, nil or a
 * raised error.
 */
#include "game/lua_game_util.h"

#include <fmt/core.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/old_user_rec.h"
#include "game/script_target.h"
#include "platform/engine/collider.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "util/io/kfile.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaGameUtil, "LuaGameUtil", "Game")

namespace {

constexpr std::string_view kEnbCollider = "CS.EnbCollider(GameObject|Component target, bool enabled)";

template <class C>
void EnableAll(const engine::GameObject& go, bool enabled) {
  std::vector<engine::Ref<C>> colliders;
  go.GetComponents(colliders);
  // The components are gathered first and each reference is tested again just before its switch,
  // so one that has gone in the meantime is passed over.
  for (const engine::Ref<C>& c : colliders) {
    if (c.Live()) c->set_enabled(enabled);
  }
}

// One argument does nothing, as a call that cannot say what to switch.
int EnbCollider(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0) script::RaiseError(L, fmt::format("{}: at least 2 parameters are required", kEnbCollider));
  if (n == 1) return 0;
  engine::GameObject* go = ScriptTarget(L, 1);
  if (!go) {
    const std::string found = lua_isnil(L, 1) ? "null" : script::ShortTypeName(L, 1);
    // This relies on RaiseError not returning: go is null here and is dereferenced below.
    script::RaiseError(L, fmt::format("{}: parameter 1 [{}] must be a GameObject or a Component", kEnbCollider, found));
  }
  // Arguments after the second are ignored.
  const bool enabled = script::CheckBoolean(L, 2);
  EnableAll<engine::Collider>(*go, enabled);
  EnableAll<engine::Collider2D>(*go, enabled);
  return 0;
}

int GetOldUserRec(lua_State* L) {
  if (lua_gettop(L) != 1) {
    lua_pushnil(L);
    return 1;
  }
  std::optional<std::string_view> path = script::CheckPath(L, 1, "GetOldUserRec");
  // The file's reader deletes an empty file: a path the script chose is only read,
  // so an empty one is answered before reading.
  if (!path || zorv::io::KFile::Length(*path) <= 0) {
    lua_pushnil(L);
    return 1;
  }
  std::optional<std::vector<uint8_t>> bytes = zorv::io::KFile::ReadFile(*path);
  if (!bytes) {
    lua_pushnil(L);
    return 1;
  }
  // The call unscrambles and trims bytes in place, so they no longer hold the file's content
  // afterwards.
  OldUserRecs recs = ReadOldUserRecs(*bytes);
  switch (recs.status) {
    case OldUserRecs::Status::Damaged:
      lua_pushnil(L);
      return 1;
    case OldUserRecs::Status::PartialRecord:
      // Here the checksum passed but the length does not fit, which is raised as an error instead
      // of answered with nil: 100 bytes, for example, make one record and 32 bytes over.
      script::RaiseError(L, fmt::format("GetOldUserRec: {} bytes are not whole {}-byte records", recs.length,
                                        kOldUserRecSize));
    case OldUserRecs::Status::Text:
      break;
  }
  script::PushString(L, recs.text);  // with its length: zero bytes stay
  return 1;
}

}  // namespace

void LuaGameUtil::Register(lua_State* L) {
  script::Registrar r(L);
  // Either branch leaves the table open, so the single EndStaticLib below closes both cases.
  if (!r.ReopenClass("CS")) r.BeginStaticLib("CS");
  r.Function("EnbCollider", &EnbCollider);
  r.Function("GetOldUserRec", &GetOldUserRec);
  r.EndStaticLib();
}

}  // namespace orlith
