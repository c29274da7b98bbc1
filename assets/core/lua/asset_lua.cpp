// Script class Asset, and the registration of all the asset core's classes.

#include "assets/core/lua/asset_lua.h"

#include <optional>
#include <string>

#include "assets/core/asset.h"
#include "assets/core/asset_meta.h"
#include "assets/core/lua/detail/asset_lua_common.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/delegate.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

using namespace detail;

int AssetNew(lua_State* L) {
  if (lua_gettop(L) != 1) script::InvalidCtorArguments(L, "Asset");
  if (lua_type(L, 1) == LUA_TSTRING) {
    // The name becomes the package's file name: one holding a NUL byte makes no asset.
    auto name = script::CheckPath(L, 1, "Asset.New");
    PushRef(L, name ? Asset::New(std::string(*name)) : Ref<Asset>());
    return 1;
  }
  AssetMeta* meta = script::CheckObject<AssetMeta>(L, 1);
  if (!meta) script::InvalidCtorArguments(L, "Asset");
  PushRef(L, Asset::New(Ref<AssetMeta>(meta)));
  return 1;
}

int AssetAddCallback(lua_State* L) {
  script::CheckArgs(L, 2, "Asset", "AddCallback");
  Asset* self = Self<Asset>(L, "Asset", "AddCallback");
  self->AddCallback(CheckRequest(L, 2));
  return 0;
}

int AssetAddLoader(lua_State* L) {
  script::CheckArgs(L, 2, "Asset", "AddLoader");
  Self<Asset>(L, "Asset", "AddLoader")->AddLoader(CheckLoader(L, 2));
  return 0;
}

int AssetRemoveLoader(lua_State* L) {
  script::CheckArgs(L, 2, "Asset", "RemoveLoader");
  Self<Asset>(L, "Asset", "RemoveLoader")->RemoveLoader(CheckLoader(L, 2));
  return 0;
}

int AssetCheckMeta(lua_State* L) {
  script::CheckArgs(L, 2, "Asset", "CheckMeta");
  Self<Asset>(L, "Asset", "CheckMeta")->CheckMeta(script::CheckBoolean(L, 2));
  return 0;
}

int AssetCheckSub(lua_State* L) {
  script::CheckArgs(L, 2, "Asset", "CheckSub");
  Self<Asset>(L, "Asset", "CheckSub")->CheckSub(script::CheckBoolean(L, 2));
  return 0;
}

int AssetDispose(lua_State* L) {
  int n = lua_gettop(L);
  if (n != 1 && n != 2) script::InvalidArguments(L, "Asset", "Dispose");
  Self<Asset>(L, "Asset", "Dispose")->Dispose(n == 2 && script::CheckBoolean(L, 2));
  return 0;
}

int AssetSetDataNetPerm(lua_State* L) {
  script::CheckArgs(L, 2, "Asset", "SetDataNetPerm");
  Self<Asset>(L, "Asset", "SetDataNetPerm")->SetDataNetPerm(script::CheckBoolean(L, 2));
  return 0;
}

template <void (Asset::*F)()>
int AssetVoid(lua_State* L) {
  script::CheckArgs(L, 1, "Asset", "call");
  (Self<Asset>(L, "Asset", "call")->*F)();
  return 0;
}

// GetAsset(type | typeName) and GetAsset(assetName, type | typeName).
int AssetGetAsset(lua_State* L) {
  return GetAssetByTypeArgs(L, Self<Asset>(L, "Asset", "GetAsset"), "Asset");
}

int AssetDoneAndProcess(lua_State* L) {
  script::CheckArgs(L, 1, "Asset", "doneAndProcess");
  float progress = 0;
  bool done = Self<Asset>(L, "Asset", "doneAndProcess")->doneAndProcess(progress);
  lua_pushboolean(L, done);
  lua_pushnumber(L, progress);
  return 2;
}

// Script-set handlers keep their Lua function, so reading the value gives it back.
struct LuaWeightComp {
  script::Delegate<int32_t(Asset*, Asset*)> call;
  int32_t operator()(Asset* a, Asset* b) const { return call(a, b); }
};
struct LuaDataNetRequest {
  script::Delegate<void(Asset*)> call;
  void operator()(Asset* asset) const { call(asset); }
};

script::LuaFunctionPtr GetWeightComp() {
  const auto* comp = Asset::weightComp().target<LuaWeightComp>();
  return comp ? comp->call.Function() : nullptr;
}
void SetWeightComp(script::LuaFunctionPtr fn) {
  Asset::weightComp() = fn ? Asset::WeightComp(LuaWeightComp{script::Delegate<int32_t(Asset*, Asset*)>(fn)})
                           : Asset::WeightComp();
}
script::LuaFunctionPtr GetDataNetPerm() {
  const auto* request = Asset::requestDataNetPerm().target<LuaDataNetRequest>();
  return request ? request->call.Function() : nullptr;
}
void SetDataNetPerm(script::LuaFunctionPtr fn) {
  Asset::requestDataNetPerm() = fn ? Asset::DataNetPermRequest(LuaDataNetRequest{script::Delegate<void(Asset*)>(fn)})
                                   : Asset::DataNetPermRequest();
}

void SetProcessMsg(Asset& asset, std::optional<std::string> text) { asset.set_processMsg(text.value_or(std::string())); }

}  // namespace

void AssetLua::RegisterAsset(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<Asset>("Asset");
  r.Function("New", AssetNew);
  r.Function("AddCallback", AssetAddCallback);
  r.Function("AddLoader", AssetAddLoader);
  r.Function("CheckMeta", AssetCheckMeta);
  r.Function("CheckSub", AssetCheckSub);
  r.Function("Dispose", AssetDispose);
  r.Function("GetAsset", AssetGetAsset);
  r.Function("InterruptRecovery", AssetVoid<&Asset::InterruptRecovery>);
  r.Function("LoadImmediate", AssetVoid<&Asset::LoadImmediate>);
  r.Function("Reload", AssetVoid<&Asset::Reload>);
  r.Function("RemoveLoader", AssetRemoveLoader);
  r.Function("SetDataNetPerm", AssetSetDataNetPerm);
  r.Function("doneAndProcess", AssetDoneAndProcess);
  using Reader = Receiver<Asset, "Asset", "get">;
  r.Property<Reader, &Asset::name>("name");
  r.Property<Reader, &Asset::mMeta, nullptr>("meta");
  r.Property<Reader, &Asset::size>("size");
  r.Property<Reader, &Asset::useCount>("useCount");
  r.Property<Reader, &Asset::process>("process");
  r.Property<Reader, &Asset::res>("res");
  r.Property<Reader, &Asset::isDone>("isDone");
  r.Property<Reader, &Asset::isTimeOut>("isTimeOut");
  r.Property<Reader, &Asset::isExternal>("isExternal");
  r.Property<Reader, &Asset::isInvalid>("isInvalid");
  r.Property<Reader, &Asset::hasLoader>("hasLoader");
  r.Property<Reader, &Asset::hasCallback>("hasCallback");
  r.Property<Reader, &Asset::hasRefer>("hasRefer");
  r.Property<Reader, &Asset::prefab>("prefab");
  r.Property<Reader, &Asset::texture>("texture");
  r.Property<Reader, &Asset::material>("material");
  r.Property<Reader, &Asset::audio>("audio");
  r.Property<Reader, &Asset::text>("text");
  r.Property<Receiver<Asset, "Asset", "processMsg">, &Asset::processMsg, &SetProcessMsg>("processMsg");
  r.StaticProperty<&Asset::aysncDownSize>("aysncDownSize");
  r.StaticProperty<&Asset::quickDownSize>("quickDownSize");
  r.StaticProperty<&Asset::dataBlockSize>("dataBlockSize");
  r.StaticProperty<&GetWeightComp, &SetWeightComp>("weightComp");
  r.StaticProperty<&GetDataNetPerm, &SetDataNetPerm>("requestDataNetPerm");
  r.Metamethod("__eq", script::ObjectEquals);
  r.EndClass();
}

void RegisterAssetClasses(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  AssetLua::RegisterAssetMetaTag(L);
  AssetLua::RegisterAssetMeta(L);
  AssetLua::RegisterAsset(L);
  AssetLua::RegisterAssetManager(L);
  AssetLua::RegisterAssetHolder(L);
  AssetLua::RegisterAssetStock(L);
  AssetLua::RegisterAssetLoader(L);
  AssetLua::RegisterSingleAssetLoader(L);
  AssetLua::RegisterMultiAssetLoader(L);
  r.EndModule();
}

}  // namespace orlith
