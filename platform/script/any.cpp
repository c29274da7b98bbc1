/*
 * Converts between Lua stack slots and engine values in both directions. ToAny sorts a slot by its
 * Lua type into an engine value, a table handle or a function handle, and PushAny picks the Lua
 * form from the value's type code. Values that Lua cannot express are copied into a userdata box,
 * recognised on the way back by one metatable per Lua state, whose reference is kept in StateData.
 * Values without any form are logged and become nil or an empty value.
 */
#include "platform/script/any.h"

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/math/rect.h"
#include "platform/script/array.h"
#include "platform/script/detail/state_data.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/stack.h"
#include "platform/script/value_types.h"

namespace script {

using detail::Data;
using detail::StateData;

namespace {

// ---- boxed engine values ------------------------------------------------------
// A value with no Lua form of its own (a copy of a registered plain class) travels
// as a userdata holding the engine::Value, so it comes back unchanged.

// Userdata memory is 8-aligned and a Value may need more (it can hold a long
// double): the box is allocated with room to align it by hand.
constexpr size_t kValueAlign = alignof(engine::Value);

// Rounds the address up to the next multiple of kValueAlign, which as an alignment is a power of
// two, so the mask works. With an alignment of 16, 0x1008 becomes 0x1010 and 0x1010 stays.
void* AlignValue(void* memory) {
  auto p = reinterpret_cast<uintptr_t>(memory);
  return reinterpret_cast<void*>((p + kValueAlign - 1) & ~(uintptr_t{kValueAlign} - 1));
}

// Does no type check: the slot must already be known to hold a value box. The aligned address is
// worked out anew from the block's start, so it matches the one PushValueBox constructed at.
engine::Value& BoxAt(lua_State* L, int index) {
  return *static_cast<engine::Value*>(AlignValue(lua_touserdata(L, index)));
}

// Lua frees only the raw block, so the Value's destructor has to be run by hand to release what it
// owns.
int ValueBoxCollect(lua_State* L) {
  BoxAt(L, 1).~Value();
  return 0;
}

int ValueBoxToString(lua_State* L) {
  const engine::Value* v = detail::ToValueBox(L, 1);
  std::string text = v ? v->ToString() : std::string();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

int ValueBoxEquals(lua_State* L) {
  const engine::Value* a = detail::ToValueBox(L, 1);
  const engine::Value* b = detail::ToValueBox(L, 2);
  lua_pushboolean(L, a && b && *a == *b);
  return 1;
}

// Builds the metatable on first use and keeps it in the registry; later calls fetch the same
// table. ToValueBox depends on that single identity to recognise boxes. Leaves the metatable on
// the stack.
void PushValueBoxMeta(lua_State* L) {
  StateData& d = Data(L);
  if (d.valueBoxMetaRef == LUA_NOREF) {
    lua_createtable(L, 0, 4);
    lua_pushcfunction(L, ValueBoxCollect);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, Guarded<ValueBoxToString>);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, Guarded<ValueBoxEquals>);
    lua_setfield(L, -2, "__eq");
    lua_pushliteral(L, "Value");
    lua_setfield(L, -2, "__name");
    d.valueBoxMetaRef = luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, d.valueBoxMetaRef);
}

void PushValueBox(lua_State* L, const engine::Value& value) {
  // The extra kValueAlign - 1 bytes cover the largest shift AlignValue can make. The Value is
  // constructed before the metatable is set, so __gc cannot run on a box that holds no Value yet.
  new (AlignValue(lua_newuserdata(L, sizeof(engine::Value) + kValueAlign - 1))) engine::Value(value);
  PushValueBoxMeta(L);
  lua_setmetatable(L, -2);
}

engine::Value ArrayToList(lua_State* L, const detail::ArrayBox& box) {
  if (!box.ops->toValue) {
    engine::Log::Error("a native array of " + box.ops->elementName(L) + " has no engine form");
    return {};
  }
  std::vector<engine::Value> items;
  items.reserve(box.size);
  for (size_t i = 0; i < box.size; ++i) items.push_back(box.ops->toValue(box.data, i));
  return engine::Value::List(std::move(items));
}

engine::Value TableValue(lua_State* L, int index) {
  switch (ValueTypeOf(L, index)) {
    case ValueTypeCode::Vector3: return CheckVector3(L, index);
    case ValueTypeCode::Quaternion: return CheckQuaternion(L, index);
    case ValueTypeCode::Vector2: return CheckVector2(L, index);
    case ValueTypeCode::Color: return CheckColor(L, index);
    case ValueTypeCode::Vector4: return CheckVector4(L, index);
    case ValueTypeCode::Bounds: return CheckBounds(L, index);
    case ValueTypeCode::None: return {};
    default: {
      // Value types beyond the built-in ones convert through their registered hook; without one
      // the result is an empty value.
      const detail::ValueTypeHook* hook = detail::FindHook(L, ValueTypeOf(L, index));
      return hook && hook->toValue ? hook->toValue(L, index) : engine::Value();
    }
  }
}

// Decides whether ToAny turns a table into a value or keeps it as a LuaTable. It has to agree with
// TableValue: a Ray, or a hooked type without toValue, would come out of there empty, so it stays
// a table and loses nothing.
bool HasEngineForm(lua_State* L, int index) {
  int code = ValueTypeOf(L, index);
  if (code >= ValueTypeCode::Vector3 && code <= ValueTypeCode::Bounds) return code != ValueTypeCode::Ray;
  const detail::ValueTypeHook* hook = code > ValueTypeCode::UInt64 ? detail::FindHook(L, code) : nullptr;
  return hook && hook->toValue;
}

engine::Value UserdataValue(lua_State* L, int index) {
  if (IsObjectUserdata(L, index)) {
    engine::Object* o = ToObject(L, index);
    // An object userdata whose object is gone yields an empty value and does not fall through to
    // the other userdata kinds.
    return o ? engine::Value(engine::Ref<engine::Object>(o)) : engine::Value();
  }
  switch (ValueTypeOf(L, index)) {
    case ValueTypeCode::Int64: return CheckInt64(L, index);
    case ValueTypeCode::UInt64: return CheckUInt64(L, index);
    default: break;
  }
  if (const engine::Type* type = ToType(L, index)) return engine::Value::Pointer(type);
  if (const detail::ArrayBox* array = detail::ToArrayBox(L, index)) return ArrayToList(L, *array);
  if (const engine::Value* boxed = detail::ToValueBox(L, index)) return *boxed;
  return {};
}

void PushList(lua_State* L, const std::vector<engine::Value>& items) {
  // The items are copied because PushArray takes over the vector it is given, while the source
  // list must remain intact.
  PushArray(L, std::vector<engine::Value>(items));
}

void NoLuaForm(lua_State* L, const engine::Value& value) {
  engine::Log::Error("a " + std::string(engine::ToString(value.code())) + " value has no Lua form; pushed nil");
  lua_pushnil(L);
}

}  // namespace

const engine::Value* detail::ToValueBox(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  StateData& d = Data(L);
  // With no metatable reference yet, no box has been pushed in this state, so the userdata cannot
  // be one. lua_getmetatable pushes nothing when it fails, which keeps the stack balanced on this
  // return.
  if (d.valueBoxMetaRef == LUA_NOREF || !lua_getmetatable(L, index)) return nullptr;
  lua_rawgeti(L, LUA_REGISTRYINDEX, d.valueBoxMetaRef);
  bool ours = lua_rawequal(L, -1, -2);
  // Both metatables must be off the stack before BoxAt runs, or a negative index would point at
  // the wrong slot.
  lua_pop(L, 2);
  return ours ? &BoxAt(L, index) : nullptr;
}

// At most one of value, table and function is filled. Nil, an absent argument and a thread leave
// all three empty.
Any ToAny(lua_State* L, int index) {
  Any out;
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: out.value = lua_toboolean(L, index) != 0; break;
    case LUA_TLIGHTUSERDATA: out.value = engine::Value::Pointer(lua_touserdata(L, index)); break;
    case LUA_TNUMBER: out.value = lua_tonumber(L, index); break;
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      // The explicit length keeps strings with embedded zero bytes whole.
      out.value = std::string_view(s, len);
      break;
    }
    case LUA_TTABLE:
      if (HasEngineForm(L, index)) {
        out.value = TableValue(L, index);
      } else {
        out.table = ToLuaTable(L, index);
      }
      break;
    case LUA_TFUNCTION: out.function = ToLuaFunction(L, index); break;
    case LUA_TUSERDATA: out.value = UserdataValue(L, index); break;
    default: break;  // nil, no value, thread
  }
  return out;
}

void PushBoxed(lua_State* L, const engine::Value& value) { PushValueBox(L, value); }

void PushAny(lua_State* L, const engine::Value& value) {
  using engine::TypeCode;
  switch (value.code()) {
    case TypeCode::None: lua_pushnil(L); return;
    case TypeCode::Bool: lua_pushboolean(L, *value.To<bool>()); return;
    case TypeCode::Char:
    case TypeCode::SByte:
    case TypeCode::Byte:
    case TypeCode::Int16:
    case TypeCode::UInt16:
    case TypeCode::Int32:
    case TypeCode::UInt32:
    case TypeCode::Single:
    case TypeCode::Double: lua_pushnumber(L, *value.To<double>()); return;
    case TypeCode::Decimal: lua_pushnumber(L, static_cast<double>(value.To<engine::Decimal>()->value)); return;
    // Only the number crosses: the enum's type is lost, and ToAny reads it back as a plain number.
    case TypeCode::Enum: lua_pushnumber(L, static_cast<double>(*value.IntegerBits())); return;
    // 64-bit integers do not go through a double, which is exact only up to 2^53: 9007199254740993
    // would turn into 9007199254740992.
    case TypeCode::Int64: PushInt64(L, *value.To<int64_t>()); return;
    case TypeCode::UInt64: PushUInt64(L, *value.To<uint64_t>()); return;
    case TypeCode::DateTime: PushInt64(L, value.To<engine::DateTime>()->ticks); return;
    case TypeCode::String: PushString(L, *value.String()); return;
    case TypeCode::Object: PushObject(L, value.object()); return;
    case TypeCode::Vector2: Push(L, *value.To<engine::Vector2>()); return;
    case TypeCode::Vector3: Push(L, *value.To<engine::Vector3>()); return;
    case TypeCode::Vector4: Push(L, *value.To<engine::Vector4>()); return;
    case TypeCode::Quaternion: Push(L, *value.To<engine::Quaternion>()); return;
    case TypeCode::Color: Push(L, *value.To<engine::Color>()); return;
    case TypeCode::Color32: {
      engine::Color32 c = *value.To<engine::Color32>();
      // Scales byte channels from 0..255 to the 0..1 floats of Color, so 51 becomes 0.2.
      Push(L, engine::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
      return;
    }
    case TypeCode::Bounds: Push(L, *value.To<engine::Bounds>()); return;
    case TypeCode::Rect: {
      const detail::ValueTypeHook* hook = detail::FindHook(L, typeid(engine::Rect));
      if (!hook || !hook->push) return NoLuaForm(L, value);
      // The hook stores its push function with the type erased. The cast must restore the exact
      // signature it was registered with, which is why the hook is looked up by typeid of Rect.
      reinterpret_cast<void (*)(lua_State*, const engine::Rect&)>(hook->push)(L, *value.To<engine::Rect>());
      return;
    }
    case TypeCode::List: PushList(L, *value.Items()); return;
    case TypeCode::Struct: PushValueBox(L, value); return;
    case TypeCode::Pointer:
      // Tried from the most specific form down: an engine type becomes a type reference, an
      // untyped pointer a light userdata, and other pointers are boxed.
      if (auto type = value.To<const engine::Type*>()) {
        PushType(L, *type);
      } else if (auto raw = value.To<void*>()) {
        lua_pushlightuserdata(L, *raw);
      } else {
        PushValueBox(L, value);  // a typed pointer keeps its type through Lua
      }
      return;
    case TypeCode::Any: break;
  }
  NoLuaForm(L, value);
}

void PushAny(lua_State* L, const Any& value) {
  if (value.table) return value.table->Push(L);
  if (value.function) return value.function->Push(L);
  PushAny(L, value.value);
}

std::string_view LuaTypeName(lua_State* L, int index) {
  int t = lua_type(L, index);
  // TypeCodeName is given nil for an index past the top, so a missing argument and an explicit nil
  // read the same.
  return TypeCodeName(t == LUA_TNONE ? LUA_TNIL : t);
}

engine::Value Convert<engine::Value>::Check(lua_State* L, int i) {
  Any any = ToAny(L, i);
  // A Value cannot hold a Lua table or function, so these are refused; nil passes and gives an
  // empty value.
  if (any.table || any.function) TypeError(L, i, "Value");
  return std::move(any.value);
}

}  // namespace script
