/*
 * Exposes the texture packer to Lua as a static class. The operations check their argument count,
 * convert what they were given, call PackTexture and return the number of results pushed. Settings
 * are read and written straight through PackTexture's own accessors, so no second copy of them is
 * kept here. The change listener is stored in PackTexture's callback inside a small wrapper type,
 * which lets a later read recover the Lua function. Register ties all of this to one Lua state.
 */
#include "assets/packing/lua/pack_texture_lua.h"

#include <string_view>
#include <vector>

#include "assets/packing/pack_texture.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/delegate.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

constexpr std::string_view kClass = "PackTexture";

// The holder at index 1: null for nil or a destroyed object; anything that is no
// packable object raises.
IPackable* CheckHolder(lua_State* L, std::string_view member) {
  script::CheckArgs(L, 1, kClass, member);
  if (lua_isnil(L, 1)) return nullptr;
  engine::Object* o = script::ToObject(L, 1);
  if (!o) {
    // ToObject gives null both for a destroyed object and for a value that is no object at all;
    // only the second is an error.
    if (script::IsObjectUserdata(L, 1)) return nullptr;  // destroyed
    script::InvalidArguments(L, kClass, member);
  }
  // A checked cast is needed because an engine object need not implement IPackable.
  auto* holder = dynamic_cast<IPackable*>(o);
  if (!holder) script::InvalidArguments(L, kClass, member);
  return holder;
}

int Add(lua_State* L) {
  IPackable* holder = CheckHolder(L, "Add");
  // A null holder stops before PackTexture::Add and pushes false.
  lua_pushboolean(L, holder && PackTexture::Add(holder));
  return 1;
}

int Remove(lua_State* L) {
  if (IPackable* holder = CheckHolder(L, "Remove")) PackTexture::Remove(holder);
  return 0;
}

int ReBuild(lua_State* L) {
  script::CheckArgs(L, 0, kClass, "ReBuild");
  PackTexture::ReBuild();
  return 0;
}

int CheckTexture(lua_State* L) {
  script::CheckArgs(L, 0, kClass, "CheckTexture");
  PackTexture::CheckTexture();
  return 0;
}

int GetTexture(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "GetTexture");
  script::PushObject(L, PackTexture::GetTexture(script::CheckInteger(L, 1)));
  return 1;
}

int GetAllTexture(lua_State* L) {
  script::CheckArgs(L, 0, kClass, "GetAllTexture");
  // The raw pointers are wrapped as references to the base Object, the element type of the array
  // pushed to the script.
  std::vector<engine::Ref<engine::Object>> all;
  for (engine::RenderTexture* t : PackTexture::GetAllTexture()) all.emplace_back(t);
  script::PushArray(L, std::move(all));
  return 1;
}

int FirstTexture(lua_State* L) {
  script::CheckArgs(L, 0, kClass, "FirstTexture");
  script::PushObject(L, PackTexture::FirstTexture());
  return 1;
}

// Builds a new table on each read, so a script that changes the fields does not alter the shared
// matrix.
int MatrixZero(lua_State* L) {
  const Matrix2D& m = PackTexture::MATRIX_ZERO;
  lua_createtable(L, 0, 9);
  const std::pair<const char*, float> fields[] = {{"m00", m.m00}, {"m01", m.m01}, {"m02", m.m02},
                                                  {"m10", m.m10}, {"m11", m.m11}, {"m12", m.m12},
                                                  {"m20", m.m20}, {"m21", m.m21}, {"m22", m.m22}};
  for (const auto& [name, value] : fields) {
    lua_pushnumber(L, value);
    // Pops the number and stores it in the table, which sits just below it at -2.
    lua_setfield(L, -2, name);
  }
  return 1;
}

int RotationMat(lua_State* L) {
  script::PushObject(L, PackTexture::RotationMat());
  return 1;
}
int NormalMat(lua_State* L) {
  script::PushObject(L, PackTexture::NormalMat());
  return 1;
}

// The script's listener, kept so a read gives the same function back.
struct LuaChanged {
  script::Delegate<void(bool)> call;
  void operator()(bool rebuild) const {
    // The function can be gone by the time the packer reports a change; the call is then skipped.
    if (call.Function() && call.Function()->IsAlive()) call(rebuild);
  }
};

script::LuaFunctionPtr GetChanged() {
  // Matches only a callback that SetChanged stored. An empty one, or one set from C++, gives null.
  const auto* f = PackTexture::onPackTextureChanged().target<LuaChanged>();
  return f ? f->call.Function() : nullptr;
}
// There is a single listener slot: a new function replaces the previous one, and null clears it.
void SetChanged(script::LuaFunctionPtr fn) {
  PackTexture::onPackTextureChanged() =
      fn ? std::function<void(bool)>(LuaChanged{script::Delegate<void(bool)>(fn)}) : std::function<void(bool)>();
}

}  // namespace

void PackTextureLua::Register(lua_State* L) {
  script::Registrar r(L);
  // The members below are added to the class opened here, so they must stay between this call and
  // EndStaticLib.
  r.BeginStaticLib(kClass);
  r.Function("Add", Add);
  r.Function("Remove", Remove);
  r.Function("ReBuild", ReBuild);
  r.Function("CheckTexture", CheckTexture);
  r.Function("GetTexture", GetTexture);
  r.Function("GetAllTexture", GetAllTexture);
  r.Function("FirstTexture", FirstTexture);
  // These three have a getter only, while the settings further down pair a getter with a setter.
  r.StaticProperty("MATRIX_ZERO", MatrixZero);
  r.StaticProperty("RotationMat", RotationMat);
  r.StaticProperty("NormalMat", NormalMat);
  // Passed as a value at registration, unlike the properties, which call their getter.
  r.Constant("ROTATION_DEG", static_cast<double>(PackTexture::ROTATION_DEG));
  r.StaticProperty<&PackTexture::PackTextureSize, &PackTexture::SetPackTextureSize>("PackTextureSize");
  r.StaticProperty<&PackTexture::TextureMaxSize, &PackTexture::SetTextureMaxSize>("TextureMaxSize");
  r.StaticProperty<&PackTexture::Padding, &PackTexture::SetPadding>("Padding");
  r.StaticProperty<&PackTexture::AllowRotation, &PackTexture::SetAllowRotation>("AllowRotation");
  r.StaticProperty<&PackTexture::MaxPackQty, &PackTexture::SetMaxPackQty>("MaxPackQty");
  r.StaticProperty<&GetChanged, &SetChanged>("onPackTextureChanged");
  r.EndStaticLib();
}

}  // namespace orlith
