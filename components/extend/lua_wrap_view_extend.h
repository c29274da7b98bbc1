// components/extend/lua_wrap_view_extend.h
#pragma once
// LuaWrapViewExtend: six properties on the script classes of the widget wrap grid
// and the widget wrap table (their class-block hook). `items` reads a new table of
// index -> item object for the live items, in the view's order; `luaCmp`,
// `transferView`, `onItemInit`, `onItemAlign` and `onRequestCount` read the view's
// LuaWrapViewHolder (nil or false without one: a read never adds one) and write
// it, adding one on the view's object and installing it when the view has no
// holder. A write checks its value before it touches the holder. A view whose
// holder is of another kind keeps it: the write logs "WrapView.holder is allready
// set : " with that holder's text and raises "WrapView.holder is not a
// LuaWrapViewHolder". Main thread only.

#include "components/extend/view_holders.h"
#include "platform/script/lua.h"
#include "ui/wrap/iwrap_view.h"

namespace orlith {

struct LuaWrapViewExtend {
  // Inside the open class of a wrap view.
  static void Register(lua_State* L);
  // The view's LuaWrapViewHolder, added and installed when it has no holder; null
  // (logged) when it has another kind.
  static LuaWrapViewHolder* WrapViewEnsureHolder(IWrapView* view);
};

}  // namespace orlith
