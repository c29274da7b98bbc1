/*
 * Binds three script classes from their reflected members and adds by hand the entries that take a
 * Lua function or a holder. One template yields the add and the remove function of each event,
 * with the listener list, the event and the direction fixed at compile time. BindClasses adds
 * these while the class concerned is open, and LuaBinder receives it as a single step.
 */
#include "widgets/layout/nui_scroll_rect_lua.h"

#include "host/lua/engine_reflect_bind.h"
#include "host/lua/lua_binder.h"
#include "platform/engine/behaviour.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "widgets/layout/wrap_holder_lua.h"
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
  // The callback type comes from the list, so each event checks the Lua function against its own
  // signature.
  const auto fn = script::Check<typename List::Callback>(L, 2);
  if constexpr (Adding) {
    // Adding also needs the event that will feed the list; removing needs only the function.
    listeners.Add(self->*Event, fn);
  } else {
    listeners.Remove(fn);
  }
  return 0;
}

// EachItem(function(item, index) ... end)
int EachItem(lua_State* L) {
  NUIWrapView* view = script::detail::CheckSelf<NUIWrapView>(L);
  auto fn = script::CheckDelegate<void(engine::GameObject*, int32_t)>(L, 2);
  // The lambda borrows fn from this frame, so it is valid only until EachItem returns.
  view->EachItem([&fn](engine::GameObject* item, int32_t index) { fn(item, index); });
  return 0;
}

void BindClasses(lua_State* L) {
  script::Registrar r(L);
  // All three classes name engine::Behaviour as their script base, so the ScriptBehaviour level of
  // the scroll rects does not appear in that chain.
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
  r.Property("holder", &detail::GetWrapHolder<NUIWrapView>, &detail::SetWrapHolder<NUIWrapView>);
  r.Function("EachItem", EachItem);
  r.EndClass();
}

}  // namespace

// The one name stands for all three classes that BindClasses opens.
void AddScrollRectClasses() { LuaBinder::AddClasses("NUIScrollRect", BindClasses); }

}  // namespace orlith
