// Reaching the script tables of an object's script components, optionally of one
// script class (the scripts' own class test decides), and finding idle components.

#include "components/core/lua_cmp.h"
#include "components/core/lua_cmp_hooks.h"
#include "components/extend/detail/conventions.h"
#include "components/extend/detail/handlers.h"
#include "components/extend/lua_cmp_extend.h"
#include "host/lua_srf.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"

namespace orlith::cmp_extend {

namespace {

constexpr std::string_view kCmpLua = "GetCmpLua(GameObject/Component, LuaTable class = null)";
constexpr std::string_view kCmpLuas = "GetCmpLuas(GameObject/Component, LuaTable class = null)";
constexpr std::string_view kIdle = "GetIdleLuaCmp(GameObject/Component, Type cmpType = null, bool autoCreate = false)";
constexpr std::string_view kFewer2 = " requires at least 2 params";
constexpr std::string_view kNoClassTest = ", class.is missing";
// Both table lookups name GetCmpLua when the receiver fails.
constexpr std::string_view kTableReceiver = " arg 1 must be Gameobject/Componet";

// The text of the error value on top (a string or number as it is).
std::string ErrorText(lua_State* L) {
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) return std::string(StringAt(L, -1));
  return "(error object is a " + script::ShortTypeName(L, -1) + " value)";
}

// Calls the class test on (the table at `table`, the class at 2), protected. A failure
// empties the list and raises the error value's text.
bool ClassTest(lua_State* L, int table) {
  // Pushes hook, component table and class in that order. `table` has to be an absolute index,
  // because pushing the hook shifts what a negative one would mean.
  PushLuaCmpHook(L, LuaCmpHook::Is);
  lua_pushvalue(L, table);
  lua_pushvalue(L, 2);
  if (lua_pcall(L, 2, 1, 0) != 0) {
    // RaiseError leaves the caller's walk for good, so the shared list is emptied before it.
    LuaCmpExtend::cmpList().Clear();
    script::RaiseError(L, ErrorText(L));
  }
  bool yes = lua_toboolean(L, -1);
  lua_pop(L, 1);
  return yes;
}

// The kind searched: LuaCmp, or the type at 3, which must be a kind of it. Anything
// else (nil included) would reach the engine or a cast unchecked.
const engine::Type& SearchedKind(lua_State* L, std::string_view usage) {
  // Arguments are counted by stack height, so callers run this before they leave anything extra on
  // the stack; with two arguments, a table left on top would sit at 3 and be read as the type.
  if (lua_gettop(L) < 3) return LuaCmp::StaticType();
  const engine::Type* type = script::CheckType(L, 3);
  if (!type || !type->IsA(LuaCmp::StaticType())) [[unlikely]] {
    Raise(L, usage, " arg 3 must be LuaCmp or a type derived from it, got " +
                        (type ? std::string(type->FullName()) : std::string("nil")));
  }
  return *type;
}

// A class test ran a list-based function while we walked the list.
[[noreturn]] void ListChanged(lua_State* L, std::string_view usage) {
  LuaCmpExtend::cmpList().Clear();
  Raise(L, usage, ", the class test used the component list while it was walked");
}

}  // namespace

// Pushes one table or nil. The receiver's own component comes first when it is a LuaCmp with a
// table; otherwise the list filled from the object is walked and the first match wins. The type at
// 3 is read just for that walk, so it goes unchecked when the own table already matches.
int GetCmpLua(lua_State* L) {
  const int top = lua_gettop(L);
  if (top == 0) Raise(L, kCmpLua, kFewer2);
  Receiver r = CheckObjectReceiverFixed(L, kCmpLua, kTableReceiver);
  // A non-table at 2, such as nil, turns the filter off instead of raising.
  const bool filter = top >= 2 && lua_type(L, 2) == LUA_TTABLE;
  if (filter && !HasLuaCmpHook(L, LuaCmpHook::Is)) Raise(L, kCmpLua, kNoClassTest);

  if (auto* own = engine::Cast<LuaCmp>(r.cmp); own && own->PushTable(L)) {
    if (!filter || ClassTest(L, lua_gettop(L))) return 1;
    // Takes the rejected table off again, so that SearchedKind sees the original argument count.
    lua_pop(L, 1);
  }

  const engine::Type& kind = SearchedKind(L, kCmpLua);
  LuaCmpExtend::ComponentList& list = LuaCmpExtend::cmpList();
  list.Fill(*r.go, kind);
  // The class test runs script, which can call back into these functions and refill the one shared
  // list. A version that differs from this one shows that.
  const uint64_t version = list.version();
  for (size_t i = 0; i < list.size(); ++i) {
    auto* c = static_cast<LuaCmp*>(list.items()[i].Get());
    if (!c || !c->PushTable(L)) continue;
    const bool match = !filter || ClassTest(L, lua_gettop(L));
    // Tested before the match is used: after a change, i and size() no longer belong to the walk
    // that Fill started.
    if (list.version() != version) ListChanged(L, kCmpLua);
    if (match) {
      list.Clear();
      return 1;
    }
    lua_pop(L, 1);
  }
  list.Clear();
  lua_pushnil(L);
  return 1;
}

// Builds a Lua array in list order, or pushes nil when nothing matches. The receiver's own
// component gets no separate test here.
int GetCmpLuas(lua_State* L) {
  const int top = lua_gettop(L);
  if (top == 0) Raise(L, kCmpLuas, kFewer2);
  Receiver r = CheckObjectReceiverFixed(L, kCmpLua, kTableReceiver);  // names GetCmpLua too
  const bool filter = top >= 2 && lua_type(L, 2) == LUA_TTABLE;
  if (filter && !HasLuaCmpHook(L, LuaCmpHook::Is)) Raise(L, kCmpLuas, kNoClassTest);

  LuaCmpExtend::ComponentList& list = LuaCmpExtend::cmpList();
  list.Clear();
  list.Fill(*r.go, SearchedKind(L, kCmpLuas));
  if (list.empty()) {
    lua_pushnil(L);
    return 1;
  }
  script::NewTable(L, static_cast<int>(list.size()));
  const int result = lua_gettop(L);
  const uint64_t version = list.version();
  int n = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    auto* c = static_cast<LuaCmp*>(list.items()[i].Get());
    if (!c || !c->PushTable(L)) continue;
    const bool match = !filter || ClassTest(L, lua_gettop(L));
    if (list.version() != version) ListChanged(L, kCmpLuas);
    if (match) {
      // lua_rawseti pops the table it stores, and n grows on a match alone, so the array has no
      // holes: if the second of three fails, the others go to 1 and 2.
      lua_rawseti(L, result, ++n);
    } else {
      lua_pop(L, 1);
    }
  }
  list.Clear();
  if (n == 0) {
    lua_pop(L, 1);
    lua_pushnil(L);
  }
  return 1;
}

// Looks for a component whose NoTable() holds: the receiver, then the object's components, then a
// newly added one when asked for, else nil.
int GetIdleLuaCmp(lua_State* L) {
  const int top = lua_gettop(L);
  if (top == 0) Raise(L, kIdle, kFewer2);
  Receiver r = CheckObjectReceiverFixed(L, kIdle, " arg 1 must be Gameobject/Componet and alive");
  const engine::Type* given = top >= 2 ? script::CheckType(L, 2) : nullptr;

  // Without a type, a receiver of any kind of LuaCmp qualifies here. The walk below is stricter
  // and takes exactly `kind`, so with no type given it passes over a LuaCmpFloat.
  if (auto* own = engine::Cast<LuaCmp>(r.cmp); own && own->NoTable() && (!given || &own->GetType() == given)) {
    lua_pushvalue(L, 1);
    return 1;
  }
  if (given && !given->IsSubclassOf(LuaCmp::StaticType())) {
    Raise(L, kIdle, " arg type must Inherited from LuaCmp or null");
  }
  const engine::Type& kind = given ? *given : LuaCmp::StaticType();
  LuaCmpExtend::ComponentList& list = LuaCmpExtend::cmpList();
  list.Clear();
  list.Fill(*r.go, kind);
  for (const engine::Ref<engine::Component>& ref : list.items()) {
    auto* c = static_cast<LuaCmp*>(ref.Get());
    if (c && &c->GetType() == &kind && c->NoTable()) {
      script::PushObject(L, c);
      list.Clear();
      return 1;
    }
  }
  list.Clear();
  // Needs a real boolean true at 3; a number or string there creates nothing.
  if (top > 2 && lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3)) {
    if (std::string refusal = r.go->AddComponentRefusal(kind); !refusal.empty()) Raise(L, refusal);
    script::PushObject(L, r.go->AddComponent(kind).Get());
    // The second value marks a new component: the other paths return one value, so a script reads
    // nil in its place.
    lua_pushboolean(L, 1);
    return 2;
  }
  lua_pushnil(L);
  return 1;
}

int GetLuaSrf(lua_State* L) {
  if (lua_gettop(L) == 0) Raise(L, "GetCmp(GameObject/Component) requires at least 1 params");
  LuaSrf* srf = nullptr;
  if (engine::Object* o = script::ToObject(L, 1)) {
    if (auto* own = engine::Cast<LuaSrf>(o)) {
      srf = own;
    } else if (Receiver r = ResolveObject(L); r.go) {
      srf = r.go->GetComponent<LuaSrf>().Get();
    }
  }
  // Returns no values at all, not a nil, both for a non-object at 1 and for an object without a
  // LuaSrf.
  if (!srf) return 0;
  return srf->Decode(L);
}

}  // namespace orlith::cmp_extend
