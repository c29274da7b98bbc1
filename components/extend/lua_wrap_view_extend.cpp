/*
 * Exposes wrap views to scripts and stores the script-side settings on a holder component attached
 * to the view. Each accessor first turns position 1 into a view. Getters then use Held, which
 * creates nothing and lets a view without a holder read as unset; setters use Ensure, which finds
 * or attaches the holder through WrapViewEnsureHolder and raises a script error if it can't.
 */
#include "components/extend/lua_wrap_view_extend.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

constexpr const char* kClass = "LuaWrapViewExtend";

// The argument is checked as a component and then cast across to the view interface. A null
// component also fails that cast, so both cases end in the same error.
IWrapView* View(lua_State* L, const char* member) {
  auto* view = dynamic_cast<IWrapView*>(script::CheckObject<engine::Component>(L, 1));
  if (!view) script::InvalidArguments(L, kClass, member);
  return view;
}

// The view's live script holder, or null.
LuaWrapViewHolder* Held(IWrapView* view) { return dynamic_cast<LuaWrapViewHolder*>(view->holder()); }

LuaWrapViewHolder* Ensure(lua_State* L, IWrapView* view) {
  LuaWrapViewHolder* h = LuaWrapViewExtend::WrapViewEnsureHolder(view);
  // luaL_error does not return, which is why the setters use the result without a null test.
  if (!h) luaL_error(L, "WrapView.holder is not a LuaWrapViewHolder");
  return h;
}

int GetItems(lua_State* L) {
  IWrapView* view = View(L, "get_items");
  // The count only presizes the hash part; the clamp keeps a negative count from reaching Lua as a
  // size.
  lua_createtable(L, 0, std::max(view->itemCount(), 0));
  for (const auto& [index, item] : view->items()) {
    if (!item || item->destroyed()) continue;
    // Keys are the view's own indices, not 1 to n. Live items at 0 and 3 give a table with just
    // those two keys, so scripts should walk it with pairs, not by length.
    lua_pushnumber(L, index);
    script::PushObject(L, item);
    lua_rawset(L, -3);
  }
  return 1;
}

int GetLuaCmp(lua_State* L) {
  LuaWrapViewHolder* h = Held(View(L, "get_luaCmp"));
  script::PushObject(L, h ? h->luaCmp() : nullptr);
  return 1;
}

int SetLuaCmp(lua_State* L) {
  IWrapView* view = View(L, "set_luaCmp");
  // The value is checked before Ensure, so a bad argument raises without leaving a new holder on
  // the object. The other setters keep the same order.
  LuaCmp* cmp = script::CheckObject<LuaCmp>(L, 2);
  Ensure(L, view)->set_luaCmp(cmp);
  return 0;
}

int GetTransferView(lua_State* L) {
  LuaWrapViewHolder* h = Held(View(L, "get_transferView"));
  lua_pushboolean(L, h && h->transferView);
  return 1;
}

int SetTransferView(lua_State* L) {
  IWrapView* view = View(L, "set_transferView");
  const bool transfer = script::CheckBoolean(L, 2);
  Ensure(L, view)->transferView = transfer;
  return 0;
}

// The three method names, one accessor pair each; an empty name reads as nil.
template <std::string LuaWrapViewHolder::*Name>
int GetName(lua_State* L) {
  LuaWrapViewHolder* h = Held(View(L, "get"));
  if (h && !(h->*Name).empty()) {
    lua_pushlstring(L, (h->*Name).data(), (h->*Name).size());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

template <std::string LuaWrapViewHolder::*Name>
int SetName(lua_State* L) {
  IWrapView* view = View(L, "set");
  const std::optional<std::string_view> name = script::CheckStringOrNil(L, 2);
  // The view is copied into a string the holder owns, because Lua may free its own string once the
  // script drops it. Nil clears the name.
  Ensure(L, view)->*Name = name ? std::string(*name) : std::string();
  return 0;
}

}  // namespace

LuaWrapViewHolder* LuaWrapViewExtend::WrapViewEnsureHolder(IWrapView* view) {
  IWrapViewHolder* current = view->holder();
  if (auto* h = dynamic_cast<LuaWrapViewHolder*>(current)) return h;
  // A holder of another kind is never replaced: it is logged and null goes back to the caller.
  if (current) {
    auto* object = dynamic_cast<engine::Object*>(current);
    engine::Log::Error("WrapView.holder is allready set : " + (object ? object->ToString() : std::string("holder")));
    return nullptr;
  }
  auto* cmp = dynamic_cast<engine::Component*>(view);
  if (!cmp) return nullptr;
  engine::Ref<LuaWrapViewHolder> h = cmp->gameObject()->GetComponent<LuaWrapViewHolder>();
  // A live holder already on the object is reused, so two views on one object without holders of
  // their own end up sharing its script component, flag and names.
  if (!h.Live()) h = cmp->gameObject()->AddComponent<LuaWrapViewHolder>();
  view->set_holder(h.Get());
  return h.Get();
}

void LuaWrapViewExtend::Register(lua_State* L) {
  script::Registrar r(L);
  r.Property("items", &GetItems);
  r.Property("luaCmp", &GetLuaCmp, &SetLuaCmp);
  r.Property("transferView", &GetTransferView, &SetTransferView);
  r.Property("onItemInit", &GetName<&LuaWrapViewHolder::onItemInit>, &SetName<&LuaWrapViewHolder::onItemInit>);
  r.Property("onItemAlign", &GetName<&LuaWrapViewHolder::onItemAlign>, &SetName<&LuaWrapViewHolder::onItemAlign>);
  r.Property("onRequestCount", &GetName<&LuaWrapViewHolder::onRequestCount>,
             &SetName<&LuaWrapViewHolder::onRequestCount>);
}

}  // namespace orlith
