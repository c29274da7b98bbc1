// assets/core/lua/detail/asset_lua_common.h
#pragma once
// Readers the asset core's script classes share (asset_lua.h; one source file per
// class). Main state only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/core/asset.h"
#include "assets/core/asset_meta.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/delegate.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith::detail {

using engine::Ref;

template <class T>
void PushRef(lua_State* L, const Ref<T>& ref) {
  script::PushObject(L, ref.Get());
}

inline AssetMetaTag CheckTag(lua_State* L, int index) { return static_cast<AssetMetaTag>(script::CheckEnum(L, index)); }

// The receiver of a member function: an object of class T (another class raises
// the type error); nil or a destroyed one raises "invalid arguments".
template <class T>
T* Self(lua_State* L, std::string_view cls, std::string_view member) {
  if (lua_gettop(L) < 1) script::InvalidArguments(L, cls, member);
  T* self = script::CheckObject<T>(L, 1);
  if (!self) script::InvalidArguments(L, cls, member);
  return self;
}

// The receiver rule of typed properties (script::Registrar): Self, naming the
// class and the member (or "get"/"set") in the message.
template <class T, script::Literal Cls, script::Literal GetMember, script::Literal SetMember = GetMember>
struct Receiver {
  static T* Get(lua_State* L) { return Self<T>(L, Cls, GetMember); }
  static T* Set(lua_State* L) { return Self<T>(L, Cls, SetMember); }
};

// A loader: any engine object that implements the loader contract, or nil.
inline IAssetLoader* CheckLoader(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return nullptr;
  engine::Object* o = script::ToObject(L, index);
  auto* loader = dynamic_cast<IAssetLoader*>(o);
  if (!loader && !(o == nullptr && script::IsObjectUserdata(L, index))) script::TypeError(L, index, "IAssetLoader");
  return loader;
}

// A Lua function as an AssetRequest; the function handle is its identity, so the
// same function added twice is one request.
inline Asset::AssetRequest CheckRequest(lua_State* L, int index) {
  script::LuaFunctionPtr fn = script::Convert<script::LuaFunctionPtr>::Check(L, index);
  if (!fn) return {};
  script::Delegate<void(Asset*)> call(fn);
  return Asset::AssetRequest(fn.get(), [call](Asset* asset) { call(asset); });
}

// A type argument: a type object or a type name.
inline bool IsTypeArg(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TSTRING || script::ToType(L, index) != nullptr;
}

// The scripts' GetAsset(type | typeName) and GetAsset(name, type | typeName) on any
// receiver with those four overloads; pushes what it found (nil for none).
template <class T>
int GetAssetByTypeArgs(lua_State* L, T* self, std::string_view cls) {
  int n = lua_gettop(L);
  Ref<engine::Object> found;
  if (n == 2 && IsTypeArg(L, 2)) {
    if (const engine::Type* type = script::ToType(L, 2)) {
      found = self->GetAsset(*type);
    } else {
      found = self->GetAsset(script::CheckString(L, 2));
    }
  } else if (n == 3 && lua_type(L, 2) == LUA_TSTRING && IsTypeArg(L, 3)) {
    std::string name(script::CheckString(L, 2));
    if (const engine::Type* type = script::ToType(L, 3)) {
      found = self->GetAsset(name, *type);
    } else {
      found = self->GetAsset(name, script::CheckString(L, 3));
    }
  } else {
    script::InvalidArguments(L, cls, "GetAsset");
  }
  PushRef(L, found);
  return 1;
}

// Objects of class T from a native array (of T or of any object) or a Lua table.
template <class T>
std::optional<std::vector<Ref<T>>> ToObjectList(lua_State* L, int index) {
  std::vector<Ref<T>> out;
  if (auto view = script::ToArray<const Ref<T>>(L, index)) {
    out.assign(view->items.begin(), view->items.end());
    return out;
  }
  if (auto view = script::ToArray<const Ref<engine::Object>>(L, index)) {
    for (const auto& o : view->items) out.push_back(engine::RefCast<T>(o));
    return out;
  }
  if (lua_type(L, index) != LUA_TTABLE) return std::nullopt;
  int count = static_cast<int>(lua_objlen(L, index));
  int at = script::AbsIndex(L, index);
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, at, i);
    out.push_back(Ref<T>(script::CheckObject<T>(L, -1)));
    lua_pop(L, 1);
  }
  return out;
}

}  // namespace orlith::detail
