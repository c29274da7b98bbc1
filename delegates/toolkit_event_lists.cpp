#include "delegates/toolkit_event_lists.h"

#include <mutex>
#include <string_view>

#include "delegates/delegate_rows.h"
#include "host/lua/lua_binder.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/native_object.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/controls/event_list.h"
#include "platform/toolkit/controls/input_field.h"
#include "platform/toolkit/controls/popup_list.h"

namespace orlith {
namespace {

// What a script holds of a list: the list and its control, kept so the list's memory
// stays while the script holds it, and so a destroyed control's list is refused.
struct ListHandle {
  engine::Ref<engine::Component> control;
  toolkit::EventList* list;
};

}  // namespace
}  // namespace orlith

template <>
struct script::NativeClass<orlith::ListHandle> {
  static constexpr std::string_view kName = "Toolkit.EventList";
};

namespace orlith {

namespace {

using Entry = delegate_types::toolkit_EventList_Callback;

// A live list at index 1; a list whose control went raises that, anything else
// "Toolkit.EventList expected, got ...".
toolkit::EventList& CheckList(lua_State* L) {
  ListHandle* handle = script::CheckNative<ListHandle>(L, 1);
  if (!handle) script::TypeError(L, 1, script::NativeClass<ListHandle>::kName);
  if (!handle->control.Live()) script::RaiseError(L, "Toolkit.EventList: the list's control has been destroyed");
  return *handle->list;
}

int Add(lua_State* L) {
  toolkit::EventList& list = CheckList(L);
  Entry entry = script::Check<Entry>(L, 2);
  if (!entry) script::TypeError(L, 2, "function");
  const bool oneShot = lua_gettop(L) >= 3 && script::CheckBoolean(L, 3);
  lua_pushnumber(L, list.Add([entry] { entry(); }, oneShot));
  return 1;
}

int Remove(lua_State* L) {
  CheckList(L).Remove(static_cast<int>(script::CheckInteger(L, 2)));
  return 0;
}

int Clear(lua_State* L) {
  CheckList(L).Clear();
  return 0;
}

int Execute(lua_State* L) {
  CheckList(L).Execute();
  return 0;
}

int Count(lua_State* L) {
  lua_pushnumber(L, static_cast<double>(CheckList(L).Count()));
  return 1;
}

// A getter of a control's list: nil through anything but a live T.
template <class T, toolkit::EventList T::*List>
int ListOf(lua_State* L) {
  T* control = engine::Cast<T>(script::ToObject(L, 1));
  if (!control) {
    lua_pushnil(L);
  } else {
    script::PushNativeCopy(L, ListHandle{engine::Ref<engine::Component>(control), &(control->*List)});
  }
  return 1;
}

}  // namespace

void InstallToolkitEventLists() {
  static std::once_flag once;
  std::call_once(once, [] {
    LuaBinder::AddHook("Toolkit.PopupList", [](lua_State* L) {
      script::Registrar(L).Property("onChange", &ListOf<toolkit::PopupList, &toolkit::PopupList::onChange>);
    });
    LuaBinder::AddHook("Toolkit.InputField", [](lua_State* L) {
      script::Registrar r(L);
      r.Property("onChange", &ListOf<toolkit::InputField, &toolkit::InputField::onChange>);
      r.Property("onSubmit", &ListOf<toolkit::InputField, &toolkit::InputField::onSubmit>);
    });
    LuaBinder::AddClasses("Toolkit.EventList", [](lua_State* L) {
      script::Registrar r(L);
      r.BeginStaticLib("Toolkit.EventList");
      r.Function("Add", &Add);
      r.Function("Remove", &Remove);
      r.Function("Clear", &Clear);
      r.Function("Execute", &Execute);
      r.Function("Count", &Count);
      r.EndStaticLib();
    });
  });
}

}  // namespace orlith
