/*
 * Gives Lua scripts access by name to engine types through the reflection registry, as functions
 * of the CS table: making objects, calling methods, and reading or writing fields and properties.
 * A call checks its argument count, resolves a type or target from stack slot 1 and a member name
 * from slot 2, then reads the remaining arguments into Arg records. Takes decides whether an
 * argument fits a slot, Choose picks the overload, and PushResult hands the outcome back. Wrong
 * usage logs a warning and returns nothing, while arguments that do not fit and failing members
 * raise a Lua error. No state is kept here between calls.
 */
#include "host/threads/lua/lua_reflect.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/type_util.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/script/any.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {
namespace {

using engine::TypeCode;
using engine::Value;

constexpr const char* kClass = "LuaReflect";

// ---- typed numbers

template <TypeCode kCode, const char* kName>
int Typed(lua_State* L) {
  script::CheckArgs(L, 1, kClass, kName);
  // Pushed boxed instead of as a Lua number, so the chosen type code travels with the value.
  script::PushBoxed(L, LuaReflect::TypedNumber(kCode, script::CheckNumber(L, 1)));
  return 1;
}
// Named arrays because a string literal cannot be a template argument; at namespace scope these
// have the static storage that Typed needs.
constexpr char kByte[] = "Byte", kSByte[] = "SByte", kShort[] = "Short", kUShort[] = "UShort", kInt[] = "Int",
               kUInt[] = "UInt", kFloat[] = "Float";

// ---- shared steps

// Argument 1 as a type: a type name through TypeUtil, or a type object.
const engine::Type* TypeArg(lua_State* L) {
  // lua_type is used rather than lua_isstring, which would also accept a number as a type name.
  if (lua_type(L, 1) == LUA_TSTRING) return TypeUtil::GetType(script::CheckString(L, 1), false);
  return script::ToType(L, 1);
}

// Null when the argument holds no live object; the instance functions below test for it before
// using the target.
engine::Object* TargetArg(lua_State* L) { return script::ToAny(L, 1).value.object(); }

// Prefers the error's own message and falls back to its general text, so the script does not get
// an empty error.
[[noreturn]] void Raise(lua_State* L, const engine::ReflectError& error) {
  script::RaiseError(L, error.message.empty() ? error.ToString() : error.message);
}

// A result: nothing (no value or a null object) gives no Lua result.
int PushResult(lua_State* L, const engine::CallResult& result) {
  // Raise does not return, so the lines below can rely on a valid value.
  if (!result.ok()) Raise(L, result.error);
  if (result.value.IsNone()) return 0;
  // A value can have the object code and still hold null. It counts as nothing, like the case
  // above, so a void method and one returning null look the same to the script: both give zero
  // results.
  if (result.value.code() == TypeCode::Object && !result.value.object()) return 0;
  script::PushAny(L, result.value);
  return 1;
}

// Joins the full type name and the member with a dot; used only to name the member in error
// messages.
std::string What(const engine::Type& type, std::string_view member) {
  return std::string(type.FullName()) + "." + std::string(member);
}

// One script argument as the framework value the members take. A Lua value without
// such a value (a table or function, a coroutine, a foreign userdata) would read as
// nothing and so fit every slot that takes nothing: it fits no slot at all. A
// destroyed object reads as nothing too, but fits only a slot that holds objects.
struct Arg {
  int index = 0;  // on the Lua stack
  Value value;
  enum Kind : uint8_t { Plain, Destroyed, NoValue } kind = Plain;
};

// Reads a stack slot and records why it came out empty. A nil stays Plain, since the script really
// passed nothing; a table becomes NoValue, and the userdata of a destroyed object becomes
// Destroyed.
Arg ArgAt(lua_State* L, int index) {
  Arg arg{index, script::ToAny(L, index).value};
  if (arg.value.IsNone() && !lua_isnoneornil(L, index)) {
    arg.kind = script::IsObjectUserdata(L, index) ? Arg::Destroyed : Arg::NoValue;
  }
  return arg;
}

// What the argument is, for messages: its framework value's type, else its Lua type.
std::string Found(lua_State* L, const Arg& arg) {
  // The order matters: a live object is named by its run-time type, other values by their type
  // code. Only empty ones reach the last two lines, where a table reads "table" and a nil reads
  // "nil".
  if (engine::Object* o = arg.value.object()) return std::string(o->GetType().FullName());
  if (!arg.value.IsNone()) return std::string(engine::ToString(arg.value.code()));
  if (arg.kind == Arg::Destroyed) return "a destroyed object";
  return luaL_typename(L, arg.index);
}

std::vector<Arg> ArgsFrom(lua_State* L, int first) {
  std::vector<Arg> args;
  // Counts up to the stack top, so an explicit trailing nil is an argument: CS.Call(t, "F", nil)
  // looks for an F with one parameter. Each Arg keeps its stack index, so messages number
  // arguments as the script wrote them.
  for (int i = first; i <= lua_gettop(L); ++i) args.push_back(ArgAt(L, i));
  return args;
}

// Keeps the order of args, so index i means the same argument in both lists. The kind is lost
// here, which is why fitting is tested on the Arg and not on the Value.
std::vector<Value> ValuesOf(const std::vector<Arg>& args) {
  std::vector<Value> values;
  values.reserve(args.size());
  for (const Arg& a : args) values.push_back(a.value);
  return values;
}

// The one test for whether an argument may go into a slot, shared by overload choice and by field
// and property writes. Only Plain arguments are put to the engine's own fit rules; the other two
// kinds carry an empty value that those rules could not tell from nil.
bool Takes(const engine::TypeRef& slot, const Arg& arg) {
  switch (arg.kind) {
    case Arg::NoValue: return false;
    case Arg::Destroyed: return slot.code == TypeCode::Object || slot.code == TypeCode::Any;
    case Arg::Plain: break;
  }
  return engine::FitOf(arg.value, slot) != engine::Fit::No;
}

[[noreturn]] void NoConversion(lua_State* L, const char* fn, const Arg& arg, std::string_view what,
                               const std::string& slots) {
  // The number shown is the Lua stack position: for CS.Call the first method parameter is argument
  // 3, after the target and the name.
  script::RaiseError(L, fmt::format("CS.{} argument {} ({}): {} has no conversion to {}", fn, arg.index, what,
                                    Found(L, arg), slots));
}

// The value of a field or property write, refused unless the slot takes it.
Value SlotValue(lua_State* L, const char* fn, const engine::TypeRef& slot, std::string_view what) {
  // All four setters take the value as argument 3. The refusal is raised here, before the setter
  // runs, so a value that does not fit changes nothing.
  Arg arg = ArgAt(L, 3);
  if (!Takes(slot, arg)) NoConversion(L, fn, arg, what, slot.Name());
  return arg.value;
}

// The overload that takes the arguments. Raises a Lua error naming the first argument
// that no overload of that count takes, else one naming what was given when no
// overload takes them all; several that fit equally well are the service's error.
const engine::MethodInfo* Choose(lua_State* L, const char* fn, std::span<const engine::MethodInfo* const> candidates,
                                 const std::vector<Arg>& args, const std::vector<Value>& values,
                                 const std::string& what) {
  // counted holds the overloads with the right number of parameters, fitting those of them that
  // also take each argument. counted is kept apart because it feeds the error messages below.
  std::vector<const engine::MethodInfo*> counted, fitting;
  for (const engine::MethodInfo* m : candidates) {
    // The count must match exactly; no missing argument is filled in.
    if (m->Parameters().size() != args.size()) continue;
    counted.push_back(m);
    bool all = true;
    for (size_t i = 0; i < args.size() && all; ++i) all = Takes(*m->Parameters()[i], args[i]);
    if (all) fitting.push_back(m);
  }
  if (fitting.empty()) {
    // With no member of that name there is nothing to compare, so the service is asked only for
    // its error. Raise ends the call here.
    if (candidates.empty()) Raise(L, engine::SelectMethod(candidates, values, what).error);
    // Looks for the first position that no counted overload takes. If no overload has the right
    // count, the loop is skipped and the general message below is used.
    for (size_t i = 0; i < args.size() && !counted.empty(); ++i) {
      std::vector<std::string> slots;
      bool taken = false;
      for (const engine::MethodInfo* m : counted) {
        const engine::TypeRef& slot = *m->Parameters()[i];
        taken = taken || Takes(slot, args[i]);
        // Each slot type is listed once, even when several overloads share it at this position.
        if (std::find(slots.begin(), slots.end(), slot.Name()) == slots.end()) slots.push_back(slot.Name());
      }
      if (!taken) NoConversion(L, fn, args[i], what, fmt::format("{}", fmt::join(slots, " or ")));
    }
    // Reached when each position is taken by some overload but no single one takes them all. With
    // F(A, B) and F(C, D) and arguments fitting A and D, neither position is at fault alone, so
    // the whole argument list is reported.
    std::string found;
    for (const Arg& a : args) found += (found.empty() ? "" : ", ") + Found(L, a);
    script::RaiseError(L, "No overload of " + what + " takes (" + found + ").");
  }
  // Only overloads that take every argument are ranked, so a destroyed object never
  // lands in a slot that merely takes nothing.
  engine::Binding binding = engine::SelectMethod(fitting, values, what);
  if (binding.error.Failed()) Raise(L, binding.error);
  return binding.method;
}

// Checks the argument count and that slot 2 is a real string; a number is refused as a member
// name. A false result comes with the warning already logged, and the caller returns no results,
// so the script runs on. An explicit nil counts towards least, which lets setters write nil.
bool Usage(lua_State* L, int least, const char* warning) {
  if (lua_gettop(L) >= least && lua_type(L, 2) == LUA_TSTRING) return true;
  engine::Log::Warning(warning);
  return false;
}

// ---- static members

int CreateInstance(lua_State* L) {
  // Usage is not called here because slot 2 is the first constructor argument, not a member name.
  if (lua_gettop(L) < 1) {
    engine::Log::Warning("create cs instance need param (type/type name, param...)");
    return 0;
  }
  const engine::Type* type = TypeArg(L);
  if (!type) {
    engine::Log::Warning("create cs instance param must [type] or [type name]");
    return 0;
  }
  // A scene object or component made here would belong to no scene.
  if (type->IsA(engine::GameObject::StaticType()) || type->IsA(engine::Component::StaticType())) {
    script::RaiseError(L, "CS.CreateInstance can not make " + std::string(type->FullName()) +
                              ": scene objects and components are made by their own makers");
  }
  std::vector<Arg> args = ArgsFrom(L, 2);
  std::vector<Value> values = ValuesOf(args);
  std::vector<const engine::MethodInfo*> constructors;
  // A type without reflection data leaves the list empty and so goes to the factory call below.
  if (const engine::TypeReflection* reflection = engine::ReflectionOf(*type)) {
    for (const engine::MethodInfo& m : reflection->constructors) {
      // Stores pointers into the registry's own list, so the infos are not copied and must not be
      // freed here.
      if (m.IsPublic()) constructors.push_back(&m);
    }
  }
  // A class that declares no constructor is made by its factory, without arguments.
  if (constructors.empty()) return PushResult(L, engine::CreateInstance(*type, values));
  const engine::MethodInfo* constructor =
      Choose(L, "CreateInstance", constructors, args, values, std::string(type->FullName()) + ".ctor");
  return PushResult(L, constructor->InvokeAt(nullptr, values));
}

int SCall(lua_State* L) {
  if (!Usage(L, 2, "call cs static method need param (type/type name, method name, param...)")) return 0;
  const engine::Type* type = TypeArg(L);
  if (!type) {
    engine::Log::Warning("call cs static method first param must [type] or [type name]");
    return 0;
  }
  std::string name(script::CheckString(L, 2));
  // Slots 1 and 2 are the type and the method name, so the method's own arguments start at 3.
  std::vector<Arg> args = ArgsFrom(L, 3);
  std::vector<Value> values = ValuesOf(args);
  // Declared on the type itself, public or not: inherited statics are not found.
  std::vector<const engine::MethodInfo*> methods = engine::FindMethods(*type, name, engine::kDeclaredStatics);
  const engine::MethodInfo* method = Choose(L, "SCall", methods, args, values, What(*type, name));
  // A static method has no target, hence the null.
  return PushResult(L, method->Invoke(nullptr, values));
}

int GetSValue(lua_State* L) {
  if (!Usage(L, 2, "get cs static field need param (type/type name, field name)")) return 0;
  const engine::Type* type = TypeArg(L);
  if (!type) {
    engine::Log::Warning("get cs static field first param mmust [type] or [type name]");
    return 0;
  }
  const engine::FieldInfo* field = engine::FindField(*type, script::CheckString(L, 2), engine::kDeclaredStatics);
  // An unknown field gives no result and no warning, so a mistyped name reads as nil in the
  // script. An unknown method, by contrast, raises an error through Choose.
  if (!field) return 0;
  script::PushAny(L, field->GetStatic());
  return 1;
}

int SetSValue(lua_State* L) {
  if (!Usage(L, 3, "set cs static field need param (type/type name, field name, value)")) return 0;
  const engine::Type* type = TypeArg(L);
  if (!type) {
    engine::Log::Warning("set cs static field first param mmust [type] or [type name]");
    return 0;
  }
  std::string name(script::CheckString(L, 2));
  const engine::FieldInfo* field = engine::FindField(*type, name, engine::kDeclaredStatics);
  if (!field) return 0;
  // SlotValue is evaluated first and raises on a value that does not fit; SetStatic can still
  // report an error of its own, which is raised next.
  engine::ReflectError error = field->SetStatic(SlotValue(L, "SetSValue", field->FieldType(), What(*type, name)));
  if (error.Failed()) Raise(L, error);
  return 0;
}

// Properties take no index arguments here: the registry has no indexed properties,
// so arguments beyond the value are ignored.
int GetSProperty(lua_State* L) {
  if (!Usage(L, 2, "get cs static property need param (type/type name, property name, index...)")) return 0;
  const engine::Type* type = TypeArg(L);
  if (!type) {
    engine::Log::Warning("get cs static property first param mmust [type] or [type name]");
    return 0;
  }
  const engine::PropertyInfo* property =
      engine::FindProperty(*type, script::CheckString(L, 2), engine::kDeclaredStatics);
  if (!property) return 0;
  // Reading a property can fail, unlike the field read above, so the result is checked before its
  // value is pushed.
  engine::CallResult result = property->GetStatic();
  if (!result.ok()) Raise(L, result.error);
  // Pushes the value even when it is nothing, so a property that exists gives exactly one result;
  // method calls through PushResult may give none.
  script::PushAny(L, result.value);
  return 1;
}

int SetSProperty(lua_State* L) {
  if (!Usage(L, 3, "set cs static property need param (type/type name, property name, value, index...)")) {
    return 0;
  }
  const engine::Type* type = TypeArg(L);
  if (!type) {
    engine::Log::Warning("set cs static property first param mmust [type] or [type name]");
    return 0;
  }
  std::string name(script::CheckString(L, 2));
  const engine::PropertyInfo* property = engine::FindProperty(*type, name, engine::kDeclaredStatics);
  if (!property) return 0;
  engine::ReflectError error =
      property->SetStatic(SlotValue(L, "SetSProperty", property->PropertyType(), What(*type, name)));
  if (error.Failed()) Raise(L, error);
  return 0;
}

// ---- instance members, on the target's run-time type

int Call(lua_State* L) {
  if (!Usage(L, 2, "call cs instance method need param (target, method name, param...)")) return 0;
  engine::Object* target = TargetArg(L);
  // Covers nil, a destroyed object and values that are not objects alike. It must come before
  // GetType below, which needs a live target.
  if (!target) {
    engine::Log::Warning("call cs instance method target can not be null!");
    return 0;
  }
  std::string name(script::CheckString(L, 2));
  std::vector<Arg> args = ArgsFrom(L, 3);
  std::vector<Value> values = ValuesOf(args);
  const engine::Type& type = target->GetType();
  // The lookup starts from the type of the object itself, so the script needs no type argument.
  // The list may hold several overloads, which Choose narrows to one.
  std::vector<const engine::MethodInfo*> methods = engine::FindMethods(type, name, engine::kAllInstance);
  const engine::MethodInfo* method = Choose(L, "Call", methods, args, values, What(type, name));
  return PushResult(L, method->Invoke(target, values));
}

int GetValue(lua_State* L) {
  if (!Usage(L, 2, "get cs instance field need param (target, field name)")) return 0;
  engine::Object* target = TargetArg(L);
  if (!target) {
    engine::Log::Warning("get cs instance field target can not be null!");
    return 0;
  }
  const engine::FieldInfo* field =
      engine::FindField(target->GetType(), script::CheckString(L, 2), engine::kAllInstance);
  // As with static fields, a name that is not found ends quietly without a result.
  if (!field) return 0;
  script::PushAny(L, field->Get(*target));
  return 1;
}

int SetValue(lua_State* L) {
  if (!Usage(L, 3, "set cs instance field need param (target, field name, value)")) return 0;
  engine::Object* target = TargetArg(L);
  if (!target) {
    engine::Log::Warning("set cs instance field target can not be null!");
    return 0;
  }
  std::string name(script::CheckString(L, 2));
  const engine::FieldInfo* field = engine::FindField(target->GetType(), name, engine::kAllInstance);
  if (!field) return 0;
  // The type name in a possible message is that of the target's run-time type, which can differ
  // from the type that declares the field.
  engine::ReflectError error =
      field->Set(*target, SlotValue(L, "SetValue", field->FieldType(), What(target->GetType(), name)));
  if (error.Failed()) Raise(L, error);
  return 0;
}

int GetProperty(lua_State* L) {
  if (!Usage(L, 2, "get cs instance property need param (target, property name, index...)")) return 0;
  engine::Object* target = TargetArg(L);
  if (!target) {
    engine::Log::Warning("get cs instance property target can not be null!");
    return 0;
  }
  const engine::PropertyInfo* property =
      engine::FindProperty(target->GetType(), script::CheckString(L, 2), engine::kAllInstance);
  if (!property) return 0;
  engine::CallResult result = property->Get(*target);
  // A failed getter becomes a Lua error rather than an empty result, so the script can tell it
  // from a property that holds nothing.
  if (!result.ok()) Raise(L, result.error);
  script::PushAny(L, result.value);
  return 1;
}

int SetProperty(lua_State* L) {
  if (!Usage(L, 3, "set cs instance property need param (target, property name, value, index...)")) return 0;
  engine::Object* target = TargetArg(L);
  if (!target) {
    engine::Log::Warning("set cs instance property target can not be null!");
    return 0;
  }
  std::string name(script::CheckString(L, 2));
  const engine::PropertyInfo* property = engine::FindProperty(target->GetType(), name, engine::kAllInstance);
  // Writing to an unknown property is ignored without a warning; only a value that does not fit or
  // a failing setter raises an error.
  if (!property) return 0;
  engine::ReflectError error =
      property->Set(*target, SlotValue(L, "SetProperty", property->PropertyType(), What(target->GetType(), name)));
  if (error.Failed()) Raise(L, error);
  return 0;
}

}  // namespace

Value LuaReflect::TypedNumber(TypeCode code, double number) {
  // Handled before the integer step, which would drop the fraction.
  if (code == TypeCode::Single) return Value(static_cast<float>(number));
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // Casting a double outside the int64 range is undefined, so NaN, infinities and magnitudes from
  // 2^63 up become 0. Excluding -2^63 itself changes nothing, as its low 32 bits are zero anyway.
  int64_t whole = std::isfinite(number) && std::fabs(number) < kLimit ? static_cast<int64_t>(number) : 0;
  // Unsigned, so the narrowing casts below take the low bits whatever the sign: -1 becomes all
  // ones and yields 65535 as UShort.
  auto bits = static_cast<uint64_t>(whole);
  switch (code) {
    case TypeCode::Byte: return Value(static_cast<uint8_t>(bits));
    case TypeCode::SByte: return Value(static_cast<int8_t>(bits));
    case TypeCode::Int16: return Value(static_cast<int16_t>(bits));
    case TypeCode::UInt16: return Value(static_cast<uint16_t>(bits));
    case TypeCode::Int32: return Value(static_cast<int32_t>(bits));
    case TypeCode::UInt32: return Value(static_cast<uint32_t>(bits));
    // Other codes get the number unchanged as a double, not the truncated whole.
    default: return Value(number);
  }
}

// Adds the functions to CS within one module scope. The Begin and End calls must stay paired, and
// the functions have to be added between them.
void LuaReflect::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  // Extends a CS table that is already registered, so its existing members are kept, and creates
  // one only if there is none. Either way the single EndStaticLib below closes it.
  if (!r.ReopenClass("CS")) r.BeginStaticLib("CS");
  // The name appears twice for each number type: the template argument goes into argument-check
  // messages, while the string here is what scripts call. Keep the two equal.
  r.Function<&Typed<TypeCode::Byte, kByte>>("Byte");
  r.Function<&Typed<TypeCode::SByte, kSByte>>("SByte");
  r.Function<&Typed<TypeCode::Int16, kShort>>("Short");
  r.Function<&Typed<TypeCode::UInt16, kUShort>>("UShort");
  r.Function<&Typed<TypeCode::Int32, kInt>>("Int");
  r.Function<&Typed<TypeCode::UInt32, kUInt>>("UInt");
  r.Function<&Typed<TypeCode::Single, kFloat>>("Float");
  r.Function<&CreateInstance>("CreateInstance");
  r.Function<&SCall>("SCall");
  r.Function<&GetSValue>("GetSValue");
  r.Function<&SetSValue>("SetSValue");
  r.Function<&GetSProperty>("GetSProperty");
  r.Function<&SetSProperty>("SetSProperty");
  r.Function<&Call>("Call");
  r.Function<&GetValue>("GetValue");
  r.Function<&SetValue>("SetValue");
  r.Function<&GetProperty>("GetProperty");
  r.Function<&SetProperty>("SetProperty");
  r.EndStaticLib();
  r.EndModule();
}

}  // namespace orlith
