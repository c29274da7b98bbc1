/*
 * Turns script functions into typed native callbacks. The bridge macro gives every row a creator,
 * a slot check and a pusher; the creators all go through Create, which pairs a wrapper object with
 * a static thunk from Methods, so raising the callback lands in that wrapper's Call or
 * CallWithSelf. Init then binds these members to the shared instance, and RegisterType makes Init
 * reachable by name.
 */
#include "delegates/lua_delegate_factory.h"

#include <mutex>
#include <type_traits>

#include "util/reflection/type_info.h"

namespace orlith {

// The callables Init stores keep this object's address, so it must outlive them.
LuaDelegateFactory LuaDelegateFactory::factory;

namespace {

template <class W, class Sig>
struct Methods;
// Splits a signature into result and arguments: bool(int) gives R = bool and A = int.
template <class W, class R, class... A>
struct Methods<W, R(A...)> {
  // The cast is unchecked: d must really be a W, which holds because Create takes wrapper and
  // thunk from the same W.
  static R Call(const script::ScriptDelegate& d, A... args) {
    return static_cast<const W&>(d).Call(std::forward<A>(args)...);
  }
  static R CallWithSelf(const script::ScriptDelegate& d, A... args) {
    return static_cast<const W&>(d).CallWithSelf(std::forward<A>(args)...);
  }
  // Usable with W = void, because the casts in the other two bodies are compiled only when those
  // are used.
  static R Nothing(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

// The type's empty callback: one for the process, whichever state asks.
template <class T>
const T& EmptyCallback() {
  static const T empty{std::function<typename T::Signature>(&Methods<void, typename T::Signature>::Nothing)};
  return empty;
}

template <class T, class W>
T Create(const script::LuaFunctionPtr& func, const script::LuaTablePtr& self, bool withSelf) {
  // Covers LUA_REFNIL (-1) and LUA_NOREF (-2) too; self and withSelf are then ignored.
  if (!func || func->Ref() <= 0) return EmptyCallback<T>();
  using M = Methods<W, typename T::Signature>;
  // Without withSelf the table is dropped, even when one was passed.
  std::shared_ptr<W> wrapper = withSelf ? std::make_shared<W>(func, self) : std::make_shared<W>(func);
  typename T::Method method = withSelf ? &M::CallWithSelf : &M::Call;
  // Must come before the return, which moves wrapper away and leaves it null.
  wrapper->RecordMethod(T::Record(method));
  return T(std::move(wrapper), method);
}

}  // namespace

// The delegate_types:: prefix is needed: inside the class, plain Name means the member function.
#define ORLITH_DELEGATE_BRIDGE(Name, ...)                                                                        \
  delegate_types::Name LuaDelegateFactory::Name(const script::LuaFunctionPtr& func,                              \
                                                const script::LuaTablePtr& self, bool withSelf) const {          \
    return Create<delegate_types::Name, Name##_Event>(func, self, withSelf);                                     \
  }                                                                                                              \
  bool LuaDelegateFactory::Check_##Name(lua_State* L, int32_t pos) const {                                       \
    return script::CheckDelegateSlot<delegate_types::Name>(L, pos);                                              \
  }                                                                                                              \
  void LuaDelegateFactory::Push_##Name(lua_State* L, const delegate_types::Name& callback) const {               \
    script::PushDelegate(L, callback);                                                                           \
  }
ORLITH_DELEGATE_ROWS(ORLITH_DELEGATE_BRIDGE)
#undef ORLITH_DELEGATE_BRIDGE

void LuaDelegateFactory::Init() {
  // Init runs repeatedly, so entries from the previous run go first.
  script::DelegateRegistry::Clear();
#define ORLITH_DELEGATE_ADD(Name, ...) \
  script::DelegateRegistry::Add(delegate_types::Name::Type(), FactoryBoundCreator<&LuaDelegateFactory::Name>{&factory});
  ORLITH_DELEGATE_ROWS(ORLITH_DELEGATE_ADD)
#undef ORLITH_DELEGATE_ADD
#define ORLITH_DELEGATE_CREATOR(Name, ...) \
  delegate_types::Name::Type().creator = FactoryBound<&LuaDelegateFactory::Name>{&factory};
  ORLITH_DELEGATE_ROWS(ORLITH_DELEGATE_CREATOR)
#undef ORLITH_DELEGATE_CREATOR
#define ORLITH_DELEGATE_CHECK(Name, ...) \
  delegate_types::Name::Type().check = FactoryBound<&LuaDelegateFactory::Check_##Name>{&factory};
  ORLITH_DELEGATE_ROWS(ORLITH_DELEGATE_CHECK)
#undef ORLITH_DELEGATE_CHECK
#define ORLITH_DELEGATE_PUSH(Name, ...) \
  delegate_types::Name::Type().push = FactoryBound<&LuaDelegateFactory::Push_##Name>{&factory};
  ORLITH_DELEGATE_ROWS(ORLITH_DELEGATE_PUSH)
#undef ORLITH_DELEGATE_PUSH
}

void LuaDelegateFactory::RegisterType() {
  static std::once_flag once;
  // Should registration throw, the flag stays unset and the next call tries again.
  std::call_once(once, [] {
    zorv::reflection::TypeRegistry::Register("LuaDelegateFactory", "Game")
        .StaticMethod("Init", [](const zorv::reflection::Args&) -> std::any {
          Init();
          return {};
        });
  });
}

}  // namespace orlith
