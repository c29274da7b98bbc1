// components/float/lua_cmp_float.cpp
#include "components/float/lua_cmp_float.h"

#include <stdexcept>

#include "host/lua_manager.h"
#include "platform/engine/log.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaCmpFloat, "Orlith.LuaCmpFloat", "Orlith.Components")

namespace {

std::optional<std::string> NameOrNone(std::optional<std::string_view> name) {
  // No name and an empty name become the same nullopt. A real name is copied, since the view may
  // point at text owned by Lua.
  if (!name || name->empty()) return std::nullopt;
  return std::string(*name);
}

}  // namespace

void LuaCmpFloat::Awake() {
  LuaCmp::Awake();
  mTrans = engine::Ref<engine::Transform>(transform());
}

void LuaCmpFloat::OnEnable() {
  // The handler captures a bare `this`, so the subscription must end before the object does;
  // OnDisable and OnDestroy both remove it, and a second removal has no effect.
  press_.Add([this](engine::GameObject* g, bool pressed) { OnGlobalPress(g, pressed); });
  LuaCmp::OnEnable();
}

void LuaCmpFloat::OnDisable() {
  press_.Remove();
  LuaCmp::OnDisable();
}

void LuaCmpFloat::OnDestroy() {
  press_.Remove();
  LuaCmp::OnDestroy();
}

void LuaCmpFloat::ReleaseHeld() {
  mTrans = nullptr;
  mFunc.Release();
  LuaCmp::ReleaseHeld();
}

void LuaCmpFloat::SetListener(std::optional<std::string_view> name) {
  // The function has to go as well: it wins over the name, so the new name would not be called
  // while one is held.
  mLeaveFocus = NameOrNone(name);
  mFunc.Release();
}

// mLeaveFocus is left as it is and takes over again once the function is released.
void LuaCmpFloat::SetListener(script::LuaFunctionPtr function) { mFunc.Set(std::move(function)); }

void LuaCmpFloat::OnGlobalPress(engine::GameObject* pressed, bool isPressed) {
  // The notification reports presses and releases; releases are dropped here.
  if (!isPressed || destroyed()) return;
  engine::Ref<LuaCmpFloat> keep(this);  // the listener may destroy it
  if (!IsOutsidePress(mTrans.Get(), pressed, isLower)) return;
  LuaDispatch{.function = &mFunc, .name = mLeaveFocus ? std::string_view(*mLeaveFocus) : std::string_view(), .owner = this, .deadWarning = "LuaFunction not alive"}.Run();
}

void LuaCmpFloat::OnBindLua() {
  // The field is public and can be given an empty text without passing through NameOrNone.
  if (mLeaveFocus && mLeaveFocus->empty()) mLeaveFocus.reset();
}

void LuaCmpFloat::OnDispose() { mFunc.Release(); }

namespace {

constexpr const char* kNoComponent = "LuaCmpFloat.SetListener: the component is nil or destroyed";

int ScriptSetListener(lua_State* L) {
  if (lua_gettop(L) != 2) script::InvalidArguments(L, "LuaFloatCmp", "SetListener");
  LuaCmpFloat* cmp = script::CheckObject<LuaCmpFloat>(L, 1);
  if (lua_isfunction(L, 2)) {
    // ToLuaFunction hands over a hold. SetListener takes it on success; without a component it has
    // to be disposed here before the throw.
    script::LuaFunctionPtr f = script::ToLuaFunction(L, 2);
    if (!cmp) {
      if (f) f->Dispose();
      throw std::invalid_argument(kNoComponent);
    }
    cmp->SetListener(std::move(f));
    return 0;
  }
  // The value is checked before the component, so a wrong type at 2 is reported first.
  std::optional<std::string_view> name = script::CheckStringOrNil(L, 2);
  if (!cmp) throw std::invalid_argument(kNoComponent);
  cmp->SetListener(name);
  return 0;
}

}  // namespace

void LuaCmpFloat::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<LuaCmpFloat>("LuaCmpFloat", "LuaCmp");
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Function("SetListener", &ScriptSetListener);
  r.EndClass();
}

}  // namespace orlith
