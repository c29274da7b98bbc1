#include "widgets/layout/nui_scroll_rect_lua.h"

#include "host/lua/engine_reflect_bind.h"
#include "host/lua/lua_binder.h"
#include "platform/engine/behaviour.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "widgets/layout/nui_scroll_rect.h"
#include "widgets/layout/nui_wrap_view.h"

namespace orlith {

namespace {

// Event entries are called with (receiver, function).
template <auto Listeners, auto Event, bool Adding>
int ChangeListener(lua_State* L) {
  NUIScrollRect* self = script::detail::CheckSelf<NUIScrollRect>(L);
  auto& listeners = self->*Listeners;
  using List = std::remove_reference_t<decltype(listeners)>;
  const auto fn = script::Check<typename List::Callback>(L, 2);
  if constexpr (Adding) {
    listeners.Add(self->*Event, fn);
  } else {
    listeners.Remove(fn);
  }
  return 0;
}

// The holder is an engine object that is an IWrapViewHolder (a Lua wrap-view holder).
int GetHolder(lua_State* L) {
  NUIWrapView* view = script::detail::CheckSelf<NUIWrapView>(L);
  script::PushObject(L, dynamic_cast<engine::Object*>(view->holder()));
  return 1;
}

int SetHolder(lua_State* L) {
  NUIWrapView* view = script::detail::CheckSelf<NUIWrapView>(L);
  if (lua_isnoneornil(L, 2)) {
    view->set_holder(nullptr);
    return 0;
  }
  auto* holder = dynamic_cast<IWrapViewHolder*>(script::CheckObject<engine::Object>(L, 2));
  if (!holder) return luaL_error(L, "NUIWrapView.holder: IWrapViewHolder expected, got %s", luaL_typename(L, 2));
  view->set_holder(holder);
  return 0;
}

// EachItem(function(item, index) ... end)
int EachItem(lua_State* L) {
  NUIWrapView* view = script::detail::CheckSelf<NUIWrapView>(L);
  auto fn = script::CheckDelegate<void(engine::GameObject*, int32_t)>(L, 2);
  view->EachItem([&fn](engine::GameObject* item, int32_t index) { fn(item, index); });
  return 0;
}

void BindClasses(lua_State* L) {
  script::Registrar r(L);
  const engine::Type* base = &engine::Behaviour::StaticType();
  BeginReflectedClass(r, NUIScrollRect::StaticType(), base);
  r.Event("onValueChanged", ChangeListener<&NUIScrollRect::luaValueListeners, &NUIScrollRect::onValueChanged, true>,
          ChangeListener<&NUIScrollRect::luaValueListeners, &NUIScrollRect::onValueChanged, false>);
  r.Event("scrollEvent", ChangeListener<&NUIScrollRect::luaScrollListeners, &NUIScrollRect::scrollEvent, true>,
          ChangeListener<&NUIScrollRect::luaScrollListeners, &NUIScrollRect::scrollEvent, false>);
  r.EndClass();
  BeginReflectedClass(r, NUIDragScrollRect::StaticType(), base);
  r.EndClass();
  BeginReflectedClass(r, NUIWrapView::StaticType(), base);
  r.Property("holder", GetHolder, SetHolder);
  r.Function("EachItem", EachItem);
  r.EndClass();
}

}  // namespace

void AddScrollRectClasses() { LuaBinder::AddClasses("NUIScrollRect", BindClasses); }

}  // namespace orlith
