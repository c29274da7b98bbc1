// components/core/lua_listener.h
#pragma once
// What components share that call Lua on input (script buttons, outside-press
// listeners): a Lua function bound directly, a held parameter, the one membership
// in an owner's bind and dispose lists, and the dispatch to a bound function or to
// a function of the owner's table by name. Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include "components/core/lua_cmp.h"
#include "core/callback.h"
#include "platform/script/any.h"
#include "platform/script/reference.h"

namespace orlith {

// A Lua function bound directly. Set while it holds a registry reference above 0.
// Releasing goes through the host's safe dispose, so a function that rebinds its
// own slot while it runs is released after its call, not under it.
class HeldFunction {
 public:
  HeldFunction() = default;
  ~HeldFunction() { Release(); }
  HeldFunction(const HeldFunction&) = delete;
  HeldFunction& operator=(const HeldFunction&) = delete;
  HeldFunction(HeldFunction&& o) noexcept : fn_(std::move(o.fn_)) {}
  HeldFunction& operator=(HeldFunction&& o) noexcept {
    if (this != &o) {
      Release();
      fn_ = std::move(o.fn_);
    }
    return *this;
  }

  bool IsSet() const { return fn_ && fn_->Ref() > 0; }
  const script::LuaFunctionPtr& get() const { return fn_; }
  // Keeps f (one hold taken for it by the caller's read). The held function again, or
  // none over none, changes nothing and gives the extra hold back.
  void Set(script::LuaFunctionPtr f);
  void Release();

 private:
  script::LuaFunctionPtr fn_;
};

// A value that may hold a Lua table or function, which it then owns.
class HeldValue {
 public:
  HeldValue() = default;
  ~HeldValue() { Release(); }
  HeldValue(const HeldValue&) = delete;
  HeldValue& operator=(const HeldValue&) = delete;

  const script::Any& get() const { return value_; }
  bool IsSet() const { return !value_.IsNone(); }
  // Releases a held reference first, then keeps v.
  void Set(script::Any v);
  void Release();

 private:
  script::Any value_;
};

// The bind and dispose lists of one owner, joined at most once; leaving lists it is
// not on does nothing.
class OwnerLists {
 public:
  OwnerLists() = default;
  ~OwnerLists() { Leave(); }
  OwnerLists(const OwnerLists&) = delete;
  OwnerLists& operator=(const OwnerLists&) = delete;

  void Join(LuaCmp& owner, Callback<void()> onBind, Callback<void()> onDispose);
  void Leave();

  // At the component's start: a live owner is joined, then onBind runs once.
  void Begin(const engine::Ref<LuaCmp>& owner, const Callback<void()>& onBind, const Callback<void()>& onDispose);
  // An owner change: nothing for an equal owner (a destroyed one equals none); else
  // the old lists are left, the owner stored, and a live one joined and onBind run,
  // or onDispose run when it is not alive.
  void SetOwner(engine::Ref<LuaCmp>& field, engine::Ref<LuaCmp> owner, const Callback<void()>& onBind,
                const Callback<void()>& onDispose);

 private:
  engine::Ref<LuaCmp> joined_;
  Callback<void()> onBind_;
  Callback<void()> onDispose_;
};

// The owner a script hands over at `index`: nil gives none; a live script component
// gives itself; anything else gives nullopt (the caller raises its own message).
std::optional<engine::Ref<LuaCmp>> ReadOwner(lua_State* L, int index);

// One call on input. A bound function wins: a dead one logs `deadWarning` and the
// name is not tried; else it gets, each only when present: the owner's table (owner
// alive and bound), the value, the transfer (alive), the parameter. Otherwise the
// owner's function of that name gets the same list after the table. A Lua error
// leaves as script::ScriptError.
struct LuaDispatch {
  const HeldFunction* function = nullptr;
  std::string_view name;  // empty: none
  LuaCmp* owner = nullptr;
  const script::Any* value = nullptr;
  engine::Object* transfer = nullptr;
  const script::Any* param = nullptr;
  std::string_view deadWarning;

  void Run() const;
};

}  // namespace orlith
