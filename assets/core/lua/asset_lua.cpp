// Script classes of the asset core.

#include "assets/core/lua/asset_lua.h"

#include <optional>
#include <string>
#include <vector>

#include "assets/core/asset.h"
#include "assets/core/asset_holder.h"
#include "assets/core/asset_manager.h"
#include "assets/core/asset_meta.h"
#include "assets/core/asset_stock.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/delegate.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

using engine::Ref;

// ---- shared readers

template <class T>
void PushRef(lua_State* L, const Ref<T>& ref) {
  script::PushObject(L, ref.Get());
}

void PushOptText(lua_State* L, const std::optional<std::string>& text) {
  script::Convert<std::optional<std::string>>::Push(L, text);
}

void PushBytes(lua_State* L, std::optional<std::vector<uint8_t>> bytes) {
  if (!bytes) {
    lua_pushnil(L);
    return;
  }
  script::PushArray(L, std::move(*bytes));
}

template <class T>
void PushList(lua_State* L, std::vector<Ref<T>> items) {
  script::PushArray(L, std::move(items));
}

AssetMetaTag CheckTag(lua_State* L, int index) { return static_cast<AssetMetaTag>(script::CheckEnum(L, index)); }

// The receiver of a member function: an object of class T (another class raises
// the type error); nil or a destroyed one raises "invalid arguments".
template <class T>
T* Self(lua_State* L, std::string_view cls, std::string_view member) {
  if (lua_gettop(L) < 1) script::InvalidArguments(L, cls, member);
  T* self = script::CheckObject<T>(L, 1);
  if (!self) script::InvalidArguments(L, cls, member);
  return self;
}

// A loader: any engine object that implements the loader contract, or nil.
IAssetLoader* CheckLoader(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return nullptr;
  engine::Object* o = script::ToObject(L, index);
  auto* loader = dynamic_cast<IAssetLoader*>(o);
  if (!loader && !(o == nullptr && script::IsObjectUserdata(L, index))) script::TypeError(L, index, "IAssetLoader");
  return loader;
}

// A Lua function as an AssetRequest; the function handle is its identity, so the
// same function added twice is one request.
Asset::AssetRequest CheckRequest(lua_State* L, int index) {
  script::LuaFunctionPtr fn = script::Convert<script::LuaFunctionPtr>::Check(L, index);
  if (!fn) return {};
  script::Delegate<void(Asset*)> call(fn);
  return Asset::AssetRequest(fn.get(), [call](Asset* asset) { call(asset); });
}

// A type argument: a type object or a type name.
bool IsTypeArg(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TSTRING || script::ToType(L, index) != nullptr;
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

bool IsList(lua_State* L, int index) { return script::IsArray(L, index) || lua_type(L, index) == LUA_TTABLE; }

// ==== AssetMeta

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

// ==== Asset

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
struct LuaReleaseHandler {
  script::Delegate<void(int32_t)> call;
  void operator()(int32_t level) const {
    // A closed state's handler stays quiet.
    if (call.Function() && call.Function()->IsAlive()) call(level);
  }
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

// ==== AssetManager

// A property read of a class-wide value.
template <auto Get>
int ManagerGet(lua_State* L) {
  script::Push(L, Get());
  return 1;
}

int ManagerGetTimeOut(lua_State* L) {
  lua_pushnumber(L, AssetManager::TIME_OUT());
  return 1;
}
int ManagerSetTimeOut(lua_State* L) {
  AssetManager::TIME_OUT() = script::CheckInteger(L, 1);
  return 0;
}
int ManagerGetCheckMem(lua_State* L) {
  lua_pushnumber(L, AssetManager::checkMemInterval());
  return 1;
}
int ManagerSetCheckMem(lua_State* L) {
  AssetManager::checkMemInterval() = static_cast<float>(script::CheckNumber(L, 1));
  return 0;
}
int ManagerGetReleaseInterval(lua_State* L) {
  lua_pushnumber(L, AssetManager::releaseInterval());
  return 1;
}
int ManagerSetReleaseInterval(lua_State* L) {
  AssetManager::releaseInterval() = static_cast<float>(script::CheckNumber(L, 1));
  return 0;
}
int ManagerGetMaxParallel(lua_State* L) {
  lua_pushnumber(L, AssetManager::maxParallelCount());
  return 1;
}
int ManagerSetMaxParallel(lua_State* L) {
  AssetManager::set_maxParallelCount(script::CheckInteger(L, 1));
  return 0;
}
int ManagerSetBlank(lua_State* L) {
  AssetManager::set_blankTexture(Ref<engine::Texture2D>(script::CheckObject<engine::Texture2D>(L, 1)));
  return 0;
}
int ManagerSetMainFont(lua_State* L) {
  AssetManager::set_mainFont(Ref<engine::Font>(script::CheckObject<engine::Font>(L, 1)));
  return 0;
}
int ManagerGetGarbageDump(lua_State* L) {
  script::PushObject(L, AssetManager::garbageDump());
  return 1;
}
int ManagerGetDefaultCallback(lua_State* L) {
  lua_pushcfunction(L, [](lua_State*) { return 0; });
  return 1;
}
int ManagerGetOnRelease(lua_State* L) {
  const auto* handler = AssetManager::ScriptReleaseHandler().target<LuaReleaseHandler>();
  script::Convert<script::LuaFunctionPtr>::Push(L, handler ? handler->call.Function() : nullptr);
  return 1;
}
int ManagerSetOnRelease(lua_State* L) {
  auto fn = script::Convert<script::LuaFunctionPtr>::Check(L, 1);
  AssetManager::SetScriptReleaseHandler(
      fn ? AssetManager::ReleaseHandler(LuaReleaseHandler{script::Delegate<void(int32_t)>(fn)})
         : AssetManager::ReleaseHandler());
  return 0;
}

int ManagerApplyUrl(lua_State* L) {
  script::CheckArgs(L, 4, "AssetManager", "ApplyUrl");
  auto part = [&](int i) { return std::string(script::CheckStringOrNil(L, i).value_or(std::string_view())); };
  AssetManager::ApplyUrl(part(1), part(2), part(3), part(4));
  return 0;
}

int ManagerCheckAssetSub(lua_State* L) {
  script::CheckArgs(L, 0, "AssetManager", "CheckAssetSub");
  AssetManager::CheckAssetSub();
  return 0;
}

int ManagerCreatTexture(lua_State* L) {
  int n = lua_gettop(L);
  Ref<engine::Texture2D> texture;
  if (n == 3) {
    texture = AssetManager::CreatTexture(script::CheckInteger(L, 1), script::CheckInteger(L, 2),
                                         static_cast<engine::TextureFormat>(script::CheckEnum(L, 3)));
  } else if (n == 5) {
    texture = AssetManager::CreatTexture(script::CheckInteger(L, 1), script::CheckInteger(L, 2),
                                         script::CheckColor(L, 3),
                                         static_cast<engine::TextureFormat>(script::CheckEnum(L, 4)),
                                         script::CheckBoolean(L, 5));
  } else {
    script::InvalidArguments(L, "AssetManager", "CreatTexture");
  }
  PushRef(L, texture);
  return 1;
}

// One text argument.
template <auto F>
int ManagerOfName(lua_State* L) {
  script::CheckCount(L, 1);
  std::string name(script::CheckString(L, 1));
  if constexpr (std::is_void_v<decltype(F(name))>) {
    F(name);
    return 0;
  } else {
    script::Push(L, F(name));
    return 1;
  }
}

int ManagerDeleteLocalAsset(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "DeleteLocalAsset");
  AssetManager::DeleteLocalAsset(script::CheckString(L, 1));
  return 0;
}

int ManagerFindAssetBundle(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "FindAssetBundle");
  PushRef(L, AssetManager::FindAssetBundle(script::CheckString(L, 1)));
  return 1;
}

template <auto F>
int ManagerFindByTag(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "FindByTag");
  PushList(L, F(CheckTag(L, 1)));
  return 1;
}

int ManagerFindMetaByMark(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "FindMetaByMark");
  PushList(L, AssetManager::FindMetaByMark(script::CheckInteger(L, 1)));
  return 1;
}

int ManagerGetAssetCRCAndVer(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "GetAssetCRCAndVer");
  int32_t version = 0;
  int32_t crc = AssetManager::GetAssetCRCAndVer(std::string(script::CheckString(L, 1)), version);
  lua_pushnumber(L, crc);
  lua_pushnumber(L, version);
  return 2;
}

int ManagerGetAssetCRC(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "GetAssetCRC");
  lua_pushnumber(L, AssetManager::GetAssetCRC(std::string(script::CheckString(L, 1))));
  return 1;
}

int ManagerGetAssetMeta(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "GetAssetMeta");
  PushRef(L, AssetManager::GetAssetMeta(script::CheckString(L, 1)));
  return 1;
}

int ManagerGetAsset(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "GetAsset");
  PushRef(L, AssetManager::GetAsset(script::CheckString(L, 1)));
  return 1;
}

// GetInPath(meta | name | path id).
int ManagerGetInPath(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "GetInPath");
  if (lua_type(L, 1) == LUA_TNUMBER) {
    PushOptText(L, AssetManager::GetInPath(script::CheckInteger(L, 1)));
  } else if (lua_type(L, 1) == LUA_TSTRING) {
    script::PushString(L, AssetManager::GetInPath(script::CheckString(L, 1)));
  } else if (script::IsObjectUserdata(L, 1) || lua_isnil(L, 1)) {
    script::PushString(L, AssetManager::GetInPath(script::CheckObject<AssetMeta>(L, 1)));
  } else {
    script::InvalidArguments(L, "AssetManager", "GetInPath");
  }
  return 1;
}

// GetLoadingProgress(total) -> number; GetLoadingProgress(assets) -> done, progress.
int ManagerGetLoadingProgress(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "GetLoadingProgress");
  if (lua_type(L, 1) == LUA_TNUMBER) {
    lua_pushnumber(L, AssetManager::GetLoadingProgress(script::CheckInteger(L, 1)));
    return 1;
  }
  std::vector<Ref<Asset>> assets;
  if (!lua_isnil(L, 1)) {
    auto list = ToObjectList<Asset>(L, 1);
    if (!list) script::InvalidArguments(L, "AssetManager", "GetLoadingProgress");
    assets = std::move(*list);
  }
  float progress = 0;
  bool done = AssetManager::GetLoadingProgress(assets, progress);
  lua_pushboolean(L, done);
  lua_pushnumber(L, progress);
  return 2;
}

int ManagerInferInDir(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "InferInDir");
  script::PushString(L, AssetManager::InferInDir(script::CheckString(L, 1)));
  return 1;
}

// LoadAsset(name [, loader]).
int ManagerLoadAsset(lua_State* L) {
  int n = lua_gettop(L);
  if (n != 1 && n != 2) script::InvalidArguments(L, "AssetManager", "LoadAsset");
  std::string name(script::CheckString(L, 1));
  PushRef(L, AssetManager::LoadAsset(name, n == 2 ? CheckLoader(L, 2) : nullptr));
  return 1;
}

// LoadAssetAsync(name [, loader | callback]).
int ManagerLoadAssetAsync(lua_State* L) {
  int n = lua_gettop(L);
  if (n != 1 && n != 2) script::InvalidArguments(L, "AssetManager", "LoadAssetAsync");
  std::string name(script::CheckString(L, 1));
  Ref<Asset> asset;
  if (n == 1 || lua_isnil(L, 2)) {
    asset = AssetManager::LoadAssetAsync(name);
  } else if (lua_type(L, 2) == LUA_TFUNCTION) {
    asset = AssetManager::LoadAssetAsync(name, CheckRequest(L, 2));
  } else {
    asset = AssetManager::LoadAssetAsync(name, CheckLoader(L, 2));
  }
  PushRef(L, asset);
  return 1;
}

template <bool Any>
int ManagerLoadByTag(lua_State* L) {
  int n = lua_gettop(L);
  const char* member = Any ? "LoadAssetByAnyTag" : "LoadAssetByTag";
  if (n != 1 && n != 2) script::InvalidArguments(L, "AssetManager", member);
  AssetMetaTag tag = CheckTag(L, 1);
  if (n == 2) {
    IAssetLoader* loader = CheckLoader(L, 2);
    Any ? AssetManager::LoadAssetByAnyTag(tag, loader) : AssetManager::LoadAssetByTag(tag, loader);
    return 0;
  }
  auto assets = Any ? AssetManager::LoadAssetByAnyTag(tag) : AssetManager::LoadAssetByTag(tag);
  if (!assets) {
    lua_pushnil(L);
  } else {
    PushList(L, std::move(*assets));
  }
  return 1;
}

template <class T, Ref<T> (*F)(std::string_view)>
int ManagerLoadTyped(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "Load");
  PushRef(L, F(script::CheckString(L, 1)));
  return 1;
}

int ManagerLoadTexture(lua_State* L) {
  int n = lua_gettop(L);
  if (n != 1 && n != 2) script::InvalidArguments(L, "AssetManager", "LoadTexture");
  PushRef(L, AssetManager::LoadTexture(script::CheckString(L, 1), n == 1 || script::CheckBoolean(L, 2)));
  return 1;
}

int ManagerLoadText(lua_State* L) {
  script::CheckArgs(L, 2, "AssetManager", "LoadText");
  PushOptText(L, AssetManager::LoadText(script::CheckString(L, 1), script::CheckBoolean(L, 2)));
  return 1;
}

template <std::optional<std::vector<uint8_t>> (*F)(std::string_view, bool)>
int ManagerBytes(lua_State* L) {
  script::CheckArgs(L, 2, "AssetManager", "LoadData");
  std::string name(script::CheckString(L, 1));
  PushBytes(L, F(name, script::CheckBoolean(L, 2)));
  return 1;
}

// Load(name, type | typeName).
int ManagerLoad(lua_State* L) {
  script::CheckArgs(L, 2, "AssetManager", "Load");
  if (!IsTypeArg(L, 2)) script::InvalidArguments(L, "AssetManager", "Load");
  std::string name(script::CheckString(L, 1));
  if (const engine::Type* type = script::ToType(L, 2)) {
    PushRef(L, AssetManager::Load(name, *type));
  } else {
    PushRef(L, AssetManager::Load(name, script::CheckString(L, 2)));
  }
  return 1;
}

// PackTextures(textures, unloadTexs, padding, maxSize) -> rects, material.
int ManagerPackTextures(lua_State* L) {
  script::CheckArgs(L, 4, "AssetManager", "PackTextures");
  auto textures = ToObjectList<engine::Texture2D>(L, 1);
  if (!textures) script::InvalidArguments(L, "AssetManager", "PackTextures");
  Ref<engine::Material> material;
  std::vector<engine::Rect> rects = AssetManager::PackTextures(*textures, material, script::CheckBoolean(L, 2),
                                                               script::CheckInteger(L, 3), script::CheckInteger(L, 4));
  script::PushArray(L, std::move(rects));
  PushRef(L, material);
  return 2;
}

int ManagerReleaseAsset(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "ReleaseAsset");
  AssetManager::ReleaseAsset(script::CheckInteger(L, 1));
  return 0;
}

int ManagerSetAssetMeta(lua_State* L) {
  script::CheckArgs(L, 7, "AssetManager", "SetAssetMeta");
  std::string name(script::CheckString(L, 1));
  int32_t ver = script::CheckInteger(L, 2);
  std::string crc(script::CheckStringOrNil(L, 3).value_or(std::string_view()));
  int32_t size = script::CheckInteger(L, 4);
  AssetMetaTag tag = CheckTag(L, 5);
  std::string sub(script::CheckStringOrNil(L, 6).value_or(std::string_view()));
  PushRef(L, AssetManager::SetAssetMeta(name, ver, crc, size, tag, sub, script::CheckInteger(L, 7)));
  return 1;
}

int ManagerSetSub(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "SetSub");
  AssetManager::SetSub(script::CheckStringOrNil(L, 1).value_or(std::string_view()));
  return 0;
}

int ManagerSyncFromJson(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "SyncFromJson");
  // A malformed list throws the library's format error; the guard turns it into
  // a Lua error with its message.
  AssetManager::SyncFromJson(script::CheckStringOrNil(L, 1).value_or(std::string_view()));
  return 0;
}

int ManagerUnLoadAsset(lua_State* L) {
  int n = lua_gettop(L);
  if (n != 1 && n != 2) script::InvalidArguments(L, "AssetManager", "UnLoadAsset");
  AssetManager::UnLoadAsset(script::CheckString(L, 1), n == 2 && script::CheckBoolean(L, 2));
  return 0;
}

template <class T, void (*One)(T*), const char* Member>
int ManagerUnload(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", Member);
  if (IsList(L, 1)) {
    auto list = ToObjectList<T>(L, 1);
    if (!list) script::InvalidArguments(L, "AssetManager", Member);
    for (const auto& item : *list) One(item.Get());
    return 0;
  }
  One(script::CheckObject<T>(L, 1));
  return 0;
}

void UnloadOneTexture(engine::Texture* t) { AssetManager::UnLoadTexture(t); }
void UnloadOneMaterial(engine::Material* m) { AssetManager::UnLoadMaterial(m); }
void UnloadOneObject(engine::Object* o) { AssetManager::UnLoadObject(o); }
constexpr char kUnLoadTexture[] = "UnLoadTexture";
constexpr char kUnLoadMaterial[] = "UnLoadMaterial";
constexpr char kUnLoadMaterials[] = "UnLoadMaterials";
constexpr char kUnLoadObject[] = "UnLoadObject";

// ==== AssetStock

int StockGetAsset(lua_State* L) {
  script::CheckArgs(L, 3, "AssetStock", "GetAsset");
  AssetStock* self = Self<AssetStock>(L, "AssetStock", "GetAsset");
  std::string name(script::CheckString(L, 2));
  PushRef(L, self->GetAsset(name, script::CheckType(L, 3)));
  return 1;
}

int StockGetRefs(lua_State* L) {
  AssetStock* self = Self<AssetStock>(L, "AssetStock", "refs");
  script::PushArray(L, self->refs);
  return 1;
}

int StockSetRefs(lua_State* L) {
  AssetStock* self = Self<AssetStock>(L, "AssetStock", "refs");
  if (lua_isnil(L, 2)) {
    self->refs.clear();
    return 0;
  }
  auto list = ToObjectList<engine::Object>(L, 2);
  if (!list) script::TypeError(L, 2, "Object[]");
  self->refs = std::move(*list);
  return 0;
}

}  // namespace

void AssetLua::RegisterAssetMetaTag(lua_State* L) {
  script::Registrar r(L);
  r.BeginEnum("AssetMetaTag");
  r.EnumValue("None", 0);
  r.EnumValue("PreLoad", 1);
  r.EnumValue("Async", 2);
  r.EnumValue("Fixed", 4);
  r.EnumValue("HasSub", 8);
  r.EnumValue("IsExt", 4096);
  r.EnumValue("CrcChecked", 8192);
  r.EndEnum();
}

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

void AssetLua::RegisterAssetManager(lua_State* L) {
  using M = AssetManager;
  script::Registrar r(L);
  r.BeginClass<AssetManager>("AssetManager");
  r.Function("ApplyUrl", ManagerApplyUrl);
  r.Function("CheckAssetSub", ManagerCheckAssetSub);
  r.Function("CreatTexture", ManagerCreatTexture);
  r.Function("DeleteLocalAsset", ManagerDeleteLocalAsset);
  r.Function("FindAssetBundle", ManagerFindAssetBundle);
  r.Function("FindAssetByTag", ManagerFindByTag<&M::FindAssetByTag>);
  r.Function("FindMetaByAnyTag", ManagerFindByTag<&M::FindMetaByAnyTag>);
  r.Function("FindMetaByMark", ManagerFindMetaByMark);
  r.Function("FindMetaByTag", ManagerFindByTag<&M::FindMetaByTag>);
  r.Function("GetAssetCRCAndVer", ManagerGetAssetCRCAndVer);
  r.Function("GetAssetCRC", ManagerGetAssetCRC);
  r.Function("GetAssetMeta", ManagerGetAssetMeta);
  r.Function("GetAsset", ManagerGetAsset);
  r.Function("GetInPath", ManagerGetInPath);
  r.Function("GetLoadingProgress", ManagerGetLoadingProgress);
  r.Function("InferInDir", ManagerInferInDir);
  r.Function("LoadAssetAsync", ManagerLoadAssetAsync);
  r.Function("LoadAssetByAnyTag", ManagerLoadByTag<true>);
  r.Function("LoadAssetByTag", ManagerLoadByTag<false>);
  r.Function("LoadAsset", ManagerLoadAsset);
  r.Function("LoadAudioClip", ManagerLoadTyped<engine::AudioClip, &M::LoadAudioClip>);
  r.Function("LoadBytes", ManagerBytes<&M::LoadBytes>);
  r.Function("LoadData", ManagerBytes<&M::LoadData>);
  r.Function("LoadExtData", ManagerBytes<&M::LoadExtData>);
  r.Function("LoadInData", ManagerBytes<&M::LoadInData>);
  r.Function("LoadMaterial", ManagerLoadTyped<engine::Material, &M::LoadMaterial>);
  r.Function("LoadPrefab", ManagerLoadTyped<engine::GameObject, &M::LoadPrefab>);
  r.Function("LoadTextAsset", ManagerLoadTyped<engine::TextAsset, &M::LoadTextAsset>);
  r.Function("LoadText", ManagerLoadText);
  r.Function("LoadTexture", ManagerLoadTexture);
  r.Function("Load", ManagerLoad);
  r.Function("PackTextures", ManagerPackTextures);
  r.Function("ReleaseAsset", ManagerReleaseAsset);
  r.Function("SetAssetMeta", ManagerSetAssetMeta);
  r.Function("SetSub", ManagerSetSub);
  r.Function("SyncFromJson", ManagerSyncFromJson);
  r.Function("UnLoadAsset", ManagerUnLoadAsset);
  r.Function("UnLoadMaterial", ManagerUnload<engine::Material, &UnloadOneMaterial, kUnLoadMaterial>);
  r.Function("UnLoadMaterials", ManagerUnload<engine::Material, &UnloadOneMaterial, kUnLoadMaterials>);
  r.Function("UnLoadObject", ManagerUnload<engine::Object, &UnloadOneObject, kUnLoadObject>);
  r.Function("UnLoadTexture", ManagerUnload<engine::Texture, &UnloadOneTexture, kUnLoadTexture>);

  r.StaticProperty("baseAssetVersion", ManagerGet<&M::baseAssetVersion>);
  r.StaticProperty("blankTexture", ManagerGet<&M::blankTexture>);
  r.StaticProperty("commonShader", ManagerGet<&M::commonShader>);
  r.StaticProperty("datPath", ManagerGet<&M::datPath>);
  r.StaticProperty("datUrl", ManagerGet<&M::datUrl>);
  r.StaticProperty("defaultAvatar", ManagerGet<&M::defaultAvatar>);
  r.StaticProperty("defaultCallback", ManagerGetDefaultCallback);
  r.StaticProperty("defaultTexture", ManagerGet<&M::defaultTexture>);
  r.StaticProperty("garbageDump", ManagerGetGarbageDump);
  r.StaticProperty("hasWebAsset", ManagerGet<&M::hasWebAsset>);
  r.StaticProperty("isDataNet", ManagerGet<&M::isDataNet>);
  r.StaticProperty("loadingCount", ManagerGet<&M::loadingCount>);
  r.StaticProperty("loadingProgress", ManagerGet<&M::loadingProgress>);
  r.StaticProperty("loadingTexture", ManagerGet<&M::loadingTexture>);
  r.StaticProperty("resPath", ManagerGet<&M::resPath>);
  r.StaticProperty("resUrl", ManagerGet<&M::resUrl>);
  r.StaticProperty("rootPath", ManagerGet<&M::rootPath>);
  r.StaticProperty("rootUrl", ManagerGet<&M::rootUrl>);
  r.StaticProperty("streamPath", ManagerGet<&M::streamPath>);
  r.StaticProperty("subDir", ManagerGet<&M::subDir>);
  r.StaticProperty("subDirIndex", ManagerGet<&M::subDirIndex>);
  r.StaticProperty("subName", ManagerGet<&M::subName>);
  r.StaticProperty("svrPath", ManagerGet<&M::svrPath>);
  r.StaticProperty("svrUrl", ManagerGet<&M::svrUrl>);
  r.StaticProperty("tempPath", ManagerGet<&M::tempPath>);
  r.StaticProperty("userPath", ManagerGet<&M::userPath>);
  r.StaticProperty("userRecPath", ManagerGet<&M::userRecPath>);
  r.StaticProperty("voicePath", ManagerGet<&M::voicePath>);
  r.StaticProperty("TIME_OUT", ManagerGetTimeOut, ManagerSetTimeOut);
  r.StaticProperty("_blankTexture", ManagerGet<&M::blankTexture>, ManagerSetBlank);
  r.StaticProperty("checkMemInterval", ManagerGetCheckMem, ManagerSetCheckMem);
  r.StaticProperty("mainFont", ManagerGet<&M::mainFont>, ManagerSetMainFont);
  r.StaticProperty("maxParallelCount", ManagerGetMaxParallel, ManagerSetMaxParallel);
  r.StaticProperty("onReleaseAsset", ManagerGetOnRelease, ManagerSetOnRelease);
  r.StaticProperty("releaseInterval", ManagerGetReleaseInterval, ManagerSetReleaseInterval);
  r.EndClass();
}

void AssetLua::RegisterAssetHolder(lua_State* L) {
  // No members of its own: the class gives holders their name in scripts.
  script::Registrar r(L);
  r.BeginClass<AssetHolder>("AssetHolder");
  r.EndClass();
}

void AssetLua::RegisterAssetStock(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<AssetStock>("AssetStock");
  r.Function("GetAsset", StockGetAsset);
  r.Property("refs", StockGetRefs, StockSetRefs);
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
