// The script class "AnimationAdapter". The index and name forms of Play, Pause,
// Stop, IsPlaying and IsPause are chosen by the kind of the second argument.
// WaitCoroutine runs the wait on the Timer's host and gives a handle whose "isDone"
// turns true when it ends, since scripts hold no routine values.

#include <new>
#include <string>
#include <string_view>

#include "core/timer.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/reference.h"
#include "platform/script/registrar.h"
#include "ui/anim/animation_adapter.h"

namespace orlith {

namespace {

constexpr std::string_view kClass = "AnimationAdapter";
// Registry key of the one metatable that all wait handles in a Lua state share.
constexpr const char* kWaitMeta = "Orlith.AnimationAdapter.Wait";

// Takes argument 1 as the adapter and reports an error naming the member when it is absent or
// gives no object. Callers use the result without a null check, so they rely on InvalidArguments
// not returning.
AnimationAdapter* Self(lua_State* L, std::string_view member) {
  if (lua_gettop(L) < 1) script::InvalidArguments(L, kClass, member);
  AnimationAdapter* self = script::CheckObject<AnimationAdapter>(L, 1);
  if (!self) script::InvalidArguments(L, kClass, member);
  return self;
}

// The receiver rule of the typed properties.
struct Receiver {
  static AnimationAdapter* Get(lua_State* L) { return Self(L, "get"); }
  static AnimationAdapter* Set(lua_State* L) { return Self(L, "set"); }
};

// Calls op(self, index) or op(self, name) by the kind of argument 2, `extra` more
// arguments following, and op(self) alone when WithNone and nothing follows self.
template <bool WithNone, class Op>
int ByKind(lua_State* L, std::string_view member, int extra, Op op) {
  AnimationAdapter* self = Self(L, member);
  const int top = lua_gettop(L);
  // This must be a compile-time test: the IsPlaying and IsPause lambdas take exactly one selector,
  // so op(self) would not compile for them.
  if constexpr (WithNone) {
    if (top == 1) return op(self);
  }
  // The count is exact and includes self: Play passes extra = 1 and needs 3 values, so Play(2,
  // true) on an adapter passes but Play(2) is refused; Pause passes 0 and needs 2.
  if (top != 2 + extra) script::InvalidArguments(L, kClass, member);
  // lua_type reports the actual type without conversion, so the string "2" selects by name and the
  // number 2 by index.
  switch (lua_type(L, 2)) {
    case LUA_TNUMBER: return op(self, script::CheckInteger(L, 2));
    case LUA_TSTRING: return op(self, script::CheckString(L, 2));
    default: script::TypeError(L, 2, "number or string");
  }
}

int LuaPlay(lua_State* L) {
  // The pack is empty for the plain call and otherwise holds one integer or one string, which lets
  // overload resolution pick the matching Play.
  return ByKind<true>(L, "Play", 1, [L](AnimationAdapter* a, auto... which) {
    if constexpr (sizeof...(which) == 0) {
      a->Play();
    } else {
      // Argument 3 is the direction; ByKind has already checked that it is present, but not its
      // type.
      a->Play(which..., script::CheckBoolean(L, 3));
    }
    return 0;
  });
}

int LuaPause(lua_State* L) {
  return ByKind<true>(L, "Pause", 0, [](AnimationAdapter* a, auto... which) {
    a->Pause(which...);
    return 0;
  });
}

int LuaStop(lua_State* L) {
  return ByKind<true>(L, "Stop", 0, [](AnimationAdapter* a, auto... which) {
    a->Stop(which...);
    return 0;
  });
}

int LuaIsPlaying(lua_State* L) {
  return ByKind<false>(L, "IsPlaying", 0, [L](AnimationAdapter* a, auto which) {
    lua_pushboolean(L, a->IsPlaying(which));
    return 1;
  });
}

int LuaIsPause(lua_State* L) {
  return ByKind<false>(L, "IsPause", 0, [L](AnimationAdapter* a, auto which) {
    lua_pushboolean(L, a->IsPause(which));
    return 1;
  });
}

int LuaReset(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "Reset");
  Self(L, "Reset")->Reset();
  return 0;
}

int LuaPlayReverse(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "PlayReverse");
  Self(L, "PlayReverse")->PlayReverse();
  return 0;
}

// ---- the wait handle: a userdata holding the routine's handle

int WaitGc(lua_State* L) {
  // Lua frees the userdata's memory but knows nothing of C++ destructors, so the handle built in
  // place must be destroyed here.
  static_cast<engine::RoutineHandle*>(lua_touserdata(L, 1))->~RoutineHandle();
  return 0;
}

int WaitIndex(lua_State* L) {
  auto* handle = static_cast<engine::RoutineHandle*>(lua_touserdata(L, 1));
  size_t len = 0;
  const char* key = lua_tolstring(L, 2, &len);
  // Any other key, including one that has no string form and gives a null pointer, reads as nil.
  if (key && std::string_view(key, len) == "isDone") {
    // Evaluated on every read, so a script can poll it: false while the wait runs, true once it
    // has ended.
    lua_pushboolean(L, !handle->running());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int LuaWaitCoroutine(lua_State* L) {
  script::CheckArgs(L, 1, kClass, "WaitCoroutine");
  AnimationAdapter* self = Self(L, "WaitCoroutine");
  engine::RoutineHandle handle = Timer::StartCoroutine(self->WaitCoroutine());
  // Moves the handle into memory owned by Lua, so it lives until the userdata is collected.
  new (lua_newuserdata(L, sizeof(engine::RoutineHandle))) engine::RoutineHandle(std::move(handle));
  // luaL_newmetatable pushes the table whether or not it already existed, but returns nonzero only
  // on creation. The fields are therefore set once per Lua state, and the stack has the same shape
  // afterwards.
  if (luaL_newmetatable(L, kWaitMeta)) {
    lua_pushcfunction(L, &WaitGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, &WaitIndex);
    lua_setfield(L, -2, "__index");
  }
  // The userdata sits below the metatable; this pops the table and leaves the userdata on top as
  // the result.
  lua_setmetatable(L, -2);
  return 1;
}

// ---- onFinished: a Lua function, held until replaced or cleared

int GetOnFinished(lua_State* L) {
  AnimationAdapter* self = Self(L, "get_onFinished");
  // Reads the stored Lua function, not the callback itself, so a handler set only from C++ shows
  // as nil.
  if (const auto& f = self->luaFinished()) {
    f->Push(L);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int SetOnFinished(lua_State* L) {
  script::CheckCount(L, 2);
  AnimationAdapter* self = Self(L, "set_onFinished");
  if (lua_isnil(L, 2)) {
    self->SetLuaFinished(nullptr);
    return 0;
  }
  if (!lua_isfunction(L, 2)) script::TypeError(L, 2, "function");
  // The new handle carries the hold that SetLuaFinished takes over.
  self->SetLuaFinished(script::ToLuaFunction(L, 2));
  return 0;
}

}  // namespace

void AnimationAdapter::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<AnimationAdapter>("AnimationAdapter");
  // Without this metamethod Lua would treat two distinct userdata as unequal even if they stood
  // for the same adapter.
  r.Metamethod("__eq", &script::ObjectEquals);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Function("Reset", &LuaReset);
  r.Function("Play", &LuaPlay);
  r.Function("PlayReverse", &LuaPlayReverse);
  r.Function("Pause", &LuaPause);
  r.Function("Stop", &LuaStop);
  r.Function("IsPlaying", &LuaIsPlaying);
  r.Function("IsPause", &LuaIsPause);
  r.Function("WaitCoroutine", &LuaWaitCoroutine);
  r.Property("onFinished", &GetOnFinished, &SetOnFinished);
  using A = AnimationAdapter;
  // Scripts go through the same setter as C++, so writing 0.5 reads back as 1.
  r.Property<Receiver, &A::timeout, &A::set_timeout>("timeout");
  r.Property<Receiver, &A::canForward, &A::set_canForward>("canForward");
  r.Property<Receiver, &A::canReverse, &A::set_canReverse>("canReverse");
  r.Property<Receiver, &A::playActive, &A::set_playActive>("playActive");
  r.Property<Receiver, &A::reverseInactive, &A::set_reverseInactive>("reverseInactive");
  r.Property<Receiver, &A::isForward, nullptr>("isForward");
  // The overall state is this property; the IsPlaying function above always needs an index or a
  // name.
  r.Property<Receiver, &A::isPlaying, nullptr>("isPlaying");
  r.Property<Receiver, &A::isPause, nullptr>("isPause");
  r.EndClass();
}

}  // namespace orlith
