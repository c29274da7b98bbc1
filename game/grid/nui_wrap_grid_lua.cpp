// The script class "NUIWrapGridOld": the reflected members, Insert and Remove in
// all their forms (one method each, refusing other arguments), the holder property
// and the read-only variable "items".

#include <cstdint>

#include "game/grid/nui_wrap_grid_old.h"
#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/transform.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "widgets/layout/wrap_holder_lua.h"

namespace orlith {

// C++ requires a specialisation to be declared before a use that would instantiate the template,
// so it stands ahead of Register and its holder accessors.
template <>
inline constexpr const char* detail::kHolderName<NUIWrapGridHolder> = "NUIWrapGridHolder";

namespace {

// Null when called without arguments, so the callers fall through to their own InvalidArguments
// message.
NUIWrapGridOld* Self(lua_State* L) { return lua_gettop(L) >= 1 ? script::CheckObject<NUIWrapGridOld>(L, 1) : nullptr; }

// Tests the type itself: lua_isnumber would also accept a string such as "3".
bool IsNumber(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }

// Insert(index), Insert(index, count) or Insert(transform).
int ScriptInsert(lua_State* L) {
  // The exact argument count picks the form, so a surplus argument is refused. Rows count from 0,
  // and an index outside 0 to the row count is ignored without an error.
  const int n = lua_gettop(L);
  NUIWrapGridOld* self = Self(L);
  if (self && n == 2 && IsNumber(L, 2)) {
    self->Insert(script::CheckInteger(L, 2));
    return 0;
  }
  if (self && n == 3 && IsNumber(L, 2) && IsNumber(L, 3)) {
    self->Insert(script::CheckInteger(L, 2), script::CheckInteger(L, 3));
    return 0;
  }
  if (self && n == 2 && script::IsObjectUserdata(L, 2)) {
    // An object of another class fails the cast and ends in the argument error. So does nil,
    // whereas Remove answers nil with false.
    if (auto* t = dynamic_cast<engine::Transform*>(script::ToObject(L, 2))) {
      self->Insert(t);
      return 0;
    }
  }
  script::InvalidArguments(L, "NUIWrapGridOld", "Insert");
}

// Remove(index), Remove(index, count) or Remove(item object) -> bool.
int ScriptRemove(lua_State* L) {
  const int n = lua_gettop(L);
  NUIWrapGridOld* self = Self(L);
  if (self && n == 2 && IsNumber(L, 2)) {
    self->Remove(script::CheckInteger(L, 2));
    return 0;
  }
  if (self && n == 3 && IsNumber(L, 2) && IsNumber(L, 3)) {
    self->Remove(script::CheckInteger(L, 2), script::CheckInteger(L, 3));
    return 0;
  }
  if (self && n == 2 && lua_isnil(L, 2)) {
    lua_pushboolean(L, 0);  // a missing object
    return 1;
  }
  if (self && n == 2 && script::IsObjectUserdata(L, 2)) {
    // Takes the raw object so that a destroyed one is still recognised as a GameObject and gives
    // false instead of an argument error.
    if (auto* go = dynamic_cast<engine::GameObject*>(script::ToRawObject(L, 2))) {
      lua_pushboolean(L, self->Remove(go->destroyed() ? nullptr : go));
      return 1;
    }
  }
  script::InvalidArguments(L, "NUIWrapGridOld", "Remove");
}

// AlignItem() or AlignItem(index).
int ScriptAlignItem(lua_State* L) {
  NUIWrapGridOld* self = script::detail::CheckSelf<NUIWrapGridOld>(L);
  // Nil or no index becomes -1, which asks for the nearest row and does nothing while alignItem is
  // off.
  self->AlignItem(lua_isnoneornil(L, 2) ? -1 : script::CheckInteger(L, 2));
  return 0;
}

// A new table: row -> object over the live window; none objects leave their keys out.
int ReadItems(lua_State* L) {
  NUIWrapGridOld* self = nullptr;
  if (script::IsObjectUserdata(L, 1)) self = dynamic_cast<NUIWrapGridOld*>(script::ToObject(L, 1));
  if (!self) {
    lua_pushliteral(L, "attempt to index items on a nil value");
    return lua_error(L);
  }
  const auto window = self->WindowItems();
  // Room is reserved in the hash part only, because the keys are row numbers: a window may start
  // at 0 or far down the list.
  lua_createtable(L, 0, static_cast<int>(window.size()));
  for (const auto& [row, go] : window) {
    // Skipped rows leave holes, so scripts should walk the table with pairs and not rely on its
    // length.
    if (!go) continue;
    script::PushObject(L, go);
    lua_rawseti(L, -2, row);
  }
  return 1;
}

// Needs the class to be registered already; if it cannot be reopened, nothing is added.
void AddItems(lua_State* L) {
  script::Registrar r(L);
  if (!r.ReopenClass(NUIWrapGridOld::StaticType().Name())) return;
  r.Property("items", &ReadItems);
  r.EndClass();
}

}  // namespace

void NUIWrapGridOld::ExtendRegister(lua_State* L) { AddItems(L); }

void NUIWrapGridOld::NUIWrapGridReg(lua_State* L) { AddItems(L); }

// Builds the class in one go, then the enum, then "items". ExtendRegister comes after EndClass
// because it opens the same class again by name.
void NUIWrapGridOld::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &engine::Behaviour::StaticType());
  // Registered once per name: the function tells its forms apart by their arguments, as
  // ScriptRemove does.
  r.Function("Insert", &ScriptInsert);
  r.Function("Remove", &ScriptRemove);
  r.Function("AlignItem", &ScriptAlignItem);
  r.Property("holder", &detail::GetWrapHolder<NUIWrapGridOld>, &detail::SetWrapHolder<NUIWrapGridOld, NUIWrapGridHolder>);
  r.EndClass();
  // The enum's description is dereferenced unchecked, so Align must have been reflected by then.
  BindEnum(r, *engine::EnumInfoOf(engine::TypeOf<Align>()));
  ExtendRegister(L);
}

}  // namespace orlith
