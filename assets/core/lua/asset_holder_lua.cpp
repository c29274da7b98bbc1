// Script class AssetHolder.

#include "assets/core/lua/asset_lua.h"

#include "assets/core/asset_holder.h"
#include "platform/script/registrar.h"

namespace orlith {

void AssetLua::RegisterAssetHolder(lua_State* L) {
  // No members of its own: the class gives holders their name in scripts.
  script::Registrar r(L);
  r.BeginClass<AssetHolder>("AssetHolder");
  r.EndClass();
}

}  // namespace orlith
