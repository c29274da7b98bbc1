// components/bridges/lua_func_bridge.cpp
#include "components/bridges/lua_func_bridge.h"

#include <cmath>
#include <limits>

#include "host/lua_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

// Turns a numbered call into a call of a named function belonging to an owning LuaCmp. An entry
// method of a concrete bridge passes its fixed index to CallFunction, which looks up the name at
// that index and runs a LuaDispatch with the owner, the optional self transfer and the optional
// param. The owner comes from authored data, from Start or from SetLuaCmp, and without a live one
// calls and name changes are dropped. The second half is the script class, whose functions check
// the Lua stack and then work on the same names, owner and param.
ENGINE_DEFINE_ABSTRACT_TYPE(LuaFuncBridge, "Orlith.LuaFuncBridge", "Orlith.Components")
ENGINE_DEFINE_TYPE(LuaFuncBridge4, "Orlith.LuaFuncBridge4", "Orlith.Components")
ENGINE_DEFINE_TYPE(LuaEventBridge2, "Orlith.LuaEventBridge2", "Orlith.Components")
ENGINE_DEFINE_TYPE(LuaEventBridge4, "Orlith.LuaEventBridge4", "Orlith.Components")
ENGINE_DEFINE_TYPE(LuaEventBridge8, "Orlith.LuaEventBridge8", "Orlith.Components")

ENGINE_REFLECT(LuaFuncBridge) {
  r.Field("mLua", &LuaFuncBridge::mLua);
  r.Field("mTransferSelf", &LuaFuncBridge::mTransferSelf);
  r.Field("mFuncName", &LuaFuncBridge::mFuncName);
}
ENGINE_REFLECT(LuaFuncBridge4) {
  // Registered by string so that event wiring can name an entry method as its target; renaming the
  // C++ method leaves the string as it was.
  r.Method("LuaFuncOne", &LuaFuncBridge4::LuaFuncOne);
  r.Method("LuaFuncTwo", &LuaFuncBridge4::LuaFuncTwo);
  r.Method("LuaFuncThree", &LuaFuncBridge4::LuaFuncThree);
  r.Method("LuaFuncFour", &LuaFuncBridge4::LuaFuncFour);
}
ENGINE_REFLECT(LuaEventBridge2) {
  r.Method("LuaEventOne", &LuaEventBridge2::LuaEventOne);
  r.Method("LuaEventTwo", &LuaEventBridge2::LuaEventTwo);
}
ENGINE_REFLECT(LuaEventBridge4) {
  r.Method("LuaEventOne", &LuaEventBridge4::LuaEventOne);
  r.Method("LuaEventTwo", &LuaEventBridge4::LuaEventTwo);
  r.Method("LuaEventThree", &LuaEventBridge4::LuaEventThree);
  r.Method("LuaEventFour", &LuaEventBridge4::LuaEventFour);
}
ENGINE_REFLECT(LuaEventBridge8) {
  r.Method("LuaEventOne", &LuaEventBridge8::LuaEventOne);
  r.Method("LuaEventTwo", &LuaEventBridge8::LuaEventTwo);
  r.Method("LuaEventThree", &LuaEventBridge8::LuaEventThree);
  r.Method("LuaEventFour", &LuaEventBridge8::LuaEventFour);
  r.Method("LuaEventFive", &LuaEventBridge8::LuaEventFive);
  r.Method("LuaEventSix", &LuaEventBridge8::LuaEventSix);
  r.Method("LuaEventSeven", &LuaEventBridge8::LuaEventSeven);
  r.Method("LuaEventEight", &LuaEventBridge8::LuaEventEight);
}

// An owner that is already live is kept. Otherwise the bridge looks for a LuaCmp on its own game
// object; if there is none, calls do nothing until SetLuaCmp supplies one.
void LuaFuncBridge::Start() {
  if (mLua.Live() || !gameObject()) return;
  mLua = gameObject()->GetComponent<LuaCmp>();
}

void LuaFuncBridge::OnDestroy() { param_.Release(); }

// Lets go of the owner as well as the param, where OnDestroy releases just the param. The base
// class comes last.
void LuaFuncBridge::ReleaseHeld() {
  mLua = nullptr;
  param_.Release();
  engine::ScriptBehaviour::ReleaseHeld();
}

void LuaFuncBridge::SetLuaCmp(engine::Ref<LuaCmp> owner) {
  if (owner == mLua) return;
  mLua = std::move(owner);
}

// An index past the stored names is ignored, even if the bridge could hold it: LuaFuncFour passes
// 3, and with two names stored nothing runs. An unset param goes to the dispatch as null, which
// keeps it distinct from a param that was set.
void LuaFuncBridge::CallFunction(int32_t index) {
  if (!mLua.Live() || mLua->NoTable()) return;
  if (index < 0 || static_cast<size_t>(index) >= mFuncName.size()) return;
  engine::Ref<LuaFuncBridge> keep(this);  // the function may destroy the bridge
  LuaDispatch{.name = mFuncName[static_cast<size_t>(index)],
              .owner = mLua.Get(),
              .transfer = mTransferSelf ? this : nullptr,
              .param = param_.IsSet() ? &param_.get() : nullptr}
      .Run();
}

// The names grow just far enough for the index. On a LuaEventBridge4 with no names, index 2 asks
// for 3 entries, stores the name in the third and leaves the first two empty; index 4 asks for 5
// and is refused. The largest int is turned away first because index + 1 would overflow.
void LuaFuncBridge::OnSetFunction(int32_t index, std::string_view name) {
  if (!mLua.Live() || index < 0 || index == std::numeric_limits<int32_t>::max()) return;
  if (!CheckFuncCount(index + 1)) return;
  if (static_cast<size_t>(index) >= mFuncName.size()) return;
  mFuncName[static_cast<size_t>(index)] = std::string(name);
}

// Blanks the entries but keeps their number, so indices stay in range.
void LuaFuncBridge::Clear() {
  for (std::string& name : mFuncName) name.clear();
}

// A count of zero or below succeeds without touching the names; the test for count > 0 also keeps
// a negative number out of the unsigned cast.
bool LuaFuncBridge::CheckFuncCount(int32_t count) {
  if (MaxFuncCount() < count) return false;
  if (count > 0 && mFuncName.size() < static_cast<size_t>(count)) mFuncName.resize(static_cast<size_t>(count));
  return true;
}

void LuaFuncBridge::CheckFuncCount() {
  if (mFuncName.size() != MaxFuncCount()) mFuncName.resize(MaxFuncCount());
}

// ---------------------------------------------------------------------------
// Script class

namespace {

// The class label in argument errors; it differs from "LuaFuncBridge", the name the class is
// registered under.
constexpr std::string_view kBridge = "LuaEventBridge";

LuaFuncBridge* ToBridge(lua_State* L, int index) {
  return engine::Cast<LuaFuncBridge>(script::ToObject(L, index));
}

// Demands exactly count stack values, the bridge itself included. The dereference at the end
// relies on InvalidArguments not returning.
LuaFuncBridge& Receiver(lua_State* L, int count, std::string_view member) {
  LuaFuncBridge* b = lua_gettop(L) == count ? ToBridge(L, 1) : nullptr;
  if (!b) script::InvalidArguments(L, kBridge, member);
  return *b;
}

// The lua_type tests are strict: a numeric string is no index and a number is no name, though Lua
// would convert either.
int ScriptSetFunction(lua_State* L) {
  LuaFuncBridge* b = lua_gettop(L) == 3 ? ToBridge(L, 1) : nullptr;
  if (!b || lua_type(L, 2) != LUA_TNUMBER || lua_type(L, 3) != LUA_TSTRING) {
    script::InvalidArguments(L, kBridge, "SetFunction");
  }
  size_t length = 0;
  const char* text = lua_tolstring(L, 3, &length);
  // An empty name ends the call here, so it neither clears a stored name nor changes the param.
  if (length == 0) return 0;
  const std::string_view name(text, length);
  // Fractions are cut toward zero: 2.9 gives 2, and -0.5 gives negative zero, which passes the
  // range test as index 0.
  const double n = std::trunc(lua_tonumber(L, 2));
  // Outside the int range (NaN included) no index is valid: nothing is stored.
  const bool fits = n >= 0 && n < static_cast<double>(std::numeric_limits<int32_t>::max());
  engine::Ref<LuaFuncBridge> keep(b);
  if (fits) b->OnSetFunction(static_cast<int32_t>(n), name);
  // The name also becomes the bridge's param, whether or not the index was accepted.
  script::Any param;
  param.value = engine::Value(name);
  b->set_param(std::move(param));
  return 0;
}

int ScriptClear(lua_State* L) {
  Receiver(L, 1, "Clear").Clear();
  return 0;
}

// Runs the overload without a count, which can also shorten: six names on a LuaEventBridge4 become
// four.
int ScriptCheckFuncCount(lua_State* L) {
  Receiver(L, 1, "CheckFuncCount").CheckFuncCount();
  return 0;
}

int ScriptGetTransferSelf(lua_State* L) {
  lua_pushboolean(L, Receiver(L, 1, "GetTransferSelf").mTransferSelf);
  return 1;
}

int ScriptSetTransferSelf(lua_State* L) {
  LuaFuncBridge* b = lua_gettop(L) == 2 && lua_type(L, 2) == LUA_TBOOLEAN ? ToBridge(L, 1) : nullptr;
  if (!b) script::InvalidArguments(L, kBridge, "SetTransferSelf");
  b->mTransferSelf = lua_toboolean(L, 2) != 0;
  return 0;
}

// Argument errors call this member GetLuaContainer, while scripts read it as the property luaCmp.
int ScriptGetLuaCmp(lua_State* L) {
  script::PushObject(L, Receiver(L, 1, "GetLuaContainer").mLua.Get());
  return 1;
}

int ScriptSetLuaCmp(lua_State* L) {
  LuaFuncBridge& b = Receiver(L, 2, "SetLuaContainer");
  std::optional<engine::Ref<LuaCmp>> owner = ReadOwner(L, 2);
  // An empty optional means the argument cannot serve as an owner; that is reported before the
  // bridge is changed.
  if (!owner) script::InvalidArguments(L, kBridge, "SetLuaContainer");
  b.SetLuaCmp(std::move(*owner));
  return 0;
}

int ScriptGetParam(lua_State* L) {
  script::PushAny(L, Receiver(L, 1, "GetParam").param());
  return 1;
}

int ScriptSetParam(lua_State* L) {
  Receiver(L, 2, "SetParam").set_param(script::ToAny(L, 2));
  return 0;
}

}  // namespace

// One script class serves the whole family, since ToBridge casts to the base and the virtual
// MaxFuncCount supplies each bridge's limit.
void LuaFuncBridge::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<LuaFuncBridge>("LuaFuncBridge");
  r.Function("SetFunction", &ScriptSetFunction);
  r.Function("Clear", &ScriptClear);
  r.Function("CheckFuncCount", &ScriptCheckFuncCount);
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Property("transferSelf", &ScriptGetTransferSelf, &ScriptSetTransferSelf);
  r.Property("luaCmp", &ScriptGetLuaCmp, &ScriptSetLuaCmp);
  r.Property("param", &ScriptGetParam, &ScriptSetParam);
  r.EndClass();
}

}  // namespace orlith
