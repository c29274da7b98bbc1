// components/toolkit/lua_button_legacy.cpp
#include "components/toolkit/lua_button_legacy.h"

#include <stdexcept>
#include <utility>

#include "components/toolkit/toolkit_lua_shared.h"
#include "host/lua_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaButtonLegacy, "Orlith.LuaButtonLegacy", "Orlith.Components")

ENGINE_REFLECT(LuaButtonLegacy) {
  // The event names and object references are listed; the held functions and mParam are not, so
  // those exist just as long as code or a script sets them.
  r.Field("mLuaContainer", &LuaButtonLegacy::mLuaContainer);
  r.Field("mToolkitButton", &LuaButtonLegacy::mToolkitButton);
  r.Field("mLbl", &LuaButtonLegacy::mLbl);
  r.Field("mTransfer", &LuaButtonLegacy::mTransfer);
  r.Field("mOnClick", &LuaButtonLegacy::mOnClick);
  r.Field("mOnDoubleClick", &LuaButtonLegacy::mOnDoubleClick);
  r.Field("mOnPress", &LuaButtonLegacy::mOnPress);
  r.Field("mOnDrag", &LuaButtonLegacy::mOnDrag);
  r.Field("mOnSelect", &LuaButtonLegacy::mOnSelect);
  r.Field("mOnScroll", &LuaButtonLegacy::mOnScroll);
  r.Field("mOnTooltip", &LuaButtonLegacy::mOnTooltip);
  r.Method("OnClick", &LuaButtonLegacy::OnClick);
  r.Method("OnDoubleClick", &LuaButtonLegacy::OnDoubleClick);
  r.Method("OnPress", &LuaButtonLegacy::OnPress);
  r.Method("OnSelect", &LuaButtonLegacy::OnSelect);
  r.Method("OnDrag", &LuaButtonLegacy::OnDrag);
  r.Method("OnScroll", &LuaButtonLegacy::OnScroll);
  r.Method("OnTooltip", &LuaButtonLegacy::OnTooltip);
}

namespace {

// Ties an event to its two bindings, the function name and the held function, through member
// pointers, so the code below can treat the events alike.
struct EventFields {
  std::string_view name;
  std::string LuaButtonLegacy::*method;
  HeldFunction LuaButtonLegacy::*function;
};

// The rows must stand in the order of the Event enumerators, because FieldsOf indexes by the
// enumerator's value. A new event needs a row here as well: a missing one would be filled with
// null member pointers. The text is also the tail of the script setter's name in error messages.
constexpr std::array<EventFields, LuaButtonLegacy::kEventCount> kEvents = {{
    {"Click", &LuaButtonLegacy::mOnClick, &LuaButtonLegacy::mOnClickFunc},
    {"DoubleClick", &LuaButtonLegacy::mOnDoubleClick, &LuaButtonLegacy::mOnDoubleClickFunc},
    {"Press", &LuaButtonLegacy::mOnPress, &LuaButtonLegacy::mOnPressFunc},
    {"Select", &LuaButtonLegacy::mOnSelect, &LuaButtonLegacy::mOnSelectFunc},
    {"Drag", &LuaButtonLegacy::mOnDrag, &LuaButtonLegacy::mOnDragFunc},
    {"Scroll", &LuaButtonLegacy::mOnScroll, &LuaButtonLegacy::mOnScrollFunc},
    {"Tooltip", &LuaButtonLegacy::mOnTooltip, &LuaButtonLegacy::mOnTooltipFunc},
}};

const EventFields& FieldsOf(LuaButtonLegacy::Event e) { return kEvents[static_cast<size_t>(e)]; }

}  // namespace

// Returns the field itself, so SetEvent assigns through this reference.
std::string& LuaButtonLegacy::NameOf(Event e) { return this->*FieldsOf(e).method; }
HeldFunction& LuaButtonLegacy::FunctionOf(Event e) { return this->*FieldsOf(e).function; }
std::string_view LuaButtonLegacy::EventName(Event e) { return FieldsOf(e).name; }

// ---------------------------------------------------------------------------
// Life cycle

void LuaButtonLegacy::Awake() {
  // Fills in just what is empty, so a button or label assigned beforehand is kept. The label is
  // sought on the object itself first and then among its children.
  if (!mToolkitButton) mToolkitButton = GetComponent<toolkit::ButtonColor>();
  if (!mLbl) {
    mLbl = GetComponent<toolkit::Label>();
    if (!mLbl && gameObject()) mLbl = gameObject()->GetComponentInChildren<toolkit::Label>(true);
  }
}

void LuaButtonLegacy::Start() { JoinContainer(); }

void LuaButtonLegacy::OnDestroy() {
  mParam.Release();
  SetLuaCmp(nullptr);  // lists of a container destroyed before are left in ReleaseHeld
}

void LuaButtonLegacy::ReleaseHeld() {
  // The container's lists pin this object while it holds the container: both go.
  lists_.Leave();
  mLuaContainer = nullptr;
  mToolkitButton = nullptr;
  mLbl = nullptr;
  mTransfer = nullptr;
  mParam.Release();
  // Releases the held functions; the names stay in their fields.
  OnDispose();
  engine::ScriptBehaviour::ReleaseHeld();
}

void LuaButtonLegacy::JoinContainer() {
  // A container that is null or already destroyed has no lists to join.
  if (!mLuaContainer.Live()) return;
  lists_.Join(*mLuaContainer, Callback<void()>(this, [this] { OnBindLua(); }),
              Callback<void()>(this, [this] { OnDispose(); }));
}

void LuaButtonLegacy::SetLuaCmp(engine::Ref<LuaCmp> container) {
  // Setting the same container again is a no-op, so the held functions and the list entries
  // survive it.
  if (container == mLuaContainer) return;
  // The old container's lists are left before the reference to it is overwritten.
  lists_.Leave();
  // Taken before the move, which empties `container`. Three cases follow: a live container is
  // joined, null releases the held functions, and a destroyed one is stored without either.
  const bool none = !container.Raw();
  mLuaContainer = std::move(container);
  if (mLuaContainer.Live()) {
    JoinContainer();
  } else if (none) {
    OnDispose();
  }
}

// ---------------------------------------------------------------------------
// Events

void LuaButtonLegacy::SetEvent(Event e, std::optional<std::string_view> name) {
  // A missing name is stored as an empty text. The function is released as well because it would
  // win over the name, so passing no name unbinds the event.
  NameOf(e) = name ? std::string(*name) : std::string();
  FunctionOf(e).Release();
}

// The name stays in place behind the function and applies again once the function is released.
void LuaButtonLegacy::SetEvent(Event e, script::LuaFunctionPtr function) { FunctionOf(e).Set(std::move(function)); }

// Resets the bindings and the shared param; the container, the transfer object, the label and the
// toolkit button are kept.
void LuaButtonLegacy::ClearEvent() {
  mParam.Release();
  for (const EventFields& f : kEvents) (this->*f.method).clear();
  OnDispose();
}

void LuaButtonLegacy::OnDispose() {
  for (const EventFields& f : kEvents) (this->*f.function).Release();
}

// Runs when the container binds its table: functions set earlier are released, and events fall
// back to their names in the new table.
void LuaButtonLegacy::OnBindLua() {
  if (mLuaContainer.Raw()) OnDispose();
}

// This and LuaCallValue go straight to Dispatch, so they run even while the button is disabled,
// unlike the events that pass through Call.
void LuaButtonLegacy::LuaCall(const HeldFunction& function, std::string_view name) {
  Dispatch(function, name, nullptr);
}

void LuaButtonLegacy::LuaCallValue(const HeldFunction& function, std::string_view name, const engine::Value& value) {
  script::Any v;
  v.value = value;
  Dispatch(function, name, &v);
}

// The one way into Lua for this class. `value` may be null for an event without a value and must
// otherwise stay alive until Run returns; the param is likewise passed as null while it is unset.
void LuaButtonLegacy::Dispatch(const HeldFunction& function, std::string_view name, const script::Any* value) {
  engine::Ref<LuaButtonLegacy> keep(this);  // a handler may destroy the button
  LuaDispatch{.function = &function,
              .name = name,
              .owner = mLuaContainer.Get(),
              .value = value,
              .transfer = mTransfer.Get(),
              .param = mParam.IsSet() ? &mParam.get() : nullptr,
              .deadWarning = "LuaButtonLegacy Func not alive"}
      .Run();
}

void LuaButtonLegacy::Call(Event e, const script::Any* value) {
  // A disabled button swallows its events here, before a binding is looked up.
  if (!enabled()) return;
  Dispatch(FunctionOf(e), NameOf(e), value);
}

void LuaButtonLegacy::OnClick() { Call(Event::Click, nullptr); }
void LuaButtonLegacy::OnDoubleClick() { Call(Event::DoubleClick, nullptr); }

namespace {
// Wraps an engine value in the type the dispatcher takes.
script::Any AnyOf(engine::Value v) {
  script::Any a;
  a.value = std::move(v);
  return a;
}
}  // namespace

void LuaButtonLegacy::OnPress(bool pressed) {
  // Kept in a named local because Call takes its address. For OnPress(true), v holds true, Call
  // picks mOnPressFunc and mOnPress, and Dispatch passes &v on to the handler.
  const script::Any v = AnyOf(engine::Value(pressed));
  Call(Event::Press, &v);
}
void LuaButtonLegacy::OnSelect(bool selected) {
  const script::Any v = AnyOf(engine::Value(selected));
  Call(Event::Select, &v);
}
void LuaButtonLegacy::OnDrag(engine::Vector2 delta) {
  const script::Any v = AnyOf(engine::Value(delta));
  Call(Event::Drag, &v);
}
void LuaButtonLegacy::OnScroll(float delta) {
  const script::Any v = AnyOf(engine::Value(delta));
  Call(Event::Scroll, &v);
}
void LuaButtonLegacy::OnTooltip(bool show) {
  const script::Any v = AnyOf(engine::Value(show));
  Call(Event::Tooltip, &v);
}

// ---------------------------------------------------------------------------
// Script class

namespace {

constexpr std::string_view kButton = "Button";
using Event = LuaButtonLegacy::Event;

// A receiver that must be a legacy button, in a call of exactly `count` values.
LuaButtonLegacy& Receiver(lua_State* L, int count, std::string_view member) {
  // The count is tested first. A wrong count, an object of another type and a value that is no
  // object all end in the same error.
  auto* b = lua_gettop(L) == count ? engine::Cast<LuaButtonLegacy>(script::ToObject(L, 1)) : nullptr;
  if (!b) script::InvalidArguments(L, kButton, member);
  return *b;
}

// A call of exactly `count` values whose receiver the binding layer converts.
LuaButtonLegacy& Counted(lua_State* L, int count, std::string_view member) {
  if (lua_gettop(L) != count) script::InvalidArguments(L, kButton, member);
  auto* b = script::CheckObject<LuaButtonLegacy>(L, 1);
  // A nil receiver gets past CheckObject as null, so it needs its own error here.
  if (!b) throw std::invalid_argument("LuaButtonLegacy." + std::string(member) + ": the button is nil or destroyed");
  return *b;
}

// Serves the seven Set functions: the receiver at 1, a function, name or nil at 2, and an optional
// param at 3.
template <Event E>
int ScriptSetEvent(lua_State* L) {
  // Event::Click gives "SetClick", the name the function is registered under.
  const std::string member = "Set" + std::string(LuaButtonLegacy::EventName(E));
  const int n = lua_gettop(L);
  if (n < 2) script::InvalidArguments(L, "LuaButtonLegacy", member);
  auto* b = script::CheckObject<LuaButtonLegacy>(L, 1);
  if (!b) script::InvalidArguments(L, "LuaButtonLegacy", member);
  if (lua_isfunction(L, 2)) {
    b->SetEvent(E, script::ToLuaFunction(L, 2));
  } else {
    // Nil reaches SetEvent as no name, which clears the name and releases the function. A value
    // that is neither function, text nor nil is left to CheckStringOrNil.
    b->SetEvent(E, script::CheckStringOrNil(L, 2));
  }
  // The param belongs to the button, not to the event: SetClick(f, 1) followed by SetPress(g, 2)
  // passes 2 to both handlers. With two arguments the earlier param is kept.
  if (n > 2) b->mParam.Set(script::ToAny(L, 3));
  return 0;
}

int ScriptClearEvent(lua_State* L) {
  Receiver(L, 1, "ClearEvent").ClearEvent();
  return 0;
}

int ScriptGetLuaCmp(lua_State* L) {
  script::PushObject(L, Receiver(L, 1, "get_luaCmp").mLuaContainer.Get());
  return 1;
}

int ScriptSetLuaCmp(lua_State* L) {
  LuaButtonLegacy& b = Receiver(L, 2, "set_luaCmp");
  std::optional<engine::Ref<LuaCmp>> container = ReadOwner(L, 2);
  // No value means the argument cannot be a container; a reference that holds null passes and
  // detaches the button.
  if (!container) script::InvalidArguments(L, kButton, "set_luaCmp");
  b.SetLuaCmp(std::move(*container));
  return 0;
}

int GetTransferSelf(lua_State* L) {
  // Answers whether a live transfer object is set, whichever object that is.
  lua_pushboolean(L, Counted(L, 1, "get_transferSelf").mTransfer.Live());
  return 1;
}

int SetTransferSelf(lua_State* L) {
  LuaButtonLegacy& b = Counted(L, 2, "set_transferSelf");
  // Shares mTransfer with the `transfer` property: true replaces an object set there with the
  // button, and false clears it. With true the button refers to itself until the field is changed
  // or ReleaseHeld drops it.
  b.mTransfer = script::CheckBoolean(L, 2) ? engine::Ref<engine::Object>(&b) : nullptr;
  return 0;
}

int GetTransfer(lua_State* L) {
  script::PushObject(L, Counted(L, 1, "get_transfer").mTransfer.Get());
  return 1;
}

int SetTransfer(lua_State* L) {
  LuaButtonLegacy& b = Counted(L, 2, "set_transfer");
  // WriteTransfer stores the object itself; a false result means the value was refused.
  if (!WriteTransfer(L, 2, b.mTransfer, b)) script::InvalidArguments(L, kButton, "set_transfer");
  return 0;
}

int GetParam(lua_State* L) {
  script::PushAny(L, Receiver(L, 1, "GetParam").mParam.get());
  return 1;
}

int SetParam(lua_State* L) {
  // Writes the same param as the third argument of the Set functions, so it applies to all events.
  Receiver(L, 2, "SetParam").mParam.Set(script::ToAny(L, 2));
  return 0;
}

int GetIsEnabled(lua_State* L) {
  LuaButtonLegacy& b = Receiver(L, 1, "GetIsEnabled");
  // When no switch can be read, the script gets false rather than nil.
  lua_pushboolean(L, ReadButtonSwitch(b.mToolkitButton.Get(), b).value_or(false));
  return 1;
}

int SetIsEnabled(lua_State* L) {
  LuaButtonLegacy& b = Receiver(L, 2, "isEnabled");
  // Checked by type because lua_toboolean takes everything except nil and false as true; a 0 would
  // otherwise enable the button.
  if (lua_type(L, 2) != LUA_TBOOLEAN) script::InvalidArguments(L, kButton, "isEnabled");
  WriteButtonSwitch(b.mToolkitButton.Get(), b, lua_toboolean(L, 2) != 0);
  return 0;
}

int GetToolkitBtn(lua_State* L) {
  script::PushObject(L, Counted(L, 1, "get_toolkitBtn").mToolkitButton.Get());
  return 1;
}

int SetToolkitBtn(lua_State* L) {
  LuaButtonLegacy& b = Counted(L, 2, "set_toolkitBtn");
  // Nil leaves the button without a toolkit button. Awake does its search once, so it is not
  // looked up again afterwards.
  b.mToolkitButton = engine::Ref<toolkit::ButtonColor>(script::CheckObject<toolkit::ButtonColor>(L, 2));
  return 0;
}

int GetColor(lua_State* L) {
  LuaButtonLegacy& b = Counted(L, 1, "get_color");
  // Nil tells the script that there is no colour to read.
  if (std::optional<engine::Color> c = ReadButtonColor(b.mToolkitButton.Get(), b)) {
    script::Push(L, *c);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int SetColor(lua_State* L) {
  LuaButtonLegacy& b = Counted(L, 2, "set_color");
  // The colour is converted before WriteButtonColor runs, so a bad value raises even when there is
  // nothing to colour.
  WriteButtonColor(b.mToolkitButton.Get(), b, script::CheckColor(L, 2));
  return 0;
}

int GetLabel(lua_State* L) {
  script::PushObject(L, Counted(L, 1, "get_label").mLbl.Get());
  return 1;
}

int SetLabel(lua_State* L) {
  LuaButtonLegacy& b = Counted(L, 2, "set_label");
  // Replaces the label that Awake may have found; text and labelColor act on the new one from then
  // on.
  b.mLbl = engine::Ref<toolkit::Label>(script::CheckObject<toolkit::Label>(L, 2));
  return 0;
}

int GetText(lua_State* L) {
  LuaButtonLegacy& b = Counted(L, 1, "get_text");
  // The label can be destroyed apart from the button, so it is tested at each access; without one
  // the text reads as nil.
  if (b.mLbl.Live()) {
    script::PushString(L, b.mLbl->text());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int SetText(lua_State* L) {
  LuaButtonLegacy& b = Counted(L, 2, "set_text");
  // Without a live label the write is dropped silently, and the value at 2 is not even checked.
  if (b.mLbl.Live()) b.mLbl->set_text(std::string(script::CheckString(L, 2)));
  return 0;
}

int GetLabelColor(lua_State* L) {
  LuaButtonLegacy& b = Counted(L, 1, "get_labelColor");
  if (b.mLbl.Live()) {
    script::Push(L, b.mLbl->color());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int SetLabelColor(lua_State* L) {
  LuaButtonLegacy& b = Counted(L, 2, "set_labelColor");
  // As with the text, the colour is checked and stored just when the label is live.
  if (b.mLbl.Live()) b.mLbl->set_color(script::CheckColor(L, 2));
  return 0;
}

}  // namespace

void LuaButtonLegacy::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<LuaButtonLegacy>("LuaButtonLegacy");
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Function("ClearEvent", &ScriptClearEvent);
  // A C function registered with Lua has no place for an event argument, so each setter is its own
  // instance of the template.
  r.Function("SetClick", &ScriptSetEvent<Event::Click>);
  r.Function("SetDoubleClick", &ScriptSetEvent<Event::DoubleClick>);
  r.Function("SetPress", &ScriptSetEvent<Event::Press>);
  r.Function("SetSelect", &ScriptSetEvent<Event::Select>);
  r.Function("SetTooltip", &ScriptSetEvent<Event::Tooltip>);
  r.Function("SetDrag", &ScriptSetEvent<Event::Drag>);
  r.Function("SetScroll", &ScriptSetEvent<Event::Scroll>);
  r.Property("luaCmp", &ScriptGetLuaCmp, &ScriptSetLuaCmp);
  r.Property("transferSelf", &GetTransferSelf, &SetTransferSelf);
  r.Property("transfer", &GetTransfer, &SetTransfer);
  r.Property("param", &GetParam, &SetParam);
  r.Property("isEnabled", &GetIsEnabled, &SetIsEnabled);
  r.Property("toolkitBtn", &GetToolkitBtn, &SetToolkitBtn);
  r.Property("color", &GetColor, &SetColor);
  r.Property("label", &GetLabel, &SetLabel);
  r.Property("text", &GetText, &SetText);
  r.Property("labelColor", &GetLabelColor, &SetLabelColor);
  r.EndClass();
}

}  // namespace orlith
