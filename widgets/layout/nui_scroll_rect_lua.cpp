#include "widgets/layout/nui_scroll_rect_lua.h"

#include "host/lua/engine_reflect_bind.h"
#include "host/lua/lua_binder.h"
#include "platform/engine/behaviour.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "widgets/layout/nui_scroll_rect.h"

namespace orlith {

namespace {

// Event entries are called with (receiver, function).
template <auto Listeners, auto Event, bool Adding>
int ChangeListener(lua_State* L) {
  NUIScrollRect* self = script::detail::CheckSelf<NUIScrollRect>(L);
  auto& listeners = self->*Listeners;
  using List = std::remove_reference_t<decltype(listeners)>;
  typename List::Function fn = script::CheckDelegate<typename List::Signature>(L, 2);
  if constexpr (Adding) {
    listeners.Add(self->*Event, std::move(fn));
  } else {
    listeners.Remove(self->*Event, fn);
  }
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
}

}  // namespace

void AddScrollRectClasses() { LuaBinder::AddClasses("NUIScrollRect", BindClasses); }

}  // namespace orlith
