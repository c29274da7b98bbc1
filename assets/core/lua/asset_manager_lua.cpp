// Script class AssetManager (class-wide members).

#include "assets/core/lua/asset_lua.h"

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "assets/core/asset_meta.h"
#include "assets/core/lua/detail/asset_lua_common.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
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

using namespace detail;

// ---- readers and pushers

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

// An asset name or data file name: each becomes part of a file path, so one holding
// a NUL byte is refused by the path check and the function gives its failure result.
std::optional<std::string> NameArg(lua_State* L, const char* function) {
  auto name = script::CheckPath(L, 1, function);
  if (!name) return std::nullopt;
  return std::string(*name);
}

bool IsList(lua_State* L, int index) { return script::IsArray(L, index) || lua_type(L, index) == LUA_TTABLE; }

// ---- the class

struct LuaReleaseHandler {
  script::Delegate<void(int32_t)> call;
  void operator()(int32_t level) const {
    // A closed state's handler stays quiet.
    if (call.Function() && call.Function()->IsAlive()) call(level);
  }
};

// Writes a class-wide setting the manager hands out by reference.
template <auto Place>
void SetPlace(std::remove_reference_t<decltype(Place())> value) {
  Place() = value;
}

int ManagerGetDefaultCallback(lua_State* L) {
  lua_pushcfunction(L, [](lua_State*) { return 0; });
  return 1;
}
script::LuaFunctionPtr GetOnRelease() {
  const auto* handler = AssetManager::ScriptReleaseHandler().target<LuaReleaseHandler>();
  return handler ? handler->call.Function() : nullptr;
}
void SetOnRelease(script::LuaFunctionPtr fn) {
  AssetManager::SetScriptReleaseHandler(
      fn ? AssetManager::ReleaseHandler(LuaReleaseHandler{script::Delegate<void(int32_t)>(fn)})
         : AssetManager::ReleaseHandler());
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

int ManagerDeleteLocalAsset(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "DeleteLocalAsset");
  if (auto name = NameArg(L, "AssetManager.DeleteLocalAsset")) AssetManager::DeleteLocalAsset(*name);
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
  auto name = NameArg(L, "AssetManager.LoadAsset");
  IAssetLoader* loader = n == 2 ? CheckLoader(L, 2) : nullptr;
  PushRef(L, name ? AssetManager::LoadAsset(*name, loader) : Ref<Asset>());
  return 1;
}

// LoadAssetAsync(name [, loader | callback]).
int ManagerLoadAssetAsync(lua_State* L) {
  int n = lua_gettop(L);
  if (n != 1 && n != 2) script::InvalidArguments(L, "AssetManager", "LoadAssetAsync");
  auto name = NameArg(L, "AssetManager.LoadAssetAsync");
  Ref<Asset> asset;
  if (!name) {
    // refused: no asset, and the callback is never called
  } else if (n == 1 || lua_isnil(L, 2)) {
    asset = AssetManager::LoadAssetAsync(*name);
  } else if (lua_type(L, 2) == LUA_TFUNCTION) {
    asset = AssetManager::LoadAssetAsync(*name, CheckRequest(L, 2));
  } else {
    asset = AssetManager::LoadAssetAsync(*name, CheckLoader(L, 2));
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

template <class T, Ref<T> (*F)(std::string_view), const char* kName>
int ManagerLoadTyped(lua_State* L) {
  script::CheckArgs(L, 1, "AssetManager", "Load");
  auto name = NameArg(L, kName);
  PushRef(L, name ? F(*name) : Ref<T>());
  return 1;
}
constexpr char kLoadAudioClip[] = "AssetManager.LoadAudioClip", kLoadMaterial[] = "AssetManager.LoadMaterial",
               kLoadPrefab[] = "AssetManager.LoadPrefab", kLoadTextAsset[] = "AssetManager.LoadTextAsset";

int ManagerLoadTexture(lua_State* L) {
  int n = lua_gettop(L);
  if (n != 1 && n != 2) script::InvalidArguments(L, "AssetManager", "LoadTexture");
  auto name = NameArg(L, "AssetManager.LoadTexture");
  const bool keep = n == 1 || script::CheckBoolean(L, 2);
  PushRef(L, name ? AssetManager::LoadTexture(*name, keep) : Ref<engine::Texture2D>());
  return 1;
}

int ManagerLoadText(lua_State* L) {
  script::CheckArgs(L, 2, "AssetManager", "LoadText");
  auto name = NameArg(L, "AssetManager.LoadText");
  const bool unLoad = script::CheckBoolean(L, 2);
  PushOptText(L, name ? AssetManager::LoadText(*name, unLoad) : std::nullopt);
  return 1;
}

template <std::optional<std::vector<uint8_t>> (*F)(std::string_view, bool), const char* kName>
int ManagerBytes(lua_State* L) {
  script::CheckArgs(L, 2, "AssetManager", "LoadData");
  auto name = NameArg(L, kName);
  const bool flag = script::CheckBoolean(L, 2);
  PushBytes(L, name ? F(*name, flag) : std::nullopt);
  return 1;
}
constexpr char kLoadBytes[] = "AssetManager.LoadBytes", kLoadData[] = "AssetManager.LoadData",
               kLoadExtData[] = "AssetManager.LoadExtData", kLoadInData[] = "AssetManager.LoadInData";

// Load(name, type | typeName).
int ManagerLoad(lua_State* L) {
  script::CheckArgs(L, 2, "AssetManager", "Load");
  if (!IsTypeArg(L, 2)) script::InvalidArguments(L, "AssetManager", "Load");
  auto name = NameArg(L, "AssetManager.Load");
  if (!name) {
    lua_pushnil(L);
  } else if (const engine::Type* type = script::ToType(L, 2)) {
    PushRef(L, AssetManager::Load(*name, *type));
  } else {
    PushRef(L, AssetManager::Load(*name, script::CheckString(L, 2)));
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
  // The meta's name is the file name of its package.
  auto name = NameArg(L, "AssetManager.SetAssetMeta");
  int32_t ver = script::CheckInteger(L, 2);
  std::string crc(script::CheckStringOrNil(L, 3).value_or(std::string_view()));
  int32_t size = script::CheckInteger(L, 4);
  AssetMetaTag tag = CheckTag(L, 5);
  std::string sub(script::CheckStringOrNil(L, 6).value_or(std::string_view()));
  const int32_t mark = script::CheckInteger(L, 7);
  PushRef(L, name ? AssetManager::SetAssetMeta(*name, ver, crc, size, tag, sub, mark) : Ref<AssetMeta>());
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

}  // namespace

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
  r.Function("LoadAudioClip", ManagerLoadTyped<engine::AudioClip, &M::LoadAudioClip, kLoadAudioClip>);
  r.Function("LoadBytes", ManagerBytes<&M::LoadBytes, kLoadBytes>);
  r.Function("LoadData", ManagerBytes<&M::LoadData, kLoadData>);
  r.Function("LoadExtData", ManagerBytes<&M::LoadExtData, kLoadExtData>);
  r.Function("LoadInData", ManagerBytes<&M::LoadInData, kLoadInData>);
  r.Function("LoadMaterial", ManagerLoadTyped<engine::Material, &M::LoadMaterial, kLoadMaterial>);
  r.Function("LoadPrefab", ManagerLoadTyped<engine::GameObject, &M::LoadPrefab, kLoadPrefab>);
  r.Function("LoadTextAsset", ManagerLoadTyped<engine::TextAsset, &M::LoadTextAsset, kLoadTextAsset>);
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

  r.StaticProperty<&M::baseAssetVersion>("baseAssetVersion");
  r.StaticProperty<&M::blankTexture>("blankTexture");
  r.StaticProperty<&M::commonShader>("commonShader");
  r.StaticProperty<&M::datPath>("datPath");
  r.StaticProperty<&M::datUrl>("datUrl");
  r.StaticProperty<&M::defaultAvatar>("defaultAvatar");
  r.StaticProperty("defaultCallback", ManagerGetDefaultCallback);
  r.StaticProperty<&M::defaultTexture>("defaultTexture");
  r.StaticProperty<&M::garbageDump>("garbageDump");
  r.StaticProperty<&M::hasWebAsset>("hasWebAsset");
  r.StaticProperty<&M::isDataNet>("isDataNet");
  r.StaticProperty<&M::loadingCount>("loadingCount");
  r.StaticProperty<&M::loadingProgress>("loadingProgress");
  r.StaticProperty<&M::loadingTexture>("loadingTexture");
  r.StaticProperty<&M::resPath>("resPath");
  r.StaticProperty<&M::resUrl>("resUrl");
  r.StaticProperty<&M::rootPath>("rootPath");
  r.StaticProperty<&M::rootUrl>("rootUrl");
  r.StaticProperty<&M::streamPath>("streamPath");
  r.StaticProperty<&M::subDir>("subDir");
  r.StaticProperty<&M::subDirIndex>("subDirIndex");
  r.StaticProperty<&M::subName>("subName");
  r.StaticProperty<&M::svrPath>("svrPath");
  r.StaticProperty<&M::svrUrl>("svrUrl");
  r.StaticProperty<&M::tempPath>("tempPath");
  r.StaticProperty<&M::userPath>("userPath");
  r.StaticProperty<&M::userRecPath>("userRecPath");
  r.StaticProperty<&M::voicePath>("voicePath");
  r.StaticProperty<&M::TIME_OUT, &SetPlace<&M::TIME_OUT>>("TIME_OUT");
  r.StaticProperty<&M::blankTexture, &M::set_blankTexture>("_blankTexture");
  r.StaticProperty<&M::checkMemInterval, &SetPlace<&M::checkMemInterval>>("checkMemInterval");
  r.StaticProperty<&M::mainFont, &M::set_mainFont>("mainFont");
  r.StaticProperty<&M::maxParallelCount, &M::set_maxParallelCount>("maxParallelCount");
  r.StaticProperty<&GetOnRelease, &SetOnRelease>("onReleaseAsset");
  r.StaticProperty<&M::releaseInterval, &SetPlace<&M::releaseInterval>>("releaseInterval");
  r.EndClass();
}

}  // namespace orlith
