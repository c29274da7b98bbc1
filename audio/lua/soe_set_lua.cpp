/*
 * Gives Lua scripts the SoeSet and SoeSetPlayer classes. Every function takes its object from
 * stack slot 1, checks the argument count and types, and calls the C++ method that fits, choosing
 * between index and name by the Lua type of the argument. Templates build the paired functions
 * (Get and get_Item, Play and PlayOnce, Load and LoadImmediate) from one body each, so a change to
 * such a body affects both script names.
 */
#include <string>

#include "audio/lua/audio_lua.h"
#include "audio/soe_set.h"
#include "audio/soe_set_player.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

// (self, integer) or (self, string): the clip, or nil. False for any other shape.
bool PushLookup(lua_State* L, SoeSet* set) {
  // The count includes the object itself, so a lookup takes exactly one key. Nothing has been
  // pushed when this returns false, and the caller raises the error with its own wording.
  if (lua_gettop(L) != 2 || !set) return false;
  // Tested with lua_type, so the string "2" is looked up as a name and not as index 2.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    script::PushObject(L, set->Get(script::CheckInteger(L, 2)));
  } else if (lua_type(L, 2) == LUA_TSTRING) {
    script::PushObject(L, set->Get(script::CheckString(L, 2)));
  } else {
    return false;
  }
  return true;
}

// Member appears only in the error text; both script names do the same lookup.
template <const char* Member>
int Get(lua_State* L) {
  if (!PushLookup(L, script::CheckObject<SoeSet>(L, 1))) script::InvalidArguments(L, "SoeSet", Member);
  return 1;
}
// Named arrays, because a string literal cannot be a template argument.
constexpr char kGet[] = "Get";
constexpr char kGetItem[] = "get_Item";

int Index(lua_State* L) {
  if (!PushLookup(L, script::CheckObject<SoeSet>(L, 1))) {
    return luaL_error(L, "invalid arguments to operator method: SoeSet.this");
  }
  return 1;
}

int New(lua_State* L) {
  if (lua_gettop(L) != 0) script::InvalidCtorArguments(L, "SoeSet");
  // A set made by a script starts with no entries.
  script::PushObject(L, SoeSet::Create(0, {}));
  return 1;
}

int Count(lua_State* L) {
  SoeSet* set = script::CheckObject<SoeSet>(L, 1);
  // A null object counts as 0 instead of raising an error.
  lua_pushinteger(L, set ? set->Count() : 0);
  return 1;
}

// Fetches the player or raises an error in the name of the calling member. The stack size is
// tested first, so a call without an object gets the same message as one with a null object.
// Callers use the result without a test of their own.
SoeSetPlayer* Receiver(lua_State* L, const char* member) {
  SoeSetPlayer* p = lua_gettop(L) >= 1 ? script::CheckObject<SoeSetPlayer>(L, 1) : nullptr;
  if (!p) script::InvalidArguments(L, "SoeSetPlayer", member);
  return p;
}

template <bool Once>
int Play(lua_State* L) {
  const char* member = Once ? "PlayOnce" : "Play";
  SoeSetPlayer* p = Receiver(L, member);
  // Two with the object itself: exactly one index or name.
  if (lua_gettop(L) != 2) script::InvalidArguments(L, "SoeSetPlayer", member);
  if (lua_type(L, 2) == LUA_TNUMBER) {
    const int32_t index = script::CheckInteger(L, 2);
    Once ? p->PlayOnce(index) : p->Play(index);
  } else if (lua_type(L, 2) == LUA_TSTRING) {
    const std::string name(script::CheckString(L, 2));
    Once ? p->PlayOnce(name) : p->Play(name);
  } else {
    script::InvalidArguments(L, "SoeSetPlayer", member);
  }
  return 0;
}

template <bool Immediate>
int Load(lua_State* L) {
  const char* member = Immediate ? "LoadImmediate" : "Load";
  SoeSetPlayer* p = Receiver(L, member);
  // Load accepts names only; unlike Play, a number is refused here even though Lua could convert
  // it.
  if (lua_gettop(L) != 2 || lua_type(L, 2) != LUA_TSTRING) script::InvalidArguments(L, "SoeSetPlayer", member);
  const std::string name(script::CheckString(L, 2));
  Immediate ? p->LoadImmediate(name) : p->Load(name);
  return 0;
}

int Contains(lua_State* L) {
  SoeSetPlayer* p = Receiver(L, "Contains");
  // Counts include the object, so this expects one asset, and Dispose below, with 1, expects
  // nothing more.
  script::CheckArgs(L, 2, "SoeSetPlayer", "Contains");
  lua_pushboolean(L, p->Contains(script::CheckObject<Asset>(L, 2)));
  return 1;
}

int Dispose(lua_State* L) {
  SoeSetPlayer* p = Receiver(L, "Dispose");
  script::CheckArgs(L, 1, "SoeSetPlayer", "Dispose");
  p->Dispose();
  return 0;
}

}  // namespace

void SoeSetLua::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginClass<SoeSet>("SoeSet");
  r.Metamethod("__eq", script::ObjectEquals);
  r.Metamethod("__tostring", script::ObjectToString);
  r.Function("New", New);
  // Bound under two names, so that set:Get(k) and set:get_Item(k) both work and each error names
  // the function the script called.
  r.Function("Get", Get<kGet>);
  r.Function("get_Item", Get<kGetItem>);
  r.Indexer(Index);
  r.Property("Count", Count);
  r.EndClass();
  r.EndModule();
}

void SoeSetPlayerLua::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginClass<SoeSetPlayer>("SoeSetPlayer");
  r.Metamethod("__eq", script::ObjectEquals);
  r.Metamethod("__tostring", script::ObjectToString);
  r.Function("Play", Play<false>);
  r.Function("PlayOnce", Play<true>);
  r.Function("Load", Load<false>);
  r.Function("LoadImmediate", Load<true>);
  r.Function("Contains", Contains);
  r.Function("Dispose", Dispose);
  // The nullptr in place of a setter makes these properties read-only for scripts; they change
  // only through the player's own methods.
  r.Property<&SoeSetPlayer::soeSetName, nullptr>("soeSetName");
  r.Property<&SoeSetPlayer::asset, nullptr>("asset");
  r.Property<&SoeSetPlayer::audio, nullptr>("audio");
  r.Property<&SoeSetPlayer::soeSet, nullptr>("soeSet");
  r.EndClass();
  r.EndModule();
}

}  // namespace orlith
