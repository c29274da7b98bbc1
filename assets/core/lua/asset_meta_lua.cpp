// Script class AssetMeta.

#include "assets/core/lua/asset_lua.h"

#include <string>

#include "assets/core/asset_meta.h"
#include "assets/core/lua/detail/asset_lua_common.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

using namespace detail;

template <int32_t AssetMeta::*F>
int MetaGetInt(lua_State* L) {
  lua_pushnumber(L, Self<AssetMeta>(L, "AssetMeta", "get")->*F);
  return 1;
}
template <int32_t AssetMeta::*F>
int MetaSetInt(lua_State* L) {
  Self<AssetMeta>(L, "AssetMeta", "set")->*F = script::CheckInteger(L, 2);
  return 0;
}

int MetaGetName(lua_State* L) {
  script::PushString(L, Self<AssetMeta>(L, "AssetMeta", "name")->name);
  return 1;
}
int MetaSetName(lua_State* L) {
  AssetMeta* meta = Self<AssetMeta>(L, "AssetMeta", "name");
  meta->name = std::string(script::CheckString(L, 2));
  meta->set_name(meta->name);
  return 0;
}
int MetaGetTag(lua_State* L) {
  lua_pushnumber(L, static_cast<int32_t>(Self<AssetMeta>(L, "AssetMeta", "tag")->tag));
  return 1;
}
int MetaSetTag(lua_State* L) {
  Self<AssetMeta>(L, "AssetMeta", "tag")->tag = CheckTag(L, 2);
  return 0;
}

int MetaNew(lua_State* L) {
  int n = lua_gettop(L);
  if (n == 0) {
    PushRef(L, engine::New<AssetMeta>());
    return 1;
  }
  if (n == 1 && lua_type(L, 1) == LUA_TSTRING) {
    PushRef(L, AssetMeta::New(std::string(script::CheckString(L, 1))));
    return 1;
  }
  script::InvalidCtorArguments(L, "AssetMeta");
}

template <void (AssetMeta::*F)(AssetMetaTag)>
int MetaTagOp(lua_State* L) {
  script::CheckArgs(L, 2, "AssetMeta", "tag");
  (Self<AssetMeta>(L, "AssetMeta", "tag")->*F)(CheckTag(L, 2));
  return 0;
}

template <bool (AssetMeta::*F)(AssetMetaTag) const>
int MetaTagTest(lua_State* L) {
  script::CheckArgs(L, 2, "AssetMeta", "tag");
  lua_pushboolean(L, (Self<AssetMeta>(L, "AssetMeta", "tag")->*F)(CheckTag(L, 2)));
  return 1;
}

int MetaSwitchTag(lua_State* L) {
  script::CheckArgs(L, 3, "AssetMeta", "SwitchTag");
  Self<AssetMeta>(L, "AssetMeta", "SwitchTag")->SwitchTag(CheckTag(L, 2), script::CheckBoolean(L, 3));
  return 0;
}

}  // namespace

void AssetLua::RegisterAssetMeta(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<AssetMeta>("AssetMeta");
  r.Function("New", MetaNew);
  r.Property("name", MetaGetName, MetaSetName);
  r.Property("path", MetaGetInt<&AssetMeta::path>, MetaSetInt<&AssetMeta::path>);
  r.Property("size", MetaGetInt<&AssetMeta::size>, MetaSetInt<&AssetMeta::size>);
  r.Property("ver", MetaGetInt<&AssetMeta::ver>, MetaSetInt<&AssetMeta::ver>);
  r.Property("crc", MetaGetInt<&AssetMeta::crc>, MetaSetInt<&AssetMeta::crc>);
  r.Property("tag", MetaGetTag, MetaSetTag);
  r.Property("sub", MetaGetInt<&AssetMeta::sub>, MetaSetInt<&AssetMeta::sub>);
  r.Property("bundleSize", MetaGetInt<&AssetMeta::bundleSize>, MetaSetInt<&AssetMeta::bundleSize>);
  r.Property("mark", MetaGetInt<&AssetMeta::mark>, MetaSetInt<&AssetMeta::mark>);
  r.Function("AddTag", MetaTagOp<&AssetMeta::AddTag>);
  r.Function("RemoveTag", MetaTagOp<&AssetMeta::RemoveTag>);
  r.Function("SwitchTag", MetaSwitchTag);
  r.Function("HasTag", MetaTagTest<&AssetMeta::HasTag>);
  r.Function("AnyTag", MetaTagTest<&AssetMeta::AnyTag>);
  r.Metamethod("__eq", script::ObjectEquals);
  r.EndClass();
}

}  // namespace orlith
