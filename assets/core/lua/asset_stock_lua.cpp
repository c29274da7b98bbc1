// Script class AssetStock.

#include "assets/core/lua/asset_lua.h"

#include <string>

#include "assets/core/asset_stock.h"
#include "assets/core/lua/detail/asset_lua_common.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

using namespace detail;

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

void AssetLua::RegisterAssetStock(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<AssetStock>("AssetStock");
  r.Function("GetAsset", StockGetAsset);
  r.Property("refs", StockGetRefs, StockSetRefs);
  r.Metamethod("__eq", script::ObjectEquals);
  r.EndClass();
}

}  // namespace orlith
