// The asset functions and data variables of the script class "LuaCmp": loads,
// fetches and releases through the component's LuaAssetLoader, the name of the
// table function that hears of finished loads, and the component's authored data.
//
// The four asset functions read the component with the checked read (another class
// is an argument error); the variables read it unchecked and treat anything else as
// none. Names are Lua strings only: numbers give no name.

#include <optional>
#include <string>

#include "components/core/lua_asset_loader.h"
#include "components/core/lua_cmp.h"
#include "components/core/lua_cmp_members.h"
#include "host/lua/lua_util.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"

namespace orlith {

namespace {

// Present: alive. The checked read: nil and destroyed give none, other kinds raise.
LuaCmp* Checked(lua_State* L) { return script::CheckObject<LuaCmp>(L, 1); }

// The unchecked read.
LuaCmp* Unchecked(lua_State* L) {
  auto* cmp = dynamic_cast<LuaCmp*>(script::ToObject(L, 1));
  return cmp && !cmp->destroyed() ? cmp : nullptr;
}

std::string NameAt(lua_State* L, int index) { return LuaUtil::AsString(L, index).value_or(std::string()); }

}  // namespace

int LuaCmpMembers::LoadAssetAsync(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) script::RaiseError(L, "LuaCmp.LoadAssetAsync(LuaCmp luaCmp, String assetName) requires at least 2 params");
  LuaCmp* cmp = Checked(L);
  LuaAssetLoader* loader = cmp ? cmp->EnsureAssetLoader() : nullptr;
  if (!loader) {
    lua_pushnil(L);
    return 1;
  }
  if (n == 2) {
    script::PushObject(L, loader->LoadAsync(NameAt(L, 2)));
    return 1;
  }
  engine::Ref<LuaAssetLoader> keep(loader);
  for (int i = 2; i <= n && keep.Live(); ++i) loader->LoadAsync(NameAt(L, i));
  script::PushObject(L, keep);
  return 1;
}

int LuaCmpMembers::LoadAsset(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) script::CountError(L);
  LuaCmp* cmp = Checked(L);
  LuaAssetLoader* loader = cmp ? cmp->EnsureAssetLoader() : nullptr;
  engine::Ref<Asset> asset = loader ? loader->Load(NameAt(L, 2)) : engine::Ref<Asset>();
  if (!asset.Live()) {
    lua_pushnil(L);
  } else if (n >= 3 && !lua_isnil(L, 3)) {
    const engine::Type* type = script::CheckType(L, 3);
    script::PushObject(L, type ? asset->GetAsset(*type) : engine::Ref<engine::Object>());
  } else {
    script::PushObject(L, asset);
  }
  return 1;
}

int LuaCmpMembers::GetAsset(lua_State* L) {
  const int n = lua_gettop(L);
  LuaCmp* cmp = n >= 2 ? Checked(L) : nullptr;
  LuaAssetLoader* loader = cmp ? cmp->assetLoader() : nullptr;
  if (!loader) {
    lua_pushnil(L);
  } else if (n >= 3 && !lua_isnil(L, 3)) {
    const engine::Type* type = script::CheckType(L, 3);
    script::PushObject(L, loader->GetAsset(NameAt(L, 2), type));
  } else {
    script::PushObject(L, loader->GetAsset(NameAt(L, 2)));
  }
  return 1;
}

int LuaCmpMembers::DisposeAsset(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0) return 0;
  LuaCmp* cmp = Checked(L);
  LuaAssetLoader* loader = cmp ? cmp->assetLoader() : nullptr;
  if (!loader) return 0;
  if (n == 1) {
    loader->Dispose();
    return 0;
  }
  engine::Ref<LuaAssetLoader> keep(loader);
  for (int i = 2; i <= n && keep.Live(); ++i) loader->Dispose(NameAt(L, i), false);
  return 0;
}

int LuaCmpMembers::GetSrf(lua_State* L) {
  LuaCmp* cmp = lua_gettop(L) >= 1 ? Unchecked(L) : nullptr;
  if (cmp && cmp->mSrf.Live()) return cmp->mSrf->Decode(L);
  lua_pushnil(L);
  return 1;
}

int LuaCmpMembers::GetAssetLoader(lua_State* L) {
  LuaCmp* cmp = lua_gettop(L) >= 1 ? Unchecked(L) : nullptr;
  if (cmp) {
    script::PushObject(L, cmp->mAssetLoader);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int LuaCmpMembers::GetOnAssetLoad(lua_State* L) {
  LuaCmp* cmp = lua_gettop(L) >= 1 ? Unchecked(L) : nullptr;
  LuaAssetLoader* loader = cmp ? cmp->assetLoader() : nullptr;
  if (loader && !loader->onLuaAssetLoad.empty()) {
    lua_pushlstring(L, loader->onLuaAssetLoad.data(), loader->onLuaAssetLoad.size());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int LuaCmpMembers::SetOnAssetLoad(lua_State* L) {
  script::CheckCount(L, 2);
  LuaCmp* cmp = Unchecked(L);
  LuaAssetLoader* loader = cmp ? cmp->EnsureAssetLoader() : nullptr;
  if (!loader) return 0;
  loader->onLuaAssetLoad = std::string(script::CheckStringOrNil(L, 2).value_or(std::string_view()));
  loader->lua = engine::Ref<LuaCmp>(cmp);
  return 0;
}

}  // namespace orlith
