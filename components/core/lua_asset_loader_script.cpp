// The script class "LuaAssetLoader": overloads chosen by the count and kind of the
// arguments, as the scripts call them.

#include <optional>
#include <string>

#include "components/core/lua_asset_loader.h"
#include "components/core/lua_cmp.h"
#include "host/lua_manager.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

constexpr std::string_view kClass = "LuaAssetLoader";

// Another class raises the type error; nil or a destroyed loader "invalid arguments".
LuaAssetLoader* SelfOf(lua_State* L, std::string_view member) {
  // ScriptDispose and ScriptGetAsset come here without CheckArgs, so the count is tested before
  // index 1 is read. Callers use the result at once and rely on InvalidArguments not returning.
  if (lua_gettop(L) < 1) script::InvalidArguments(L, kClass, member);
  LuaAssetLoader* self = script::CheckObject<LuaAssetLoader>(L, 1);
  if (!self) script::InvalidArguments(L, kClass, member);
  return self;
}

// Finds the receiver for property access; reads and writes differ only in the member name given to
// the error.
struct Receiver {
  static LuaAssetLoader* Get(lua_State* L) { return SelfOf(L, "get"); }
  static LuaAssetLoader* Set(lua_State* L) { return SelfOf(L, "set"); }
};

template <class T>
void PushRef(lua_State* L, const engine::Ref<T>& ref) {
  script::PushObject(L, ref.Get());
}

// Nil becomes the empty name, which the loader's methods answer with no asset or no action. The
// copy does not depend on the Lua string staying on the stack.
std::string NameAt(lua_State* L, int index) {
  return std::string(script::CheckStringOrNil(L, index).value_or(std::string_view()));
}

// One body serves both load functions. The call through the member pointer is still virtual, so an
// override in a derived loader runs.
template <engine::Ref<Asset> (LuaAssetLoader::*F)(std::string_view)>
int ScriptLoadByName(lua_State* L) {
  const std::string_view member = F == &LuaAssetLoader::Load ? "Load" : "LoadAsync";
  script::CheckArgs(L, 2, kClass, member);
  LuaAssetLoader* self = SelfOf(L, member);
  PushRef(L, (self->*F)(NameAt(L, 2)));
  return 1;
}

int ScriptRemove(lua_State* L) {
  script::CheckArgs(L, 2, kClass, "Remove");
  SelfOf(L, "Remove")->Remove(NameAt(L, 2));
  return 0;
}

int ScriptContains(lua_State* L) {
  script::CheckArgs(L, 2, kClass, "Contains");
  LuaAssetLoader* self = SelfOf(L, "Contains");
  // A nil asset arrives as null, for which Contains answers false.
  lua_pushboolean(L, self->Contains(script::CheckObject<Asset>(L, 2)));
  return 1;
}

// The count includes the receiver: loader:Dispose("a", true) has n == 3. The exact type tests keep
// a number from passing as a name. A name without a flag is refused here; Remove is the form that
// takes just a name.
int ScriptDispose(lua_State* L) {
  const int n = lua_gettop(L);
  LuaAssetLoader* self = SelfOf(L, "Dispose");
  if (n == 1) {
    self->Dispose();
  } else if (n == 2 && lua_type(L, 2) == LUA_TBOOLEAN) {
    self->Dispose(lua_toboolean(L, 2) != 0);
  } else if (n == 3 && lua_type(L, 2) == LUA_TSTRING && lua_type(L, 3) == LUA_TBOOLEAN) {
    self->Dispose(NameAt(L, 2), lua_toboolean(L, 3) != 0);
  } else {
    script::InvalidArguments(L, kClass, "Dispose");
  }
  return 0;
}

int ScriptLoadAsset(lua_State* L) {
  script::CheckArgs(L, 3, kClass, "LoadAsset");
  LuaAssetLoader* self = SelfOf(L, "LoadAsset");
  std::string name = NameAt(L, 2);
  const engine::Type* type = script::CheckType(L, 3);
  // Both arguments have been read by now, so an error in reading them starts no load.
  PushRef(L, self->LoadAsset(name, type));
  return 1;
}

// With a name alone the script gets the held asset itself, finished or not; with a type it gets
// the asset's object, and nothing until the asset is done. A string in third place is taken as a
// type name before ToType is tried.
int ScriptGetAsset(lua_State* L) {
  const int n = lua_gettop(L);
  LuaAssetLoader* self = SelfOf(L, "GetAsset");
  if (n == 2) {
    PushRef(L, self->GetAsset(NameAt(L, 2)));
  } else if (n == 3 && lua_type(L, 3) == LUA_TSTRING) {
    PushRef(L, self->GetAsset(NameAt(L, 2), script::CheckString(L, 3)));
  } else if (n == 3 && script::ToType(L, 3)) {
    PushRef(L, self->GetAsset(NameAt(L, 2), script::ToType(L, 3)));
  } else {
    script::InvalidArguments(L, kClass, "GetAsset");
  }
  return 1;
}

int ScriptDoneAndProcess(lua_State* L) {
  script::CheckArgs(L, 2, kClass, "doneAndProcess");
  float progress = 0;
  bool done = SelfOf(L, "doneAndProcess")->doneAndProcess(progress);
  lua_pushboolean(L, done);
  lua_pushnumber(L, progress);
  return 2;
}

// Scripts see an unset name as nil rather than "". SetName maps nil back to empty, which switches
// the call off, so assigning "" also reads back as nil.
std::optional<std::string> GetName(const LuaAssetLoader& l) {
  if (l.onLuaAssetLoad.empty()) return std::nullopt;
  return l.onLuaAssetLoad;
}
void SetName(LuaAssetLoader& l, std::optional<std::string> name) { l.onLuaAssetLoad = name.value_or(std::string()); }

}  // namespace

void LuaAssetLoader::Register(lua_State* L) {
  using Self = Receiver;
  script::Registrar r(L);
  r.BeginClass<LuaAssetLoader>("LuaAssetLoader", "AssetLoader");
  r.Function("Load", ScriptLoadByName<&LuaAssetLoader::Load>);
  r.Function("LoadAsync", ScriptLoadByName<&LuaAssetLoader::LoadAsync>);
  r.Function("Remove", ScriptRemove);
  r.Function("Contains", ScriptContains);
  // A Lua field holds one function, so the C++ overloads share this entry and are told apart
  // inside it, as for GetAsset.
  r.Function("Dispose", ScriptDispose);
  r.Function("LoadAsset", ScriptLoadAsset);
  r.Function("GetAsset", ScriptGetAsset);
  r.Function("doneAndProcess", ScriptDoneAndProcess);
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Property<Self, &LuaAssetLoader::lua>("lua");
  r.Property<Self, &LuaAssetLoader::transferSelf>("transferSelf");
  r.Property<Self, &GetName, &SetName>("onLuaAssetLoad");
  // A null setter marks this and the next two as values that scripts read but do not assign.
  r.Property<Self, &LuaAssetLoader::process, nullptr>("process");
  r.Property<Self, &LuaAssetLoader::isDone, nullptr>("isDone");
  r.Property<Self, &LuaAssetLoader::isTimeOut, nullptr>("isTimeOut");
  r.EndClass();
}

}  // namespace orlith
