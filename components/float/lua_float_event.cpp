// components/float/lua_float_event.cpp
#include "components/float/lua_float_event.h"

#include <stdexcept>

#include "core/callback.h"
#include "host/lua_manager.h"
#include "platform/engine/log.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaFloatEvent, "Orlith.LuaFloatEvent", "Orlith.Components")

void LuaFloatEvent::Awake() { mTrans = engine::Ref<engine::Transform>(transform()); }

// Passes the owner set so far to the lists, together with the callbacks that run when the owner
// binds its table and when it disposes.
void LuaFloatEvent::Start() { lists_.Begin(mLuaCmp, BindCallback(), DisposeCallback()); }

void LuaFloatEvent::OnEnable() {
  // The captured `this` is not a hold on the object, so OnDisable and OnDestroy must both take the
  // handler off.
  press_.Add([this](engine::GameObject* g, bool pressed) { OnGlobalPress(g, pressed); });
}

void LuaFloatEvent::OnDisable() { press_.Remove(); }

void LuaFloatEvent::OnDestroy() {
  // Presses are cut off first, so none arrives while the owner is being let go.
  press_.Remove();
  SetLuaCmp(nullptr);  // lists of an owner destroyed before are left in ReleaseHeld
}

void LuaFloatEvent::ReleaseHeld() {
  // The owner's lists pin this object while it holds the owner: let go of both sides.
  lists_.Leave();
  mLuaCmp = nullptr;
  mTransfer = nullptr;
  mTrans = nullptr;
  mFunc.Release();
  engine::ScriptBehaviour::ReleaseHeld();
}

// Start and SetLuaCmp both build their callbacks through these two helpers, so the same methods
// are registered whichever way the owner arrives.
Callback<void()> LuaFloatEvent::BindCallback() { return Callback<void()>(this, &LuaFloatEvent::OnBindToLua); }
Callback<void()> LuaFloatEvent::DisposeCallback() { return Callback<void()>(this, &LuaFloatEvent::OnDispose); }

void LuaFloatEvent::SetLuaCmp(engine::Ref<LuaCmp> owner) {
  // mLuaCmp is handed over rather than assigned here, so that leaving the old owner's lists,
  // storing the new owner and joining its lists stay one step.
  lists_.SetOwner(mLuaCmp, std::move(owner), BindCallback(), DisposeCallback());
}

void LuaFloatEvent::SetListener(std::optional<std::string_view> name) {
  mLeaveFocus = name && !name->empty() ? std::optional<std::string>(*name) : std::nullopt;
  // A held function wins over the name, so it is released for the name to take effect.
  mFunc.Release();
}

void LuaFloatEvent::SetListener(script::LuaFunctionPtr function) { mFunc.Set(std::move(function)); }

// Runs when the owner binds its table. A directly bound function is dropped while the name stays,
// so later presses go to the named function until a script sets a function again. Without a live
// owner nothing is changed.
void LuaFloatEvent::OnBindToLua() {
  if (!mLuaCmp.Live()) return;
  mFunc.Release();
  if (mLeaveFocus && mLeaveFocus->empty()) mLeaveFocus.reset();
}

// The name survives disposal; just the hold on the function ends.
void LuaFloatEvent::OnDispose() { mFunc.Release(); }

void LuaFloatEvent::OnGlobalPress(engine::GameObject* pressed, bool isPressed) {
  // Checks the enabled state as well as the subscription, so a press that still reaches a disabled
  // or inactive listener is ignored.
  if (!isPressed || destroyed() || !isActiveAndEnabled()) return;
  engine::Ref<LuaFloatEvent> keep(this);  // the handler may destroy it
  if (!IsOutsidePress(mTrans.Get(), pressed, isLower)) return;
  // The function is tried ahead of the name, which is looked up in the owner's table. A missing
  // name is passed as an empty view, and the transfer object goes along with the call.
  LuaDispatch{.function = &mFunc,
              .name = mLeaveFocus ? std::string_view(*mLeaveFocus) : std::string_view(),
              .owner = mLuaCmp.Get(),
              .transfer = mTransfer.Get(),
              .deadWarning = "LuaFunction not alive"}
      .Run();
}

// ---------------------------------------------------------------------------
// Script class

namespace {

constexpr std::string_view kClass = "LuaFloatEvent";

// The listener at 1: null when position 1 is not a live listener.
LuaFloatEvent* Receiver(lua_State* L) {
  // Gives null instead of raising, so each accessor can report its own member name.
  return engine::Cast<LuaFloatEvent>(script::ToObject(L, 1));
}

int ScriptSetListener(lua_State* L) {
  if (lua_gettop(L) != 2) script::InvalidArguments(L, "LuaFloatCmp", "SetListener");
  LuaFloatEvent* self = script::CheckObject<LuaFloatEvent>(L, 1);
  if (lua_isfunction(L, 2)) {
    // The hold that comes with the function passes to SetListener; when there is no listener to
    // take it, it is disposed before the throw.
    script::LuaFunctionPtr f = script::ToLuaFunction(L, 2);
    if (!self) {
      if (f) f->Dispose();
      throw std::invalid_argument("LuaFloatEvent.SetListener: the listener is nil or destroyed");
    }
    self->SetListener(std::move(f));
    return 0;
  }
  std::optional<std::string_view> name = script::CheckStringOrNil(L, 2);
  if (!self) throw std::invalid_argument("LuaFloatEvent.SetListener: the listener is nil or destroyed");
  self->SetListener(name);
  return 0;
}

int ScriptGetLuaCmp(lua_State* L) {
  LuaFloatEvent* self = lua_gettop(L) == 1 ? Receiver(L) : nullptr;
  if (!self) script::InvalidArguments(L, kClass, "get_luaCmp");
  script::PushObject(L, self->mLuaCmp.Get());
  return 1;
}

int ScriptSetLuaCmp(lua_State* L) {
  LuaFloatEvent* self = lua_gettop(L) == 2 ? Receiver(L) : nullptr;
  if (!self) script::InvalidArguments(L, kClass, "set_luaCmp");
  // An empty optional means the value at 2 cannot be an owner. That differs from a reference
  // holding null, which goes on to SetLuaCmp and detaches the listener.
  std::optional<engine::Ref<LuaCmp>> owner = ReadOwner(L, 2);
  if (!owner) script::InvalidArguments(L, kClass, "set_luaCmp");
  engine::Ref<LuaFloatEvent> keep(self);  // the owner's hooks may destroy it
  self->SetLuaCmp(std::move(*owner));
  return 0;
}

int ScriptGetTransfer(lua_State* L) {
  LuaFloatEvent* self = lua_gettop(L) == 1 ? Receiver(L) : nullptr;
  if (!self) script::InvalidArguments(L, kClass, "get_transfer");
  script::PushObject(L, self->mTransfer.Get());
  return 1;
}

int ScriptSetTransfer(lua_State* L) {
  LuaFloatEvent* self = lua_gettop(L) == 2 ? Receiver(L) : nullptr;
  if (!self) script::InvalidArguments(L, kClass, "set_transfer");
  engine::Object* transfer = nullptr;
  // Nil clears the transfer. Another value that does not resolve to an object raises, so a wrong
  // argument is not mistaken for a request to clear.
  if (!lua_isnil(L, 2)) {
    transfer = script::ToObject(L, 2);
    if (!transfer) script::InvalidArguments(L, kClass, "set_transfer");
  }
  self->mTransfer = engine::Ref<engine::Object>(transfer);
  return 0;
}

}  // namespace

void LuaFloatEvent::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<LuaFloatEvent>("LuaFloatEvent");
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Function("SetListener", &ScriptSetListener);
  r.Property("luaCmp", &ScriptGetLuaCmp, &ScriptSetLuaCmp);
  r.Property("transfer", &ScriptGetTransfer, &ScriptSetTransfer);
  r.EndClass();
}

}  // namespace orlith
