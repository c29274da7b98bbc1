// Script classes AssetLoader, SingleAssetLoader and MultiAssetLoader.

#include <string>
#include <vector>

#include "assets/core/lua/asset_lua.h"
#include "assets/core/lua/detail/asset_lua_common.h"
#include "assets/core/multi_asset_loader.h"
#include "assets/core/single_asset_loader.h"
#include "platform/engine/log.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/delegate.h"
#include "platform/script/objects.h"
#include "platform/script/reference.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"

namespace orlith {

namespace {

using namespace detail;

// onAssetLoad set from a script. Its error is logged (with the traceback) here, so
// a failing function neither stops the asset telling its other loaders nor
// reaches the native caller of a load that completes at once.
struct LuaOnAssetLoad {
  script::Delegate<void(AssetLoader*, Asset*)> call;
  // Only script errors stop here; any other exception passes on to the code that invoked the
  // callback.
  void operator()(AssetLoader* loader, Asset* asset) const {
    try {
      call(loader, asset);
    } catch (const script::ScriptError& e) {
      engine::Log::Exception(e);
    }
  }
};

// The callback of a function, with the function as its target: the same function
// set twice is one callback, and the function is found again from it.
AssetLoader::OnAssetLoad MakeOnAssetLoad(const script::LuaFunctionPtr& fn) {
  // The raw pointer serves as the callback's identity, while the delegate built from fn holds the
  // function and keeps that pointer valid. A null fn must not get here; the setter tests for it.
  return AssetLoader::OnAssetLoad(fn.get(), LuaOnAssetLoad{script::Delegate<void(AssetLoader*, Asset*)>(fn)});
}

// Tells whether a callback was made by MakeOnAssetLoad. Its description is compared with that of a
// probe built from the same functor type, because the target is untyped and the getter casts it to
// LuaFunction; a native callback with a target of its own must not reach that cast. Combined
// callbacks are refused, as they have no single function to give back.
bool IsScriptCallback(const AssetLoader::OnAssetLoad& cb) {
  static const AssetLoader::OnAssetLoad probe(static_cast<script::LuaFunction*>(nullptr), LuaOnAssetLoad{});
  return cb && !cb.IsCombined() && cb.Target() && cb.Describe() == probe.Describe();
}

// ---- AssetLoader

int LoaderContains(lua_State* L) {
  script::CheckArgs(L, 2, "AssetLoader", "Contains");
  AssetLoader* self = Self<AssetLoader>(L, "AssetLoader", "Contains");
  lua_pushboolean(L, self->Contains(script::CheckObject<Asset>(L, 2)));
  return 1;
}

int LoaderDispose(lua_State* L) {
  script::CheckArgs(L, 1, "AssetLoader", "Dispose");
  Self<AssetLoader>(L, "AssetLoader", "Dispose")->Dispose();
  return 0;
}

// A native or combined callback reads as nil, so nil in a script does not prove that nothing is
// set.
int LoaderGetOnAssetLoad(lua_State* L) {
  AssetLoader* self = Self<AssetLoader>(L, "AssetLoader", "onAssetLoad");
  if (IsScriptCallback(self->onAssetLoad)) {
    // The target is the function the callback holds, so it lives as long.
    static_cast<const script::LuaFunction*>(self->onAssetLoad.Target())->Push(L);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// Assignment replaces the whole callback, including one set by native code, and nil clears it.
// Nothing is added to an existing callback.
int LoaderSetOnAssetLoad(lua_State* L) {
  AssetLoader* self = Self<AssetLoader>(L, "AssetLoader", "onAssetLoad");
  script::LuaFunctionPtr fn = script::Convert<script::LuaFunctionPtr>::Check(L, 2);
  self->onAssetLoad = fn ? MakeOnAssetLoad(fn) : AssetLoader::OnAssetLoad();
  return 0;
}

// Turns a nil from the script into an empty message, since the native setter takes a plain string.
void SetProcessMsg(AssetLoader& loader, std::optional<std::string> text) {
  loader.set_processMsg(text.value_or(std::string()));
}

// Names from a Lua table (1 to #t; nil entries are null names) or a native array.
std::vector<std::string> CheckNames(lua_State* L, int index, std::string_view cls, std::string_view member) {
  std::vector<std::string> names;
  // A native string array is tried first and copied whole; only then must the argument be a Lua
  // table.
  if (auto view = script::ToArray<const std::string>(L, index)) {
    names.assign(view->items.begin(), view->items.end());
    return names;
  }
  // The code below relies on InvalidArguments not returning, as it goes on to treat the value as a
  // table.
  if (lua_type(L, index) != LUA_TTABLE) script::InvalidArguments(L, cls, member);
  int count = static_cast<int>(lua_objlen(L, index));
  // A negative index counts from the stack top and would point at another value once lua_rawgeti
  // has pushed one, so it is made absolute before the loop.
  int at = script::AbsIndex(L, index);
  names.reserve(static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, at, i);
    std::optional<std::string_view> name = script::CheckStringOrNil(L, -1);
    // A nil entry is kept as an empty name so that later names hold their slots: with a count of 3
    // and nil at 2, the third name still lands in native slot 2. The name is copied before the
    // pop, because the view points into a string that Lua may collect once it is off the stack.
    names.emplace_back(name.value_or(std::string_view()));
    lua_pop(L, 1);
  }
  return names;
}

// ---- SingleAssetLoader

template <void (SingleAssetLoader::*F)(std::string)>
int SingleLoad(lua_State* L) {
  // One template serves both calls. F is fixed at compile time, and the comparison only picks the
  // member name used in error messages.
  const std::string_view member = F == &SingleAssetLoader::Load ? "Load" : "LoadAsync";
  script::CheckArgs(L, 2, "SingleAssetLoader", member);
  // Self is argument 1, which is why the checked count is 2 for a single name. A nil name is
  // passed on as an empty string.
  SingleAssetLoader* self = Self<SingleAssetLoader>(L, "SingleAssetLoader", member);
  (self->*F)(std::string(script::CheckStringOrNil(L, 2).value_or(std::string_view())));
  return 0;
}

// GetAsset(typeName | type) and GetAsset(resName, typeName | type).
int SingleGetAsset(lua_State* L) {
  return GetAssetByTypeArgs(L, Self<SingleAssetLoader>(L, "SingleAssetLoader", "GetAsset"), "SingleAssetLoader");
}

// ---- MultiAssetLoader

template <void (MultiAssetLoader::*F)(std::vector<std::string>)>
int MultiLoad(lua_State* L) {
  // Same scheme as SingleLoad, but argument 2 is a list. CheckNames builds a vector of its own, so
  // the loader does not depend on the script's table afterwards.
  const std::string_view member = F == &MultiAssetLoader::Load ? "Load" : "LoadAsync";
  script::CheckArgs(L, 2, "MultiAssetLoader", member);
  MultiAssetLoader* self = Self<MultiAssetLoader>(L, "MultiAssetLoader", member);
  (self->*F)(CheckNames(L, 2, "MultiAssetLoader", member));
  return 0;
}

// GetAsset(index, type | typeName); slots count from 0.
int MultiGetAsset(lua_State* L) {
  MultiAssetLoader* self = Self<MultiAssetLoader>(L, "MultiAssetLoader", "GetAsset");
  // The count of 3 includes self. Testing lua_type, not lua_isnumber, refuses numeric strings such
  // as "1" as an index.
  if (lua_gettop(L) != 3 || lua_type(L, 2) != LUA_TNUMBER || !IsTypeArg(L, 3)) {
    script::InvalidArguments(L, "MultiAssetLoader", "GetAsset");
  }
  int32_t index = script::CheckInteger(L, 2);
  Ref<engine::Object> found;
  // IsTypeArg has already accepted argument 3, so when it is not a type object it is read as a
  // type name.
  if (const engine::Type* type = script::ToType(L, 3)) {
    found = self->GetAsset(index, type);
  } else {
    found = self->GetAsset(index, script::CheckString(L, 3));
  }
  PushRef(L, found);
  return 1;
}

// The native out-parameter becomes a second result, so a script writes: local done, progress =
// loader:doneAndProcess(). The returned count must match the two pushes.
int MultiDoneAndProcess(lua_State* L) {
  script::CheckArgs(L, 1, "MultiAssetLoader", "doneAndProcess");
  float progress = 0;
  bool done = Self<MultiAssetLoader>(L, "MultiAssetLoader", "doneAndProcess")->doneAndProcess(progress);
  lua_pushboolean(L, done);
  lua_pushnumber(L, progress);
  return 2;
}

// Members are put on the base class once; the single and multi loaders get them by naming
// "AssetLoader" as their base. Members registered without a setter, such as isDone and process,
// can only be read.
void RegisterLoaderMembers(script::Registrar& r) {
  using Reader = Receiver<AssetLoader, "AssetLoader", "get">;
  r.Function("Contains", LoaderContains);
  r.Function("Dispose", LoaderDispose);
  r.Property<Reader, &AssetLoader::isDone>("isDone");
  r.Property<Reader, &AssetLoader::isTimeOut>("isTimeOut");
  r.Property<Reader, &AssetLoader::process>("process");
  // The setter is the free function above, not the loader's own, so that nil is accepted.
  r.Property<Receiver<AssetLoader, "AssetLoader", "processMsg">, &AssetLoader::processMsg, &SetProcessMsg>(
      "processMsg");
  r.Property("onAssetLoad", LoaderGetOnAssetLoad, LoaderSetOnAssetLoad);
  r.Metamethod("__eq", script::ObjectEquals);
  r.Metamethod("__tostring", script::ObjectToString);
}

}  // namespace

void AssetLua::RegisterAssetLoader(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<AssetLoader>("AssetLoader");
  // The null setter makes the constant read-only for scripts.
  r.StaticProperty<&AssetLoader::ANIM_WAIT_TIME, nullptr>("ANIM_WAIT_TIME");
  RegisterLoaderMembers(r);
  r.EndClass();
}

void AssetLua::RegisterSingleAssetLoader(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<SingleAssetLoader>("SingleAssetLoader", "AssetLoader");
  r.Function("Load", SingleLoad<&SingleAssetLoader::Load>);
  r.Function("LoadAsync", SingleLoad<&SingleAssetLoader::LoadAsync>);
  r.Function("GetAsset", SingleGetAsset);
  r.Property<Receiver<SingleAssetLoader, "SingleAssetLoader", "async">, &SingleAssetLoader::async>("async");
  // Lua looks for metamethods in an object's own metatable without following __index, so
  // inheriting from AssetLoader is not enough and both are registered again here.
  r.Metamethod("__eq", script::ObjectEquals);
  r.Metamethod("__tostring", script::ObjectToString);
  r.EndClass();
}

void AssetLua::RegisterMultiAssetLoader(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<MultiAssetLoader>("MultiAssetLoader", "AssetLoader");
  r.Function("Load", MultiLoad<&MultiAssetLoader::Load>);
  r.Function("LoadAsync", MultiLoad<&MultiAssetLoader::LoadAsync>);
  r.Function("GetAsset", MultiGetAsset);
  // Registered as a function, not a property, because a property read could not return two values.
  r.Function("doneAndProcess", MultiDoneAndProcess);
  r.Property<Receiver<MultiAssetLoader, "MultiAssetLoader", "async">, &MultiAssetLoader::async>("async");
  r.Metamethod("__eq", script::ObjectEquals);
  r.Metamethod("__tostring", script::ObjectToString);
  r.EndClass();
}

}  // namespace orlith
