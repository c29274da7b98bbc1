#include "widgets/layout/nui_wrap_layouts_lua.h"

#include "host/lua/engine_reflect_bind.h"
#include "host/lua/lua_binder.h"
#include "platform/script/registrar.h"
#include "widgets/layout/nui_wrap_grid.h"
#include "widgets/layout/nui_wrap_list.h"

namespace orlith {

void AddWrapLayoutClasses() {
  LuaBinder::AddClasses("NUIWrapGrid", [](lua_State* L) {
    script::Registrar r(L);
    BeginReflectedClass(r, NUIWrapGrid::StaticType(), &NUIWrapView::StaticType());
    r.EndClass();
    BeginReflectedClass(r, NUIWrapGridTag::StaticType(), &NUIWrapGrid::StaticType());
    r.EndClass();
    BeginReflectedClass(r, NUIWrapList::StaticType(), &NUIWrapView::StaticType());
    r.EndClass();
  });
}

}  // namespace orlith
