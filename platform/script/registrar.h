// platform/script/registrar.h
#pragma once
// Registering native classes, static tables, enums and modules for scripts.
//
//   script::Registrar r(L);
//   r.BeginModule();                                   // the global module
//   r.BeginClass<Unit>("Game.Unit", "Game.Actor");     // base may come later
//   r.Function<&UnitMove>("Move");
//   r.Property("hp", &GetHp, &SetHp);                  // no setter: read-only
//   r.Property<&Unit::speed>("speed");                 // typed: read and write
//   r.Property<&Unit::Level, &Unit::SetLevel>("level");
//   r.EndClass();
//   r.EndModule();
//
// A class table holds functions and constants (dot or colon calls both work);
// instance properties are getters called with the receiver alone and setters
// called with the receiver and the value. Lookups that miss go to the base class,
// which may be registered later in the same start-up: bases are linked when they
// appear and, at the latest, when the state starts (ResolveBases). A class without
// a named base gets the nearest registered class of its engine base type.
//
// Registration state lives in the Lua state, so any code may add members to the
// class that is open ("the current class"), and BeginClass of a name that exists
// re-opens it. Every function is wrapped so C++ exceptions become Lua errors.

#include <cstddef>
#include <string_view>

#include "platform/engine/type.h"
#include "platform/script/detail/registrar_typed.h"
#include "platform/script/guard.h"
#include "platform/script/lua.h"

namespace script {

// A string as a template argument, for receiver rules that name their class or
// member in their messages: Rule<"Asset", "name">.
template <size_t N>
struct Literal {
  char text[N]{};
  constexpr Literal(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr operator std::string_view() const { return {text, N - 1}; }
};

// How a typed property finds its receiver (argument 1): Get for reads, Set for
// writes, each returning the object or raising. This is the layer's rule: a live
// T, else "{Class} expected, got {found}". A binding whose messages differ gives a
// struct of the same shape (a read-only property needs Get alone).
template <class T>
struct CheckedSelf {
  static T* Get(lua_State* L) { return detail::CheckSelf<T>(L); }
  static T* Set(lua_State* L) { return detail::CheckSelf<T>(L); }
};

class Registrar {
 public:
  explicit Registrar(lua_State* L) : L_(L) {}

  // Modules: names are prefixes of the classes registered inside ("" = global).
  void BeginModule(std::string_view name = {});
  void EndModule();

  // A class of engine objects (type set) or of no instances (type null). The name
  // may be dotted ("Zorv.Security.CRC32"); nested tables are made as needed. The
  // base is the Lua name of another class, possibly registered later.
  void BeginClass(std::string_view name, const engine::Type* type, std::string_view base = {});
  template <class T>
  void BeginClass(std::string_view name, std::string_view base = {}) {
    BeginClass(name, &T::StaticType(), base);
  }
  void BeginStaticLib(std::string_view name) { BeginClass(name, nullptr); }
  void BeginEnum(std::string_view name);
  // Closes the current class, static table or enum.
  void EndClass();
  void EndStaticLib() { EndClass(); }
  void EndEnum() { EndClass(); }
  // Opens the class of native arrays (array.h; its base is the plain object class)
  // to add members; EndClass closes it.
  void BeginArrayClass();
  // Makes an existing class current again; false when no class has that full name.
  bool ReopenClass(std::string_view fullName);
  // True while some class is open.
  bool HasOpenClass() const;

  // Members of the current class.
  void Function(std::string_view name, lua_CFunction f);
  // F: a lua_CFunction as it is; a function, member function or captureless lambda
  // through the typed binder (bind.h): its count and argument checks, its messages.
  template <auto F>
  void Function(std::string_view name) { RawFunction(name, detail::BoundFunction<F>()); }
  void Property(std::string_view name, lua_CFunction getter, lua_CFunction setter = nullptr);
  void StaticProperty(std::string_view name, lua_CFunction getter, lua_CFunction setter = nullptr);
  // Typed properties: values go through Convert<V> (convert.h) both ways, so a wrong
  // value raises the layer's type error. Get is a data member (&Unit::hp), a member
  // function (&Unit::Level) or a callable taking the receiver ([](const Unit& u) {...});
  // Set a data member, a member function or a callable (receiver, value). Without
  // Set, a data member that is not const is written too and anything else is
  // read-only; Set = nullptr makes any property read-only. Self is the receiver rule
  // (CheckedSelf of the getter's class by default).
  template <auto Get, auto Set = detail::FromGetter{}>
  void Property(std::string_view name) {
    Property<CheckedSelf<typename detail::ReceiverOf<decltype(Get)>::Type>, Get, Set>(name);
  }
  template <class Self, auto Get, auto Set = detail::FromGetter{}>
  void Property(std::string_view name) {
    TypedProperty(name, &Guarded<detail::GetMember<Self, Get>>, detail::MemberSetter<Self, Get, Set>(), false);
  }
  // Static: Get is a variable (&gLevel, written too unless Set says otherwise) or a
  // function of no arguments; Set a function or callable of the value.
  template <auto Get, auto Set = detail::FromGetter{}>
  void StaticProperty(std::string_view name) {
    TypedProperty(name, &Guarded<detail::GetStatic<Get>>, detail::StaticSetter<Get, Set>(), true);
  }
  // Members made at run time (bindings read from reflection): each function finds
  // `data` (not null) with lua_touserdata(L, lua_upvalueindex(2)); it must outlive
  // the state.
  void Function(std::string_view name, lua_CFunction f, void* data);
  void Property(std::string_view name, lua_CFunction getter, lua_CFunction setter, void* data);
  void StaticProperty(std::string_view name, lua_CFunction getter, lua_CFunction setter, void* data);
  void Constant(std::string_view name, double value);
  void Constant(std::string_view name, std::string_view value);
  void Constant(std::string_view name, bool value);
  void Constant(std::string_view name, const char* value) { Constant(name, std::string_view(value)); }
  void EnumValue(std::string_view name, int value) { Constant(name, static_cast<double>(value)); }
  // add and remove are called with (receiver, function); static events with (nil, function).
  void Event(std::string_view name, lua_CFunction add, lua_CFunction remove);
  void StaticEvent(std::string_view name, lua_CFunction add, lua_CFunction remove);
  // The class's indexer ("this"): obj[key] calls get(obj, key) for every key that
  // is not a string, and for a string that names no member of the class or its
  // bases; obj[key] = v likewise calls set(obj, key, v) (no set: such keys are
  // refused as unknown fields). Derived classes reach it through their base.
  void Indexer(lua_CFunction get, lua_CFunction set = nullptr);
  // "__eq", "__tostring", "__call", ... on the instance metatable.
  void Metamethod(std::string_view name, lua_CFunction f);

  // Links every class whose base is known now. LuaState::Start calls it.
  static void ResolveBases(lua_State* L);

  // Pushes the class table of a registered class (nil when none).
  static void PushClassTable(lua_State* L, std::string_view fullName);

 private:
  void RawFunction(std::string_view name, lua_CFunction guarded);
  // A getter and setter already behind the guard.
  void TypedProperty(std::string_view name, lua_CFunction guardedGetter, lua_CFunction guardedSetter,
                     bool isStatic);
  void SetInTable(int ref, std::string_view name, lua_CFunction guarded);
  lua_State* L_;
};

}  // namespace script
