/*
 * Holds no widget logic of its own: it binds a property getter and a function of other classes
 * through one Registrar.
 */
#include "components/extend/go_cmp_reg.h"

#include "components/extend/lua_cmp_extend.h"
#include "components/toolkit/toolkit_lua_extend.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/widget.h"

namespace orlith {

void GoCmpReg(lua_State* L) {
  script::Registrar r(L);
  r.Property("widget", &LuaCmpExtend::GetCmp<toolkit::Widget>);
  r.Function("AddWidget", &ToolkitLuaExtend::AddWidget);
}

}  // namespace orlith
