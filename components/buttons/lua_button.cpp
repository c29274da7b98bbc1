// components/buttons/lua_button.cpp
#include "components/buttons/lua_button.h"

#include <array>
#include <stdexcept>
#include <string>

#include "host/lua_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"

namespace orlith {

// Stores one handler per event slot, either a held Lua function or a function name, and runs it
// when the event is fired. The script functions map an event kind to a slot through GetEventIndex,
// then store with SetFunc or fire through CallFunc; firing ends in Dispatch, which hands function,
// name, owner, value, transfer and param to a LuaDispatch. The owner's lists carry two hooks back
// to the button, and both release the held functions while leaving the names. The presentation
// operations do nothing at this level and exist to be overridden by concrete buttons.
ENGINE_DEFINE_ABSTRACT_TYPE(LuaButton, "Orlith.LuaButton", "Orlith.Components")

ENGINE_REFLECT(LuaButton) {
  r.Field("mLuaCmp", &LuaButton::mLuaCmp);
  r.Field("mTransfer", &LuaButton::mTransfer);
  r.Field("mFuncName", &LuaButton::mFuncName);
}

namespace {
// Indexed by the numeric value of EventKind, so the order here must match the enumerators. A kind
// added without its entry reads as "Unknown" at the end, or shifts the names after it.
constexpr std::array<std::string_view, 7> kKindNames = {"Click",     "DoubleClick", "Press",  "Select",
                                                        "BeginDrag", "Drag",        "EndDrag"};
}  // namespace

std::string_view EventKindName(EventKind kind) {
  const auto i = static_cast<size_t>(kind);
  return i < kKindNames.size() ? kKindNames[i] : std::string_view("Unknown");
}

LuaButton::~LuaButton() = default;

// ---------------------------------------------------------------------------
// Life cycle

void LuaButton::Awake() {
  // A negative count is taken as zero, since the cast would otherwise turn it into a huge size.
  const size_t n = static_cast<size_t>(std::max(funcCount(), 0));
  // Replaces the slots just when their number is wrong, so handlers set earlier in slots of the
  // right number survive.
  if (mFunc.size() != n) mFunc = std::vector<HeldFunction>(n);
  // Authored names are left at their own length. With three slots and two authored names, slot 2
  // can hold a function but has no place for a name.
  if (mFuncName.empty()) mFuncName.resize(n);
}

// Passes the owner to lists_ with the two hooks: OnBindToLua for binding and OnDispose for
// disposal.
void LuaButton::Start() { lists_.Begin(mLuaCmp, BindCallback(), DisposeCallback()); }

void LuaButton::OnDestroy() {
  param_.Release();
  SetLuaCmp(nullptr);  // lists of an owner destroyed before are left in ReleaseHeld
}

void LuaButton::ReleaseHeld() {
  // The owner's lists pin this object while it holds the owner: let go of both sides.
  lists_.Leave();
  mLuaCmp = nullptr;
  // The transfer may be the button itself, in which case this reference would keep the button
  // alive.
  mTransfer = nullptr;
  param_.Release();
  ReleaseFunctions();
  engine::ScriptBehaviour::ReleaseHeld();
}

Callback<void()> LuaButton::BindCallback() { return Callback<void()>(this, [this] { OnBindToLua(); }); }
Callback<void()> LuaButton::DisposeCallback() { return Callback<void()>(this, [this] { OnDispose(); }); }

// mLuaCmp is not assigned here; SetOwner receives it together with the new owner and both hooks,
// so that a change of owner and the list membership are handled in one place.
void LuaButton::SetLuaCmp(engine::Ref<LuaCmp> owner) {
  lists_.SetOwner(mLuaCmp, std::move(owner), BindCallback(), DisposeCallback());
}

// Empties the slots without removing them, so slot numbers remain valid and new handlers can be
// set.
void LuaButton::ReleaseFunctions() {
  for (HeldFunction& f : mFunc) f.Release();
}

// Held functions are dropped once there is a live owner to bind to. The names stay, so a later
// Dispatch can still pass a name along with that owner.
void LuaButton::OnBindToLua() {
  if (mLuaCmp.Live()) ReleaseFunctions();
}

void LuaButton::OnDispose() { ReleaseFunctions(); }

// Clears names and functions but keeps the param, which ClearEvent releases too.
void LuaButton::OnClear() {
  for (std::string& name : mFuncName) name.clear();
  OnDispose();
}

void LuaButton::ClearEvent() {
  param_.Release();
  for (std::string& name : mFuncName) name.clear();
  ReleaseFunctions();
}

// The namespace is cut from the type name at its last dot: "Orlith.LuaButton" becomes "LuaButton",
// and a name without a dot is used whole.
[[noreturn]] void LuaButton::ThrowUnsupported(EventKind kind) const {
  std::string_view type = GetType().Name();
  if (size_t dot = type.rfind('.'); dot != std::string_view::npos) type.remove_prefix(dot + 1);
  throw std::invalid_argument("the event [" + std::string(EventKindName(kind)) + "] not support for " + std::string(type));
}

// ---------------------------------------------------------------------------
// Slots

void LuaButton::SetFunc(int32_t slot, std::optional<std::string_view> name) {
  // Names and functions are checked against their own array lengths, because the two may differ.
  if (slot < 0 || static_cast<size_t>(slot) >= mFuncName.size()) {
    // An authored names array may be shorter than the slots: never written past.
    engine::Log::Warning("LuaButton.SetFunc: slot " + std::to_string(slot) + " has no name entry on " + this->name());
  } else {
    // No name and an empty name are stored alike, as an empty string.
    mFuncName[static_cast<size_t>(slot)] = name ? std::string(*name) : std::string();
  }
  // Setting a name, or clearing it, also drops the function held in the slot, so the earlier
  // handler does not linger. This happens even when the name had no entry: with three slots and
  // two names, slot 2 logs the warning and still loses its function.
  if (slot >= 0 && static_cast<size_t>(slot) < mFunc.size()) mFunc[static_cast<size_t>(slot)].Release();
}

// Takes over the function. For a slot out of range it must be disposed here, since nothing else
// will hold it. The slot's name is left as it is.
void LuaButton::SetFunc(int32_t slot, script::LuaFunctionPtr function) {
  if (slot < 0 || static_cast<size_t>(slot) >= mFunc.size()) {
    if (function) function->Dispose();
    return;
  }
  mFunc[static_cast<size_t>(slot)].Set(std::move(function));
}

void LuaButton::CallFunc(int32_t slot) { Dispatch(slot, nullptr); }

// The wrapped value lives on this stack frame, which is enough because Dispatch finishes with the
// pointer before returning. CallFunc passes null instead, which marks an event without a value.
void LuaButton::CallFuncValue(int32_t slot, const engine::Value& value) {
  script::Any any;
  any.value = value;
  Dispatch(slot, &any);
}

// The function slots set the valid range, not the names: a slot beyond a short names array is
// still dispatched, with an empty name.
void LuaButton::Dispatch(int32_t slot, const script::Any* value) {
  if (slot < 0 || static_cast<size_t>(slot) >= mFunc.size()) return;
  engine::Ref<LuaButton> keep(this);  // a handler may destroy the button
  const size_t i = static_cast<size_t>(slot);
  LuaDispatch{.function = &mFunc[i],
              .name = i < mFuncName.size() ? std::string_view(mFuncName[i]) : std::string_view(),
              .owner = mLuaCmp.Get(),
              .value = value,
              .transfer = mTransfer.Get(),
              .param = param_.IsSet() ? &param_.get() : nullptr,
              .deadWarning = "LuaButton Func not alive"}
      .Run();
}

// ---------------------------------------------------------------------------
// Presentation defaults

int LuaButton::GetIsEnabled(lua_State* L) {
  // Each default getter pushes nil and returns 1, the number of Lua results. An override must
  // likewise push its value and return the count, since the script functions return it to Lua
  // unchanged.
  lua_pushnil(L);
  return 1;
}
// The default setters ignore their value, so a script's assignment passes its checks and then has
// no effect unless the concrete button overrides the setter.
void LuaButton::SetIsEnabled(bool) {}
int LuaButton::GetButton(lua_State* L) {
  lua_pushnil(L);
  return 1;
}
void LuaButton::SetButton(engine::Component*) {}
int LuaButton::GetLabel(lua_State* L) {
  lua_pushnil(L);
  return 1;
}
void LuaButton::SetLabel(engine::Component*) {}
int LuaButton::GetText(lua_State* L) {
  lua_pushnil(L);
  return 1;
}
void LuaButton::SetText(std::string_view) {}
int LuaButton::GetColor(lua_State* L) {
  lua_pushnil(L);
  return 1;
}
void LuaButton::SetColor(engine::Color) {}
int LuaButton::GetTextColor(lua_State* L) {
  lua_pushnil(L);
  return 1;
}
void LuaButton::SetTextColor(engine::Color) {}

// ---------------------------------------------------------------------------
// Script class

namespace {

// The label in errors of the variables; the binding and firing functions report as "LuaButton".
constexpr std::string_view kButton = "Button";

// The checked receiver of the binding and firing functions; a nil or destroyed one
// reaches the script as an error with this text.
LuaButton& CheckButton(lua_State* L, std::string_view member) {
  LuaButton* b = script::CheckObject<LuaButton>(L, 1);
  if (!b) throw std::invalid_argument("LuaButton." + std::string(member) + ": the button is nil or destroyed");
  return *b;
}

// The receiver of the variables when the count is right, else the variable's error.
LuaButton& Receiver(lua_State* L, int count, std::string_view member) {
  // A wrong count, a wrong type and a missing button all give the same argument error here,
  // whereas CheckButton throws its own text for a missing button.
  LuaButton* b = lua_gettop(L) == count ? engine::Cast<LuaButton>(script::ToObject(L, 1)) : nullptr;
  if (!b) script::InvalidArguments(L, kButton, member);
  return *b;
}

// Binds argument 2 to the slot of kind K: a function is held directly, a string is stored as a
// name, and nil clears both. A third argument replaces the param, and leaving it out keeps the
// param from before. The slot is looked up before argument 2 is read, so an error from
// GetEventIndex comes first.
template <EventKind K>
int SetEvent(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) script::InvalidArguments(L, "LuaButton", "Set" + std::string(EventKindName(K)));
  LuaButton& b = CheckButton(L, "Set" + std::string(EventKindName(K)));
  engine::Ref<LuaButton> keep(&b);
  const int32_t slot = b.GetEventIndex(K);
  if (lua_isfunction(L, 2)) {
    b.SetFunc(slot, script::ToLuaFunction(L, 2));
  } else {
    b.SetFunc(slot, script::CheckStringOrNil(L, 2));
  }
  if (n > 2) b.set_param(script::ToAny(L, 3));
  return 0;
}

// Fires the slot without a value; extra arguments are ignored.
template <EventKind K>
int NotifyEvent(lua_State* L) {
  if (lua_gettop(L) < 1) script::InvalidArguments(L, "LuaButton", EventKindName(K));
  LuaButton& b = CheckButton(L, EventKindName(K));
  b.CallFunc(b.GetEventIndex(K));
  return 0;
}

// Fires with a boolean that the script must supply. The value is checked before CallFunc, so a bad
// one raises an error and no handler runs.
template <EventKind K>
int NotifyBool(lua_State* L) {
  if (lua_gettop(L) < 2) script::InvalidArguments(L, "LuaButton", EventKindName(K));
  LuaButton& b = CheckButton(L, EventKindName(K));
  const int32_t slot = b.GetEventIndex(K);
  b.CallFunc(slot, script::Convert<bool>::Check(L, 2));
  return 0;
}

// As NotifyBool, but the value is a Vector2.
int NotifyDrag(lua_State* L) {
  if (lua_gettop(L) < 2) script::InvalidArguments(L, "LuaButton", "Drag");
  LuaButton& b = CheckButton(L, "Drag");
  const int32_t slot = b.GetEventIndex(EventKind::Drag);
  b.CallFunc(slot, script::CheckVector2(L, 2));
  return 0;
}

// Clears every slot and the param together, not one event kind.
int ScriptClearEvent(lua_State* L) {
  Receiver(L, 1, "ClearEvent").ClearEvent();
  return 0;
}

int ScriptGetTransferSelf(lua_State* L) {
  if (lua_gettop(L) != 1) script::InvalidArguments(L, kButton, "get_transferSelf");
  LuaButton& b = CheckButton(L, "transferSelf");
  // True for a live transfer of whatever object, not just for the button itself.
  lua_pushboolean(L, b.transfer().Live());
  return 1;
}

int ScriptSetTransferSelf(lua_State* L) {
  if (lua_gettop(L) != 2) script::InvalidArguments(L, kButton, "set_transferSelf");
  LuaButton& b = CheckButton(L, "transferSelf");
  const bool self = script::Convert<bool>::Check(L, 2);
  // Replaces whatever transfer was set: true puts the button there and false empties it. Assigning
  // true to the transfer property is milder and keeps an existing one.
  b.set_transfer(self ? engine::Ref<engine::Object>(&b) : nullptr);
  return 0;
}

int ScriptGetTransfer(lua_State* L) {
  if (lua_gettop(L) != 1) script::InvalidArguments(L, kButton, "get_transfer");
  LuaButton& b = CheckButton(L, "transfer");
  script::PushObject(L, b.transfer().Get());
  return 1;
}

int ScriptSetTransfer(lua_State* L) {
  if (lua_gettop(L) != 2) script::InvalidArguments(L, kButton, "set_transfer");
  LuaButton& b = CheckButton(L, "transfer");
  // A boolean is shorthand: false clears the transfer, and true makes the button its own transfer
  // if none was set.
  if (lua_type(L, 2) == LUA_TBOOLEAN) {
    if (!lua_toboolean(L, 2)) {
      // This is the way to clear the transfer, because a value that yields no object is rejected
      // further down.
      b.set_transfer(nullptr);
    } else if (!b.transfer().Raw()) {
      // A transfer that is set stays, even one destroyed since.
      b.set_transfer(engine::Ref<engine::Object>(&b));
    }
    return 0;
  }
  engine::Object* o = script::ToObject(L, 2);
  if (!o) script::InvalidArguments(L, kButton, "set_transfer");
  b.set_transfer(engine::Ref<engine::Object>(o));
  return 0;
}

int ScriptGetLuaCmp(lua_State* L) {
  LuaButton& b = Receiver(L, 1, "get_luaCmp");
  script::PushObject(L, b.mLuaCmp.Get());
  return 1;
}

int ScriptSetLuaCmp(lua_State* L) {
  LuaButton& b = Receiver(L, 2, "set_luaCmp");
  std::optional<engine::Ref<LuaCmp>> owner = ReadOwner(L, 2);
  // Reported before SetLuaCmp runs, so a bad argument leaves the current owner and its lists
  // alone.
  if (!owner) script::InvalidArguments(L, kButton, "set_luaCmp");
  engine::Ref<LuaButton> keep(&b);  // the owner's hooks may destroy it
  b.SetLuaCmp(std::move(*owner));
  return 0;
}

int ScriptGetParam(lua_State* L) {
  LuaButton& b = Receiver(L, 1, "GetParam");
  script::PushAny(L, b.param());
  return 1;
}

int ScriptSetParam(lua_State* L) {
  LuaButton& b = Receiver(L, 2, "SetParam");
  b.set_param(script::ToAny(L, 2));
  return 0;
}

int ScriptGetIsEnabled(lua_State* L) {
  if (lua_gettop(L) != 1) script::InvalidArguments(L, kButton, "GetIsEnabled");
  return CheckButton(L, "isEnabled").GetIsEnabled(L);
}

// Takes a real boolean: nil or a number is an argument error and is not read as true or false.
int ScriptSetIsEnabled(lua_State* L) {
  if (lua_gettop(L) != 2 || lua_type(L, 2) != LUA_TBOOLEAN) script::InvalidArguments(L, kButton, "isEnabled");
  CheckButton(L, "isEnabled").SetIsEnabled(lua_toboolean(L, 2) != 0);
  return 0;
}

// The presentation variables: a count check, then the virtual operation.
template <int (LuaButton::*Get)(lua_State*)>
int PresentGet(lua_State* L, std::string_view member) {
  // The error text is built from the member name, such as "get_color" for color.
  if (lua_gettop(L) != 1) script::InvalidArguments(L, kButton, "get_" + std::string(member));
  // Calling through the member pointer still picks the concrete button's override.
  return (CheckButton(L, member).*Get)(L);
}

int GetUiBtn(lua_State* L) { return PresentGet<&LuaButton::GetButton>(L, "uiBtn"); }
int GetLabelVar(lua_State* L) { return PresentGet<&LuaButton::GetLabel>(L, "label"); }
int GetTextVar(lua_State* L) { return PresentGet<&LuaButton::GetText>(L, "text"); }
int GetColorVar(lua_State* L) { return PresentGet<&LuaButton::GetColor>(L, "color"); }
int GetTextColorVar(lua_State* L) { return PresentGet<&LuaButton::GetTextColor>(L, "textColor"); }

// Checks the count and the button; the caller then reads argument 2 in the type its setter needs.
LuaButton& PresentSet(lua_State* L, std::string_view member) {
  if (lua_gettop(L) != 2) script::InvalidArguments(L, kButton, "set_" + std::string(member));
  return CheckButton(L, member);
}

int SetUiBtn(lua_State* L) {
  LuaButton& b = PresentSet(L, "uiBtn");
  // CheckObject yields null for a nil or destroyed component, so overrides of SetButton must
  // accept null; SetLabel is called the same way.
  b.SetButton(script::CheckObject<engine::Component>(L, 2));
  return 0;
}
int SetLabelVar(lua_State* L) {
  LuaButton& b = PresentSet(L, "label");
  b.SetLabel(script::CheckObject<engine::Component>(L, 2));
  return 0;
}
int SetTextVar(lua_State* L) {
  LuaButton& b = PresentSet(L, "text");
  b.SetText(script::CheckString(L, 2));
  return 0;
}
int SetColorVar(lua_State* L) {
  LuaButton& b = PresentSet(L, "color");
  b.SetColor(script::CheckColor(L, 2));
  return 0;
}
int SetTextColorVar(lua_State* L) {
  LuaButton& b = PresentSet(L, "textColor");
  b.SetTextColor(script::CheckColor(L, 2));
  return 0;
}

}  // namespace

// Names starting with Set store a handler and the bare event names fire it. Press and Select need
// a boolean and Drag a Vector2, while the other events carry no value. The full set is registered
// on the base class, so whether a concrete button has a slot for a kind is settled by its
// GetEventIndex at the call.
void LuaButton::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<LuaButton>("LuaButton");
  r.Function("SetClick", &SetEvent<EventKind::Click>);
  r.Function("SetDoubleClick", &SetEvent<EventKind::DoubleClick>);
  r.Function("SetPress", &SetEvent<EventKind::Press>);
  r.Function("SetSelect", &SetEvent<EventKind::Select>);
  r.Function("SetBeginDrag", &SetEvent<EventKind::BeginDrag>);
  r.Function("SetDrag", &SetEvent<EventKind::Drag>);
  r.Function("SetEndDrag", &SetEvent<EventKind::EndDrag>);
  r.Function("Click", &NotifyEvent<EventKind::Click>);
  r.Function("DoubleClick", &NotifyEvent<EventKind::DoubleClick>);
  r.Function("BeginDrag", &NotifyEvent<EventKind::BeginDrag>);
  r.Function("EndDrag", &NotifyEvent<EventKind::EndDrag>);
  r.Function("Press", &NotifyBool<EventKind::Press>);
  r.Function("Select", &NotifyBool<EventKind::Select>);
  r.Function("Drag", &NotifyDrag);
  r.Function("ClearEvent", &ScriptClearEvent);
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Property("luaCmp", &ScriptGetLuaCmp, &ScriptSetLuaCmp);
  r.Property("transferSelf", &ScriptGetTransferSelf, &ScriptSetTransferSelf);
  r.Property("transfer", &ScriptGetTransfer, &ScriptSetTransfer);
  r.Property("param", &ScriptGetParam, &ScriptSetParam);
  r.Property("isEnabled", &ScriptGetIsEnabled, &ScriptSetIsEnabled);
  r.Property("uiBtn", &GetUiBtn, &SetUiBtn);
  r.Property("color", &GetColorVar, &SetColorVar);
  r.Property("label", &GetLabelVar, &SetLabelVar);
  r.Property("text", &GetTextVar, &SetTextVar);
  r.Property("textColor", &GetTextColorVar, &SetTextColorVar);
  r.EndClass();
}

}  // namespace orlith
