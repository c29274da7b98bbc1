// Script class Asset, and the registration of all the asset core's classes.

#include "assets/core/lua/asset_lua.h"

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
    PushRef(L, Asset::New(std::string(script::CheckString(L, 1))));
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
  Asset* self = Self<Asset>(L, "Asset", "GetAsset");
  int n = lua_gettop(L);
  Ref<engine::Object> found;
  if (n == 2 && IsTypeArg(L, 2)) {
    if (const engine::Type* type = script::ToType(L, 2)) {
      found = self->GetAsset(*type);
    } else {
      found = self->GetAsset(script::CheckString(L, 2));
    }
  } else if (n == 3 && lua_type(L, 2) == LUA_TSTRING && IsTypeArg(L, 3)) {
    std::string assetName(script::CheckString(L, 2));
    if (const engine::Type* type = script::ToType(L, 3)) {
      found = self->GetAsset(assetName, *type);
    } else {
      found = self->GetAsset(assetName, script::CheckString(L, 3));
    }
  } else {
    script::InvalidArguments(L, "Asset", "GetAsset");
  }
  PushRef(L, found);
  return 1;
}

int AssetDoneAndProcess(lua_State* L) {
  script::CheckArgs(L, 1, "Asset", "doneAndProcess");
  float progress = 0;
  bool done = Self<Asset>(L, "Asset", "doneAndProcess")->doneAndProcess(progress);
  lua_pushboolean(L, done);
  lua_pushnumber(L, progress);
  return 2;
}

// Read-only properties.
template <auto Get>
int AssetGet(lua_State* L) {
  Asset* self = Self<Asset>(L, "Asset", "get");
  script::Push(L, Get(*self));
  return 1;
}

int AssetGetProcessMsg(lua_State* L) {
  script::PushString(L, Self<Asset>(L, "Asset", "processMsg")->processMsg());
  return 1;
}
int AssetSetProcessMsg(lua_State* L) {
  Asset* self = Self<Asset>(L, "Asset", "processMsg");
  auto text = script::CheckStringOrNil(L, 2);
  self->set_processMsg(text ? std::string(*text) : std::string());
  return 0;
}

// Class-wide integers.
template <int32_t* V>
int GetStaticInt(lua_State* L) {
  lua_pushnumber(L, *V);
  return 1;
}
template <int32_t* V>
int SetStaticInt(lua_State* L) {
  *V = script::CheckInteger(L, 1);
  return 0;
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

int GetWeightComp(lua_State* L) {
  const auto* comp = Asset::weightComp().target<LuaWeightComp>();
  script::Convert<script::LuaFunctionPtr>::Push(L, comp ? comp->call.Function() : nullptr);
  return 1;
}
int SetWeightComp(lua_State* L) {
  auto fn = script::Convert<script::LuaFunctionPtr>::Check(L, 1);
  Asset::weightComp() = fn ? Asset::WeightComp(LuaWeightComp{script::Delegate<int32_t(Asset*, Asset*)>(fn)})
                           : Asset::WeightComp();
  return 0;
}
int GetDataNetPerm(lua_State* L) {
  const auto* request = Asset::requestDataNetPerm().target<LuaDataNetRequest>();
  script::Convert<script::LuaFunctionPtr>::Push(L, request ? request->call.Function() : nullptr);
  return 1;
}
int SetDataNetPerm(lua_State* L) {
  auto fn = script::Convert<script::LuaFunctionPtr>::Check(L, 1);
  Asset::requestDataNetPerm() = fn ? Asset::DataNetPermRequest(LuaDataNetRequest{script::Delegate<void(Asset*)>(fn)})
                                   : Asset::DataNetPermRequest();
  return 0;
}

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
  r.Property("name", AssetGet<[](Asset& a) { return a.mName; }>);
  r.Property("meta", AssetGet<[](Asset& a) { return a.mMeta; }>);
  r.Property("size", AssetGet<[](Asset& a) { return a.size(); }>);
  r.Property("useCount", AssetGet<[](Asset& a) { return a.useCount(); }>);
  r.Property("process", AssetGet<[](Asset& a) { return a.process(); }>);
  r.Property("res", AssetGet<[](Asset& a) { return a.res(); }>);
  r.Property("isDone", AssetGet<[](Asset& a) { return a.isDone(); }>);
  r.Property("isTimeOut", AssetGet<[](Asset& a) { return a.isTimeOut(); }>);
  r.Property("isExternal", AssetGet<[](Asset& a) { return a.isExternal(); }>);
  r.Property("isInvalid", AssetGet<[](Asset& a) { return a.isInvalid(); }>);
  r.Property("hasLoader", AssetGet<[](Asset& a) { return a.hasLoader(); }>);
  r.Property("hasCallback", AssetGet<[](Asset& a) { return a.hasCallback(); }>);
  r.Property("hasRefer", AssetGet<[](Asset& a) { return a.hasRefer(); }>);
  r.Property("prefab", AssetGet<[](Asset& a) { return a.prefab(); }>);
  r.Property("texture", AssetGet<[](Asset& a) { return a.texture(); }>);
  r.Property("material", AssetGet<[](Asset& a) { return a.material(); }>);
  r.Property("audio", AssetGet<[](Asset& a) { return a.audio(); }>);
  r.Property("text", AssetGet<[](Asset& a) { return a.text(); }>);
  r.Property("processMsg", AssetGetProcessMsg, AssetSetProcessMsg);
  r.StaticProperty("aysncDownSize", GetStaticInt<&Asset::aysncDownSize>, SetStaticInt<&Asset::aysncDownSize>);
  r.StaticProperty("quickDownSize", GetStaticInt<&Asset::quickDownSize>, SetStaticInt<&Asset::quickDownSize>);
  r.StaticProperty("dataBlockSize", GetStaticInt<&Asset::dataBlockSize>, SetStaticInt<&Asset::dataBlockSize>);
  r.StaticProperty("weightComp", GetWeightComp, SetWeightComp);
  r.StaticProperty("requestDataNetPerm", GetDataNetPerm, SetDataNetPerm);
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
  r.EndModule();
}

}  // namespace orlith
