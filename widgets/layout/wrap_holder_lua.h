// widgets/layout/wrap_holder_lua.h
#pragma once
// The script property "holder" of a widget wrap view: an engine object that is an
// IWrapViewHolder (a Lua wrap-view holder), or nil. Views of another holder
// interface H name it in kHolderName<H>. Main thread only.

#include <string>

#include "platform/engine/object.h"
#include "platform/engine/type.h"
#include "platform/script/bind.h"
#include "platform/script/lua.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "ui/wrap/iwrap_view_holder.h"

namespace orlith::detail {

template <class H>
inline constexpr const char* kHolderName = "IWrapViewHolder";

template <class View>
int GetWrapHolder(lua_State* L) {
  View* view = script::detail::CheckSelf<View>(L);
  script::PushObject(L, dynamic_cast<engine::Object*>(view->holder()));
  return 1;
}

template <class View, class H = IWrapViewHolder>
int SetWrapHolder(lua_State* L) {
  View* view = script::detail::CheckSelf<View>(L);
  if (lua_isnoneornil(L, 2)) {
    view->set_holder(nullptr);
    return 0;
  }
  auto* holder = dynamic_cast<H*>(script::CheckObject<engine::Object>(L, 2));
  if (!holder) {
    {
      const std::string message = std::string(View::StaticType().Name()) +
                                  ".holder: " + kHolderName<H> + " expected, got " + luaL_typename(L, 2);
      lua_pushlstring(L, message.data(), message.size());
    }
    return lua_error(L);
  }
  view->set_holder(holder);
  return 0;
}

}  // namespace orlith::detail
