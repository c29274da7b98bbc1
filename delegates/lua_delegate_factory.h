// delegates/lua_delegate_factory.h
#pragma once
// LuaDelegateFactory: the bridges between script functions and the callback types of
// delegate_rows.h, and their registration with the binding layer.
//
// Per row Name: the wrapper class Name_Event (a script::Delegate of the row's
// signature: Call, and CallWithSelf with the self table first), and three operations
// of the one instance `factory`: the creator Name(func, self, withSelf), the slot check
// Check_Name(L, pos) and the pusher Push_Name(L, callback). A function that is absent
// or holds no reference gives the row's empty callback, made once for the process; it
// does nothing and returns false, 0, 0.0, the null character or none.
//
// Init (run for every new script state, by name, from the host's binding step) fills
// the delegate registry and each type's creator, check and push slots with fresh
// callables bound to `factory`, in five passes over the rows in their order. The
// wrappers catch nothing: a script error reaches whoever raised the callback.
// Script host thread only.

#include <any>
#include <cstdint>
#include <memory>
#include <utility>

#include "delegates/delegate_rows.h"
#include "platform/script/delegate.h"
#include "platform/script/delegate_registry.h"

namespace orlith {

#define ORLITH_DELEGATE_WRAPPER(Name, ...)                                                          \
  class Name##_Event final : public script::Delegate<__VA_ARGS__> {                                 \
   public:                                                                                          \
    explicit Name##_Event(script::LuaFunctionPtr func) : Delegate(std::move(func)) {}               \
    Name##_Event(script::LuaFunctionPtr func, script::LuaTablePtr self)                             \
        : Delegate(std::move(func), std::move(self)) {}                                             \
  };
ORLITH_DELEGATE_ROWS(ORLITH_DELEGATE_WRAPPER)
#undef ORLITH_DELEGATE_WRAPPER

class LuaDelegateFactory {
 public:
  static LuaDelegateFactory factory;

  static void Init();
  // Enters "LuaDelegateFactory" with the static "Init" (no arguments) into the
  // reflection registry, for the host's binding step. Idempotent.
  static void RegisterType();

#define ORLITH_DELEGATE_BRIDGE(Name, ...)                                                                 \
  delegate_types::Name Name(const script::LuaFunctionPtr& func, const script::LuaTablePtr& self,          \
                            bool withSelf) const;                                                         \
  bool Check_##Name(lua_State* L, int32_t pos) const;                                                     \
  void Push_##Name(lua_State* L, const delegate_types::Name& callback) const;
  ORLITH_DELEGATE_ROWS(ORLITH_DELEGATE_BRIDGE)
#undef ORLITH_DELEGATE_BRIDGE
};

// An operation of the factory bound to an instance: what Init puts in the slots.
template <auto Op>
struct FactoryBound {
  const LuaDelegateFactory* factory;
  template <class... P>
  decltype(auto) operator()(P&&... args) const {
    return (factory->*Op)(std::forward<P>(args)...);
  }
};
// A bound creator whose callback comes in a std::any: what Init puts in the registry.
template <auto Op>
struct FactoryBoundCreator {
  const LuaDelegateFactory* factory;
  std::any operator()(const script::LuaFunctionPtr& func, const script::LuaTablePtr& self, bool withSelf) const {
    return std::any((factory->*Op)(func, self, withSelf));
  }
};

}  // namespace orlith
