#include "platform/script/objects.h"

#include <string>
#include <utility>

#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/delegate_registry.h"
#include "platform/script/detail/classes.h"
#include "platform/script/guard.h"
#include "platform/script/native_object.h"
#include "platform/script/record.h"
#include "platform/script/value_types.h"

namespace script {

using detail::ClassInfo;
using detail::ObjectBox;
using detail::StateData;

namespace {

using detail::ToBox;

int AllocateEntry(StateData& d) {
  if (!d.freeEntries.empty()) {
    int e = d.freeEntries.back();
    d.freeEntries.pop_back();
    return e;
  }
  d.entries.emplace_back();
  return static_cast<int>(d.entries.size() - 1);
}

// Drops the strong reference of a promoted entry, and the object's slot with it
// when this state holds the slot.
void Demote(lua_State* L, StateData& d, engine::Object* o, detail::PointerMap::Slot& slot) {
  o->ExchangeScriptSlot(detail::ObjectSlotWord(d.id, slot.aux), 0);
  luaL_unref(L, LUA_REGISTRYINDEX, slot.aux);
  slot.aux = 0;
}

// Forgets entry e of object o: its index slot (when it still points at e) with the
// strong reference it may hold, and the entry itself.
void FreeEntry(lua_State* L, StateData& d, engine::Object* o, int e) {
  if (detail::PointerMap::Slot* slot = d.objectIndex.FindSlot(o); slot && slot->value == e) {
    if (slot->aux) Demote(L, d, o, *slot);
    d.objectIndex.Erase(o);
  }
  d.entries[e] = {};
  d.freeEntries.push_back(e);
}

void PushNewBox(lua_State* L, StateData& d, engine::Object* object) {
  ClassInfo* cls = detail::ClassForType(L, d, &object->GetType());
  auto* box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox)));
  object->AddRef();
  *box = {object, cls, 0};
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metaRef);
  lua_setmetatable(L, -2);
  int e = AllocateEntry(d);
  d.entries[e].object = object;
  d.objectIndex.Set(object, e);
  box->entry = e;
  lua_rawgeti(L, LUA_REGISTRYINDEX, d.objectCacheRef);
  lua_pushvalue(L, -2);
  lua_rawseti(L, -2, e);
  lua_pop(L, 1);
}

// The push of an object whose userdata no registry reference holds: read it from
// the weak cache (promoting it) or make it. Out of line, so the common reads in
// PushObjectSlow stay lean.
[[gnu::noinline]] void PushFromCache(lua_State* L, StateData& d, engine::Object* object) {
  if (detail::PointerMap::Slot* slot = d.objectIndex.FindSlot(object)) {
    int e = slot->value;
    lua_rawgeti(L, LUA_REGISTRYINDEX, d.objectCacheRef);
    lua_rawgeti(L, -1, e);
    if (!lua_isnil(L, -1)) {
      lua_replace(L, -2);
      if (d.promote) {
        lua_pushvalue(L, -1);
        int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        d.objectIndex.FindSlot(object)->aux = ref;  // luaL_ref may run finalizers
        // Claimed only when free: another state's claim, on whatever thread, stays.
        if (d.id) object->ExchangeScriptSlot(0, detail::ObjectSlotWord(d.id, ref));
      }
      return;
    }
    lua_pop(L, 2);  // collected, its finalizer not run yet: a new userdata follows
  }
  PushNewBox(L, d, object);
}

}  // namespace

void detail::PushObjectSlow(lua_State* L, engine::Object* object) {
  StateData& d = detail::Data(L);
  if (L == d.main && detail::tLastMain.L != L && d.id) detail::tLastMain = {L, d.id};
  // This state's claim (a coroutine, or the first push after another state's), else
  // the strong reference in the index (another state holds the slot).
  int ref = 0;
  if (uint64_t word = object->scriptSlot(); word && static_cast<uint32_t>(word) == d.id) {
    ref = static_cast<int>(word >> 32);
  } else if (const detail::PointerMap::Slot* slot = d.objectIndex.FindSlot(object)) {
    ref = slot->aux;
  }
  if (ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    return;
  }
  PushFromCache(L, d, object);
}

engine::Object* ToRawObject(lua_State* L, int index) {
  ObjectBox* box = ToBox(L, detail::Data(L), index);
  return box ? box->object : nullptr;
}

engine::Object* ToObject(lua_State* L, int index) {
  engine::Object* o = ToRawObject(L, index);
  return o && !o->destroyed() ? o : nullptr;
}

bool IsObjectUserdata(lua_State* L, int index) { return ToBox(L, detail::Data(L), index) != nullptr; }

void detail::ObjectTypeError(lua_State* L, int index, const engine::Type& type) { TypeError(L, index, type.Name()); }

void detail::OffMainError(lua_State* L, const engine::Type& type) {
  script::RaiseError(L, std::string(type.Name()) + " is main thread only; use ThreadManager.RunM");
}

void UnlinkObject(lua_State* L, int index) {
  StateData& d = detail::Data(L);
  ObjectBox* box = ToBox(L, d, index);
  if (!box || !box->object) return;
  engine::Object* o = std::exchange(box->object, nullptr);
  if (int e = box->entry) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, d.objectCacheRef);
    lua_pushnil(L);
    lua_rawseti(L, -2, e);
    lua_pop(L, 1);
    FreeEntry(L, d, o, e);
    box->entry = 0;
  }
  o->Release();
}

int detail::CollectObjectBox(lua_State* L) {
  StateData& d = Data(L);
  auto* box = static_cast<ObjectBox*>(lua_touserdata(L, 1));
  if (!box || !box->object) return 0;
  engine::Object* o = std::exchange(box->object, nullptr);
  if (int e = box->entry) {
    FreeEntry(L, d, o, e);
    box->entry = 0;
  }
  o->Release();
  return 0;
}

void detail::DemoteObjectCache(lua_State* L, StateData& d, size_t count) {
  size_t n = d.entries.size();
  if (n <= 1) return;
  if (count == 0 || count > n) count = n;
  for (size_t i = 0; i < count; ++i) {
    if (d.demoteCursor >= n) d.demoteCursor = 1;
    int e = static_cast<int>(d.demoteCursor++);
    engine::Object* o = d.entries[e].object;
    if (!o) continue;
    PointerMap::Slot* slot = d.objectIndex.FindSlot(o);
    if (slot && slot->value == e && slot->aux) Demote(L, d, o, *slot);
  }
}

int ObjectEquals(lua_State* L) {
  CheckCount(L, 2);
  engine::Object* a = ToObject(L, 1);
  engine::Object* b = ToObject(L, 2);
  lua_pushboolean(L, a == b);
  return 1;
}

int ObjectToString(lua_State* L) {
  engine::Object* o = ToObject(L, 1);
  if (!o) {
    lua_pushliteral(L, "null");
    return 1;
  }
  std::string text = o->ToString();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// ---------------------------------------------------------------------------
// Type objects

namespace {

struct TypeBox {
  const engine::Type* type;
};

int TypeIndex(lua_State* L) {
  auto* box = static_cast<TypeBox*>(lua_touserdata(L, 1));
  std::string_view key = lua_tostring(L, 2) ? lua_tostring(L, 2) : "";
  if (key == "Name") {
    lua_pushlstring(L, box->type->Name().data(), box->type->Name().size());
  } else if (key == "FullName") {
    lua_pushlstring(L, box->type->FullName().data(), box->type->FullName().size());
  } else if (key == "BaseType") {
    PushType(L, box->type->Base());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int TypeToString(lua_State* L) {
  auto* box = static_cast<TypeBox*>(lua_touserdata(L, 1));
  lua_pushlstring(L, box->type->FullName().data(), box->type->FullName().size());
  return 1;
}

void PushTypeMeta(lua_State* L, StateData& d) {
  if (d.typeMetaRef == LUA_NOREF) {
    lua_createtable(L, 0, 3);
    lua_pushcfunction(L, TypeIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, TypeToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushliteral(L, "Type");
    lua_setfield(L, -2, "__name");
    d.typeMetaRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, d.typeMetaRef);
}

}  // namespace

void PushType(lua_State* L, const engine::Type* type) {
  if (!type) {
    lua_pushnil(L);
    return;
  }
  StateData& d = detail::Data(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, d.typeCacheRef);
  lua_pushlightuserdata(L, const_cast<engine::Type*>(type));
  lua_rawget(L, -2);
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  auto* box = static_cast<TypeBox*>(lua_newuserdata(L, sizeof(TypeBox)));
  box->type = type;
  PushTypeMeta(L, d);
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, const_cast<engine::Type*>(type));
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

const engine::Type* ToType(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  StateData& d = detail::Data(L);
  bool ours = false;
  if (d.typeMetaRef != LUA_NOREF) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, d.typeMetaRef);
    ours = lua_rawequal(L, -1, -2);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return ours ? static_cast<TypeBox*>(lua_touserdata(L, index))->type : nullptr;
}

const engine::Type* CheckType(lua_State* L, int index) {
  if (const engine::Type* t = ToType(L, index)) return t;
  if (lua_isnoneornil(L, index)) return nullptr;
  TypeError(L, index, "Type");
}

std::string ShortTypeName(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return "nil";
    case LUA_TTABLE: {
      std::string name = ValueTypeName(L, ValueTypeOf(L, index));
      return name.empty() ? "table" : name;
    }
    case LUA_TUSERDATA: {
      StateData& d = detail::Data(L);
      if (ObjectBox* box = ToBox(L, d, index)) {
        if (box->object) return std::string(box->object->GetType().Name());
        return box->cls->shortName;
      }
      if (ToType(L, index)) return "Type";
      if (detail::ArrayBox* array = detail::ToArrayBox(L, index)) return array->ops->elementName(L) + "[]";
      if (detail::CallbackBox* callback = detail::ToCallbackBox(L, index)) {
        return callback->type ? std::string(callback->type->Name()) : "Delegate";
      }
      if (detail::NativeBox* native = detail::ToNativeBox(L, index)) return std::string(native->name);
      if (std::string_view record = RecordClassName(L, index); !record.empty()) return std::string(record);
      if (const engine::Value* boxed = detail::ToValueBox(L, index)) {
        if (const engine::Type* t = boxed->structType()) return std::string(t->Name());
        return std::string(engine::ToString(boxed->code()));
      }
      std::string name = ValueTypeName(L, ValueTypeOf(L, index));
      return name.empty() ? "userdata" : name;
    }
    default: return luaL_typename(L, index);
  }
}

}  // namespace script
