// Script enum AssetMetaTag.

#include "assets/core/lua/asset_lua.h"

#include "assets/core/asset_meta.h"
#include "platform/script/registrar.h"

namespace orlith {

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

}  // namespace orlith
