/*
 * Builds the script classes of the wrap layouts when the host runs the entries added by
 * AddWrapLayoutClasses. The grid and table entries read the stored class block only as they run,
 * so a block set after the entries were added still takes effect if it comes before that.
 */
#include "widgets/layout/nui_wrap_layouts_lua.h"

#include <utility>

#include "host/lua/engine_reflect_bind.h"
#include "host/lua/lua_binder.h"
#include "platform/script/registrar.h"
#include "widgets/layout/nui_wrap_grid.h"
#include "widgets/layout/nui_wrap_list.h"
#include "widgets/layout/nui_wrap_table.h"

namespace orlith {

void NUIWrapGrid::Register(lua_State* L, const std::function<void(lua_State*)>& classBlock) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &NUIWrapView::StaticType());
  if (classBlock) classBlock(L);
  r.EndClass();
}

namespace {

// A function-local static is built on first use, so the setter works at any point of start-up.
std::function<void(lua_State*)>& ClassBlock() {
  static std::function<void(lua_State*)> block;
  return block;
}

}  // namespace

void SetWrapViewClassBlock(std::function<void(lua_State*)> block) { ClassBlock() = std::move(block); }

void AddWrapLayoutClasses() {
  LuaBinder::AddClasses("NUIWrapGrid", [](lua_State* L) { NUIWrapGrid::Register(L, ClassBlock()); });
  LuaBinder::AddClasses("NUIWrapGridTag", [](lua_State* L) {
    script::Registrar r(L);
    BeginReflectedClass(r, NUIWrapGridTag::StaticType(), &NUIWrapGrid::StaticType());
    r.EndClass();
    BeginReflectedClass(r, NUIWrapList::StaticType(), &NUIWrapView::StaticType());
    r.EndClass();
  });
  LuaBinder::AddClasses("NUIWrapTable", [](lua_State* L) { NUIWrapTable::Register(L, ClassBlock()); });
}

}  // namespace orlith
