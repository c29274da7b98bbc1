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

// The name becomes the package's file name (an asset made from the record takes it),
// so one holding a NUL byte is refused as a path is, and the record keeps its name.
void SetName(AssetMeta& meta, std::string name) {
  if (!script::CheckPath(name, "AssetMeta.name")) return;
  meta.name = std::move(name);
  meta.set_name(meta.name);
}

int MetaNew(lua_State* L) {
  int n = lua_gettop(L);
  if (n == 0) {
    PushRef(L, engine::New<AssetMeta>());
    return 1;
  }
  if (n == 1 && lua_type(L, 1) == LUA_TSTRING) {
    auto name = script::CheckPath(L, 1, "AssetMeta.New");
    PushRef(L, name ? AssetMeta::New(std::string(*name)) : Ref<AssetMeta>());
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
  using Field = Receiver<AssetMeta, "AssetMeta", "get", "set">;
  r.Property<Receiver<AssetMeta, "AssetMeta", "name">, &AssetMeta::name, &SetName>("name");
  r.Property<Field, &AssetMeta::path>("path");
  r.Property<Field, &AssetMeta::size>("size");
  r.Property<Field, &AssetMeta::ver>("ver");
  r.Property<Field, &AssetMeta::crc>("crc");
  r.Property<Receiver<AssetMeta, "AssetMeta", "tag">, &AssetMeta::tag>("tag");
  r.Property<Field, &AssetMeta::sub>("sub");
  r.Property<Field, &AssetMeta::bundleSize>("bundleSize");
  r.Property<Field, &AssetMeta::mark>("mark");
  r.Function("AddTag", MetaTagOp<&AssetMeta::AddTag>);
  r.Function("RemoveTag", MetaTagOp<&AssetMeta::RemoveTag>);
  r.Function("SwitchTag", MetaSwitchTag);
  r.Function("HasTag", MetaTagTest<&AssetMeta::HasTag>);
  r.Function("AnyTag", MetaTagTest<&AssetMeta::AnyTag>);
  r.Metamethod("__eq", script::ObjectEquals);
  r.EndClass();
}

}  // namespace orlith
