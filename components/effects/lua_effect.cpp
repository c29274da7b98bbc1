// components/effects/lua_effect.cpp
#include "components/effects/lua_effect.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine_extend.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/script/any.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/objects.h"
#include "platform/script/reference.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_path.h"
#include "ui/effects/active_anima.h"

namespace orlith {

namespace {

// A scene object, or a component's scene object; none for anything else and for
// destroyed objects.
engine::GameObject* Target(lua_State* L, int index) {
  engine::Object* o = script::ToObject(L, index);
  if (!o) return nullptr;
  if (auto* go = engine::Cast<engine::GameObject>(o)) return go;
  if (auto* c = engine::Cast<engine::Component>(o)) return c->gameObject();
  return nullptr;
}

// A Lua function as a tween callback: called protected with the tween. Its error
// leaves as a ScriptError, which the tween logs.
tween::OptionValue Callback(script::LuaFunctionPtr f) {
  // The closure owns the function wrapper, so the callback stays valid for as long as the tween
  // keeps its option.
  return std::function<void(tween::Tween&)>([f = std::move(f)](tween::Tween& t) {
    // A tween can outlast the Lua state or the reference; its callback then does nothing.
    if (!f || !f->IsAlive()) return;
    lua_State* L = f->L();
    f->BeginPCall();
    script::PushObject(L, &t);
    try {
      f->PCall();
    } catch (...) {
      // EndPCall must balance BeginPCall on the error path too, before the exception goes on to
      // the tween.
      f->EndPCall();
      throw;
    }
    f->EndPCall();
  });
}

// The option key as the table gives it: strings and numbers as their text, any
// other kind by its type name, which the option reader reports as unknown.
std::string Key(lua_State* L, int index) {
  const int t = lua_type(L, index);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) {
    size_t n = 0;
    // lua_tolstring turns a number into a string in its stack slot, which is harmless here because
    // StartTween reads each key once. The key 1 becomes "1".
    const char* s = lua_tolstring(L, index, &n);
    return std::string(s, n);
  }
  return std::string(script::LuaTypeName(L, index));
}

// The shared body of the tween functions: a target, then key and value pairs. Name is a template
// parameter because a plain Lua C function has no other place to carry which tween to start. With
// no target or no complete pair it returns quietly, and it never gives the script a result.
template <const char* Name>
int StartTween(lua_State* L) {
  const int n = lua_gettop(L);
  if (n <= 2) return 0;
  engine::GameObject* target = Target(L, 1);
  if (!target) return 0;
  // With n = 6 this gives 2 pairs, at 2 and 3 and at 4 and 5; the lone key at 6 is never read.
  const int pairs = (n - 1) / 2;  // a dangling key is dropped
  tween::Options options;
  options.reserve(static_cast<size_t>(pairs));
  for (int i = 0; i < pairs; ++i) {
    const int k = 2 + 2 * i, v = k + 1;
    tween::Option option;
    option.key = Key(L, k);
    // Functions are split off because the tween has to call them through the protected wrapper;
    // other kinds pass on just the plain value of the conversion.
    if (lua_isfunction(L, v)) {
      option.value = Callback(script::ToLuaFunction(L, v));
    } else {
      option.value = script::ToAny(L, v).value;
    }
    options.push_back(std::move(option));
  }
  tween::Tween::StartNamed(Name, target, options);
  return 0;
}

// The target is tested before the other arguments are checked, so a destroyed target or fewer than
// three arguments gives no result and no error, even when later arguments have the wrong type.
int Damp(lua_State* L) {
  const int n = lua_gettop(L);
  engine::GameObject* target = n >= 3 ? Target(L, 1) : nullptr;
  if (!target) return 0;
  const engine::Vector3 velocity = script::CheckVector3(L, 2);
  const int32_t style = script::Convert<int32_t>::Check(L, 3);
  // Defaults go by argument count: a nil passed at 4 still reaches CheckNumber, and only leaving
  // the argument off gives 0. Spring and damp work the same way with 128 and 0.99.
  const float loop = n >= 4 ? static_cast<float>(script::CheckNumber(L, 4)) : 0.0f;
  const float spring = n >= 5 ? static_cast<float>(script::CheckNumber(L, 5)) : 128.0f;
  const float damp = n >= 6 ? static_cast<float>(script::CheckNumber(L, 6)) : 0.99f;
  engine::Ref<ActiveAnima> a =
      ActiveAnima::Begin(target, velocity, static_cast<ActiveAnima::Style>(style), loop, spring, damp);
  script::PushObject(L, a.Get());
  return 1;
}

int DampClear(lua_State* L) {
  // Exactly one argument is accepted; an extra one makes the call do nothing.
  if (lua_gettop(L) != 1) return 0;
  if (engine::GameObject* target = Target(L, 1)) ActiveAnima::Remove(target);
  return 0;
}

int DampIsPlaying(lua_State* L) {
  engine::GameObject* target = lua_gettop(L) == 1 ? Target(L, 1) : nullptr;
  // No target returns no value at all rather than false; a script that assigns the result gets
  // nil.
  if (!target) return 0;
  lua_pushboolean(L, ActiveAnima::IsPlaying(target));
  return 1;
}

int Spin(lua_State* L) {
  const int n = lua_gettop(L);
  if (n <= 2) return 0;
  engine::GameObject* target = Target(L, 1);  // not tested: the spin refuses none
  // Scripts pass target, axis, speed, time, delay. The optional pair is read first, so when
  // several arguments are wrong, time or delay is the one reported.
  const float time = n >= 4 ? static_cast<float>(script::CheckNumber(L, 4)) : 0.0f;
  const float delay = n >= 5 ? static_cast<float>(script::CheckNumber(L, 5)) : 0.0f;
  const engine::Vector3 axis = script::CheckVector3(L, 2);
  const float speed = static_cast<float>(script::CheckNumber(L, 3));
  Whirling::Begin(target, axis, speed, time, delay);
  return 0;
}

// Stricter than the Target lookup used elsewhere here: nil is accepted quietly, but a value that
// is no engine object, or an object that is neither a scene object nor a component, throws. A
// destroyed object reads as null, passes both casts and ends without an error.
int ClearVexil(lua_State* L) {
  if (lua_isnoneornil(L, 1)) return 0;
  if (!script::IsObjectUserdata(L, 1)) {
    throw std::invalid_argument(std::string("EF.ClearVexil: the target must be a GameObject or a Component, got ") +
                                std::string(script::LuaTypeName(L, 1)));
  }
  engine::Object* o = script::ToObject(L, 1);
  engine::GameObject* go = nullptr;
  if (auto* g = engine::Cast<engine::GameObject>(o)) {
    go = g;
  } else if (auto* c = engine::Cast<engine::Component>(o)) {
    go = c->gameObject();
  } else if (o) {
    throw std::invalid_argument("EF.ClearVexil: the target must be a GameObject or a Component");
  }
  if (!go) return 0;  // destroyed: nothing left to clear
  // The tweens are gathered into a list of references first, so destructing one does not disturb
  // the walk over the rest.
  std::vector<engine::Ref<tween::Tween>> tweens;
  go->GetComponents(tweens);
  for (const engine::Ref<tween::Tween>& t : tweens) EngineExtend::Destruct(t.Raw());
  return 0;
}

int GetVexilPath(lua_State* L) {
  engine::GameObject* target = lua_gettop(L) >= 1 ? Target(L, 1) : nullptr;
  // No target and a target without a path both end as nil. A path that exists but has no nodes is
  // still pushed as an array, so scripts can tell the two apart.
  std::optional<std::vector<engine::Vector3>> nodes = target ? tween::TweenPath::NodesOf(target) : std::nullopt;
  if (!nodes) {
    lua_pushnil(L);
    return 1;
  }
  script::PushArray(L, std::move(*nodes));
  return 1;
}

// Named arrays rather than literals, because a string literal cannot be a template argument.
// StartNamed receives exactly this text, so it must be a tween name the engine knows.
constexpr char kMoveTo[] = "MoveTo";
constexpr char kScaleTo[] = "ScaleTo";
constexpr char kColorTo[] = "ColorTo";
constexpr char kRotateTo[] = "RotateTo";
constexpr char kColorFrom[] = "ColorFrom";
constexpr char kMoveFrom[] = "MoveFrom";
constexpr char kScaleFrom[] = "ScaleFrom";
constexpr char kRotateFrom[] = "RotateFrom";
constexpr char kShakePosition[] = "ShakePosition";
constexpr char kShakeScale[] = "ShakeScale";

}  // namespace

// Builds the static table EF. A further named tween needs an array above and a StartTween line
// here; the two names are written separately, and the array decides which tween starts while the
// string is what scripts call.
void LuaEffect::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginStaticLib("EF");
  r.Function("Damp", &Damp);
  r.Function("DampClear", &DampClear);
  r.Function("DampIsPlaying", &DampIsPlaying);
  r.Function("Whirling", &Spin);
  r.Function("ClearVexil", &ClearVexil);
  r.Function("MoveTo", &StartTween<kMoveTo>);
  r.Function("ScaleTo", &StartTween<kScaleTo>);
  r.Function("ColorTo", &StartTween<kColorTo>);
  r.Function("RotateTo", &StartTween<kRotateTo>);
  r.Function("ColorFrom", &StartTween<kColorFrom>);
  r.Function("MoveFrom", &StartTween<kMoveFrom>);
  r.Function("ScaleFrom", &StartTween<kScaleFrom>);
  r.Function("RotateFrom", &StartTween<kRotateFrom>);
  r.Function("ShakePosition", &StartTween<kShakePosition>);
  r.Function("ShakeScale", &StartTween<kShakeScale>);
  r.Function("GetVexilPath", &GetVexilPath);
  r.EndStaticLib();
}

}  // namespace orlith
