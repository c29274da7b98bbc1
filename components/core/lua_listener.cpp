// components/core/lua_listener.cpp
#include "components/core/lua_listener.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/lua_manager.h"
#include "platform/engine/log.h"
#include "platform/script/objects.h"

namespace orlith {

void HeldFunction::Set(script::LuaFunctionPtr f) {
  // Two wrappers can stand for one function: if the held one has reference 7 and f is another
  // wrapper with reference 7, they are the same. None over a wrapper whose reference is not above
  // 0 also counts as no change.
  const bool same = f == fn_ || (f && fn_ && f->Ref() > 0 && f->Ref() == fn_->Ref()) || (!f && !IsSet());
  if (same) {
    if (f) f->Dispose();  // the read's hold; the held one keeps its own
    return;
  }
  Release();
  fn_ = std::move(f);
}

void HeldFunction::Release() {
  if (!fn_) return;
  // The slot is emptied before the dispose, so code reached from it sees nothing held and cannot
  // release the same function twice.
  script::LuaFunctionPtr f = std::exchange(fn_, nullptr);
  if (f->Ref() > 0) LuaManager::SafeDisposeFunction(f);
}

void HeldValue::Set(script::Any v) {
  Release();
  value_ = std::move(v);
}

void HeldValue::Release() {
  script::Any old = std::exchange(value_, script::Any{});
  // A held function takes the manager's deferred route, as in HeldFunction, while a table is
  // disposed at once. References not above 0 have nothing to give back.
  if (old.function && old.function->Ref() > 0) LuaManager::SafeDisposeFunction(old.function);
  if (old.table && old.table->Ref() > 0) old.table->Dispose();
}

void OwnerLists::Join(LuaCmp& owner, Callback<void()> onBind, Callback<void()> onDispose) {
  // Already on this live owner's lists: the handlers passed now are ignored and the first pair
  // stays, which keeps one entry per list.
  if (joined_.Live() && joined_.Raw() == &owner) return;
  Leave();
  owner.onBindLua.push_back(onBind);
  owner.onDispose.push_back(onDispose);
  joined_ = engine::Ref<LuaCmp>(&owner);
  // Copies went into the owner's lists above; these are kept because Leave finds the entries to
  // erase by comparing with them.
  onBind_ = std::move(onBind);
  onDispose_ = std::move(onDispose);
}

void OwnerLists::Leave() {
  engine::Ref<LuaCmp> owner = std::exchange(joined_, nullptr);
  // The kept handlers pin the listener itself: dropped on every way out.
  const Callback<void()> onBind = std::exchange(onBind_, Callback<void()>());
  const Callback<void()> onDispose = std::exchange(onDispose_, Callback<void()>());
  // A destroyed owner's lists are not touched; the membership and handlers were already cleared
  // above, so a later Leave does nothing.
  if (!owner.Live()) return;
  if (auto it = std::find(owner->onBindLua.begin(), owner->onBindLua.end(), onBind); it != owner->onBindLua.end()) {
    owner->onBindLua.erase(it);
  }
  if (auto it = std::find(owner->onDispose.begin(), owner->onDispose.end(), onDispose); it != owner->onDispose.end()) {
    owner->onDispose.erase(it);
  }
}

void OwnerLists::Begin(const engine::Ref<LuaCmp>& owner, const Callback<void()>& onBind,
                       const Callback<void()>& onDispose) {
  if (!owner.Live()) return;
  Join(*owner, onBind, onDispose);
  // Runs even when Join found the owner already joined, so the component picks up a table bound
  // before it started listening.
  onBind();
}

void OwnerLists::SetOwner(engine::Ref<LuaCmp>& field, engine::Ref<LuaCmp> owner, const Callback<void()>& onBind,
                          const Callback<void()>& onDispose) {
  if (owner == field) return;
  // Leaving comes before the field changes and before any handler runs, so the old owner can no
  // longer notify this component.
  Leave();
  field = std::move(owner);
  if (field.Live()) {
    Join(*field, onBind, onDispose);
    onBind();
  } else {
    onDispose();
  }
}

std::optional<engine::Ref<LuaCmp>> ReadOwner(lua_State* L, int index) {
  if (lua_isnil(L, index)) return engine::Ref<LuaCmp>();
  LuaCmp* owner = engine::Cast<LuaCmp>(script::ToObject(L, index));
  if (!owner) return std::nullopt;
  return engine::Ref<LuaCmp>(owner);
}

void LuaDispatch::Run() const {
  engine::Object* live = transfer && !transfer->destroyed() ? transfer : nullptr;
  LuaCmp* liveOwner = owner && !owner->destroyed() ? owner : nullptr;
  if (function && function->IsSet()) {
    script::LuaFunctionPtr f = function->get();  // held across the call: it may rebind itself
    if (!f->IsAlive()) {
      engine::Log::Warning(deadWarning);
      return;
    }
    lua_State* L = f->L();
    // From here each way out has to reach EndPCall, including the failed stack check and an
    // exception from PCall.
    f->BeginPCall();
    // Four slots cover the most that is pushed: table, value, transfer and parameter.
    if (!lua_checkstack(L, 4)) {
      f->EndPCall();
      throw script::ScriptError("the Lua stack cannot grow");
    }
    // An absent item leaves no gap: with an unbound owner and a value, the value becomes the
    // function's first argument.
    if (liveOwner) liveOwner->PushTable(L);
    if (value) script::PushAny(L, *value);
    if (live) script::PushObject(L, live);
    if (param && !param->IsNone()) script::PushAny(L, *param);
    try {
      f->PCall();
    } catch (...) {
      f->EndPCall();
      throw;
    }
    f->EndPCall();
    return;
  }
  if (!liveOwner || name.empty()) return;
  // Packed the same way as the direct call: with no value but a live transfer and a parameter, the
  // transfer is args[0], the parameter args[1] and n is 2.
  std::array<script::Any, 3> args;
  size_t n = 0;
  if (value) args[n++] = *value;
  if (live) args[n++].value = engine::Value(live);
  if (param && !param->IsNone()) args[n++] = *param;
  const std::string fn(name);  // the call may rebind the name it came from
  switch (n) {
    case 0: liveOwner->CallFunction(fn); break;
    case 1: liveOwner->CallFunction(fn, args[0]); break;
    case 2: liveOwner->CallFunction(fn, args[0], args[1]); break;
    default: liveOwner->CallFunction(fn, args[0], args[1], args[2]); break;
  }
}

}  // namespace orlith
