/*
 * Binds reflected engine types to Lua without hand-written glue for each member. FillPlan collects
 * a type's public members into a Plan, PlanFor caches it for the process, and AddMembers registers
 * a function for each entry together with the entry's address. At call time the bound functions
 * get that entry back through Data, read Lua values by declared type and go through the reflection
 * layer. ReadArg answers false on a misfit so that overloads can be tried in turn, while CheckArg
 * raises the type error. Reflection failures leave as std::runtime_error.
 */
#include "host/lua/engine_reflect_bind.h"

#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/engine/reflection.h"
#include "platform/script/any.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/record.h"
#include "platform/script/value_types.h"

namespace orlith {

namespace {

using engine::TypeCode;
using engine::TypeRef;
using engine::Value;

// ---- what one Lua class binds ---------------------------------------------

struct MethodSet {
  std::string name;  // the Lua name
  const std::string* recordName = nullptr;  // set for records
  // Nearest class first, then in reflection order; CallMethod takes the first that fits, so the
  // order decides between overloads that accept the same value.
  std::vector<const engine::MethodInfo*> overloads;
};

struct Accessor {
  const engine::PropertyInfo* property = nullptr;  // one of the two
  const engine::FieldInfo* field = nullptr;
  // Read and Write also take null here as the sign to use the field's static form.
  const engine::Type* owner = nullptr;  // the receiver's class; null for statics
  const std::string* recordName = nullptr;  // set for records: the script class's name

  const TypeRef& SlotType() const { return property ? property->PropertyType() : field->FieldType(); }
  bool Writable() const { return property ? property->CanWrite() : true; }
};

struct Plan {
  std::string recordName;  // records (plain classes edited in place): their script name
  // deques: the Lua closures keep the addresses, which must never move.
  std::deque<MethodSet> methods;
  std::deque<std::pair<std::string, Accessor>> properties;
  std::deque<std::pair<std::string, Accessor>> statics;
};

// A record plan takes a plain class's instance members too. Filled in place: its
// members point at the plan's record name.
void FillPlan(Plan& plan, const engine::Type& type, const engine::Type* boundBase, std::string_view recordName) {
  // Accessors and method sets below keep the address of plan.recordName, so a filled plan must not
  // be moved or copied; PlanFor holds it by unique_ptr.
  plan.recordName = std::string(recordName);
  const bool record = !recordName.empty();
  std::unordered_set<std::string> instanceNames, staticNames;
  std::map<std::string, MethodSet*, std::less<>> byName;
  // Runs from the type itself up to, but not including, boundBase. Nearer classes come first, so
  // the first insert of a property or field name wins and a base's member of that name is left
  // out.
  for (const engine::Type* t = &type; t && t != boundBase; t = t->Base()) {
    const engine::TypeReflection* r = engine::ReflectionOf(*t);
    if (!r) continue;
    // A plain type that is not bound as a record gives only its static members.
    bool plain = r->kind != engine::TypeReflection::Kind::Object && !record;
    // Properties first: a property hides a field of the same name.
    for (const engine::PropertyInfo& p : r->properties) {
      // Tested before the name is taken, so a non-public member does not hide a public one of a
      // base.
      if (!p.IsPublic() || (plain && !p.IsStatic())) continue;
      auto& names = p.IsStatic() ? staticNames : instanceNames;
      if (!names.insert(std::string(p.Name())).second) continue;
      Accessor a{&p, nullptr, p.IsStatic() ? nullptr : t, record ? &plan.recordName : nullptr};
      (p.IsStatic() ? plan.statics : plan.properties).emplace_back(std::string(p.Name()), a);
    }
    for (const engine::FieldInfo& f : r->fields) {
      if (!f.IsPublic() || (plain && !f.IsStatic())) continue;
      auto& names = f.IsStatic() ? staticNames : instanceNames;
      if (!names.insert(std::string(f.Name())).second) continue;
      Accessor a{nullptr, &f, f.IsStatic() ? nullptr : t, record ? &plan.recordName : nullptr};
      (f.IsStatic() ? plan.statics : plan.properties).emplace_back(std::string(f.Name()), a);
    }
    for (const engine::MethodInfo& m : r->methods) {
      if (!m.IsPublic() || (plain && !m.IsStatic())) continue;
      auto it = byName.find(m.Name());
      if (it == byName.end()) {
        MethodSet& set = plan.methods.emplace_back();
        set.name = std::string(m.Name());
        set.recordName = record ? &plan.recordName : nullptr;
        it = byName.emplace(set.name, &set).first;
      }
      // A base's overload with the signature of a nearer one is hidden by it.
      bool hidden = false;
      for (const engine::MethodInfo* o : it->second->overloads) hidden = hidden || o->SameSignature(m);
      if (!hidden) it->second->overloads.push_back(&m);
    }
  }
}

// Plans live as long as the process: Lua closures of every state point into them.
const Plan& PlanFor(const engine::Type& type, const engine::Type* boundBase, std::string_view recordName = {}) {
  using Key = std::tuple<const engine::Type*, const engine::Type*, std::string>;
  static std::mutex mutex;
  static auto* plans = new std::map<Key, std::unique_ptr<Plan>>();
  std::lock_guard lock(mutex);
  // The same type has a different plan for each base and record name: for D derived from B,
  // boundBase B gives D's own members, null gives B's as well. The lock is held through FillPlan,
  // so a second thread waits for the filling to end.
  auto& slot = (*plans)[Key{&type, boundBase, std::string(recordName)}];
  if (!slot) {
    slot = std::make_unique<Plan>();
    FillPlan(*slot, type, boundBase, recordName);
  }
  return *slot;
}

// ---- Lua values read by declared type -------------------------------------

template <class T>
Value ClampedInteger(double n) {
  using Limits = std::numeric_limits<T>;
  // NaN and out-of-range values are settled before the cast, which would be undefined for them. As
  // uint8_t, 300 gives 255, -5 gives 0, 3.9 gives 3 and NaN gives 0.
  if (std::isnan(n)) return Value(T(0));
  n = std::trunc(n);
  if (n <= static_cast<double>(Limits::min())) return Value(Limits::min());
  if (n >= static_cast<double>(Limits::max())) return Value(Limits::max());
  return Value(static_cast<T>(n));
}

// lua_isnumber also accepts strings that convert, so "12" fits a number slot.
bool IsNumber(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }

bool ReadList(lua_State* L, int index, const TypeRef& element, Value& out);

// The value at index as the slot type wants it; false when it does not fit.
bool ReadArg(lua_State* L, int index, const TypeRef& t, Value& out) {
  // Misfits have to come back as false, not as a Lua error, because CallMethod goes on to the next
  // overload; so the Check functions below run only after the type was tested.
  int lt = lua_type(L, index);
  switch (t.code) {
    case TypeCode::Bool:
      if (lt != LUA_TBOOLEAN) return false;
      out = Value(lua_toboolean(L, index) != 0);
      return true;
    case TypeCode::Char:
      if (!IsNumber(L, index)) return false;
      out = ClampedInteger<char16_t>(lua_tonumber(L, index));
      return true;
    case TypeCode::SByte:
    case TypeCode::Byte:
    case TypeCode::Int16:
    case TypeCode::UInt16:
    case TypeCode::Int32:
    case TypeCode::UInt32: {
      if (!IsNumber(L, index)) return false;
      double n = lua_tonumber(L, index);
      switch (t.code) {
        case TypeCode::SByte: out = ClampedInteger<int8_t>(n); break;
        case TypeCode::Byte: out = ClampedInteger<uint8_t>(n); break;
        case TypeCode::Int16: out = ClampedInteger<int16_t>(n); break;
        case TypeCode::UInt16: out = ClampedInteger<uint16_t>(n); break;
        case TypeCode::Int32: out = ClampedInteger<int32_t>(n); break;
        default: out = ClampedInteger<uint32_t>(n); break;
      }
      return true;
    }
    case TypeCode::Int64:
    case TypeCode::UInt64: {
      int code = script::ValueTypeOf(L, index);
      bool boxed = code == script::ValueTypeCode::Int64 || code == script::ValueTypeCode::UInt64;
      // 64-bit values may come boxed, since a Lua number held as a double is exact for integers
      // only up to 2^53; plain numbers are taken too.
      if (!boxed && !IsNumber(L, index)) return false;
      out = t.code == TypeCode::Int64 ? Value(script::CheckInt64(L, index)) : Value(script::CheckUInt64(L, index));
      return true;
    }
    case TypeCode::Single:
      if (!IsNumber(L, index)) return false;
      out = Value(static_cast<float>(lua_tonumber(L, index)));
      return true;
    case TypeCode::Double:
      if (!IsNumber(L, index)) return false;
      out = Value(lua_tonumber(L, index));
      return true;
    case TypeCode::Decimal:
      if (!IsNumber(L, index)) return false;
      out = Value(engine::Decimal{static_cast<long double>(lua_tonumber(L, index))});
      return true;
    case TypeCode::String: {
      if (lt == LUA_TNIL || lt == LUA_TNONE) {
        out = Value();
        return true;
      }
      if (lt != LUA_TSTRING && lt != LUA_TNUMBER) return false;
      // A copy converts a number without turning the argument itself into a string.
      lua_pushvalue(L, index);
      size_t len = 0;
      const char* s = lua_tolstring(L, -1, &len);
      out = Value(std::string(s, len));
      lua_pop(L, 1);
      return true;
    }
    case TypeCode::Enum:
      if (lt != LUA_TNUMBER || !t.Enum()) return false;
      out = t.Enum()->Box(script::NumberToInt64(lua_tonumber(L, index)));
      return true;
    case TypeCode::Object: {
      if (lt == LUA_TNIL || lt == LUA_TNONE) {
        out = Value();
        return true;
      }
      engine::Object* raw = script::ToRawObject(L, index);
      const engine::Type* cls = t.ClassType();
      // The class is tested on the raw pointer, but the value is taken from ToObject; when that
      // gives null, an object of the right class still fits, as an empty Value.
      if (!raw || (cls && !raw->GetType().IsA(*cls))) return false;
      engine::Object* live = script::ToObject(L, index);
      out = live ? Value(engine::Ref<engine::Object>(live)) : Value();
      return true;
    }
    case TypeCode::Color32:
      if (script::ValueTypeOf(L, index) != script::ValueTypeCode::Color) return false;
      out = Value(engine::Color32(script::CheckColor(L, index)));
      return true;
    case TypeCode::List:
      if (lt == LUA_TTABLE && t.element) {
        script::Any any = script::ToAny(L, index);
        if (any.table) return ReadList(L, index, *t.element, out);
        out = std::move(any.value);
        return engine::FitOf(out, t) != engine::Fit::No;
      }
      [[fallthrough]];
    default:
      out = script::ToAny(L, index).value;
      return engine::FitOf(out, t) != engine::Fit::No;
  }
}

// A plain table's array part as a list, each element read by the element type;
// false when one does not fit (before, such a table stored an empty list).
bool ReadList(lua_State* L, int index, const TypeRef& element, Value& out) {
  // Made absolute, because each pushed element shifts negative indices: with 5 slots in use, -1
  // becomes 5. Nested lists arrive here with -1.
  if (index < 0) index = lua_gettop(L) + index + 1;
  const size_t n = lua_objlen(L, index);
  std::vector<Value> items(n);
  luaL_checkstack(L, 2, "list element");
  for (size_t i = 0; i < n; ++i) {
    lua_rawgeti(L, index, static_cast<int>(i + 1));
    const bool fits = ReadArg(L, -1, element, items[i]);
    lua_pop(L, 1);
    if (!fits) return false;
  }
  out = Value::List(std::move(items));
  return true;
}

// The expected kind in the binding layer's type errors.
std::string ExpectedName(const TypeRef& t) {
  switch (t.code) {
    case TypeCode::Bool: return "boolean";
    case TypeCode::Char:
    case TypeCode::SByte:
    case TypeCode::Byte:
    case TypeCode::Int16:
    case TypeCode::UInt16:
    case TypeCode::Int32:
    case TypeCode::UInt32:
    case TypeCode::Single:
    case TypeCode::Double:
    case TypeCode::Decimal: return "number";
    case TypeCode::String: return "string";
    case TypeCode::Enum: return "enum";
    case TypeCode::Color32: return "Color";
    default: return t.Name();
  }
}

Value CheckArg(lua_State* L, int index, const TypeRef& t) {
  Value v;
  if (!ReadArg(L, index, t, v)) script::TypeError(L, index, ExpectedName(t));
  return v;
}

// The receiver of an instance member: a live object of the class, else the
// binding layer's type error naming the class.
engine::Object* CheckReceiver(lua_State* L, const engine::Type& type) {
  engine::Object* self = script::CheckObject(L, 1, type);
  if (!self) script::TypeError(L, 1, type.Name());
  return self;
}

// The receiver as the registry's raw forms take it: an object, or a record.
void* CheckSelf(lua_State* L, const engine::Type& type, const std::string* recordName) {
  if (recordName) return script::CheckRecord(L, 1, type, *recordName);
  // The void* must hold an engine::Object address, since Write casts it back to that type; a
  // pointer to a derived class could differ.
  return static_cast<engine::Object*>(CheckReceiver(L, type));
}

[[noreturn]] void Failed(const engine::ReflectError& error) { throw std::runtime_error(error.message); }

// ---- the bound functions --------------------------------------------------

template <class T>
const T& Data(lua_State* L) {
  // Upvalue 2 carries the pointer AddMembers gave the registrar. The cast relies on the pairing
  // made there: CallMethod with a MethodSet, the four getters and setters with an Accessor.
  return *static_cast<const T*>(lua_touserdata(L, lua_upvalueindex(2)));
}

int CallMethod(lua_State* L) {
  const MethodSet& set = Data<MethodSet>(L);
  int top = lua_gettop(L);
  std::vector<Value> args;
  const engine::MethodInfo* counted = nullptr;
  for (const engine::MethodInfo* m : set.overloads) {
    int first = m->IsStatic() ? 1 : 2;
    int count = static_cast<int>(m->Parameters().size());
    // An instance call has the receiver in slot 1 and its arguments from slot 2: two parameters
    // need top 3 (2 + 2 - 1), while a static method with two needs 2.
    if (top != count + first - 1) continue;
    // Kept even if its receiver or arguments then fail; the error report after the loop is built
    // from it.
    if (!counted) counted = m;
    void* self = nullptr;
    if (!m->IsStatic() && set.recordName) {
      // The To forms give null for a wrong receiver where CheckSelf would raise, so a static
      // overload of the same name can still be tried.
      self = script::ToRecord(L, 1, *m->Declaring().type);
      if (!self) continue;
    } else if (!m->IsStatic()) {
      engine::Object* object = script::ToObject(L, 1);
      if (!object || !object->GetType().IsA(*m->Declaring().type)) continue;
      self = object;
    }
    args.resize(count);
    bool fits = true;
    for (int i = 0; i < count && fits; ++i) fits = ReadArg(L, first + i, *m->Parameters()[i], args[i]);
    if (!fits) continue;
    engine::CallResult result = m->InvokeAt(self, args);
    if (!result.ok()) Failed(result.error);
    if (!m->ResultType()) return 0;
    script::PushAny(L, result.value);
    return 1;
  }
  if (!counted) script::CountError(L);
  // Nothing fits: the first overload of this count names what is wrong.
  int first = 1;
  if (!counted->IsStatic()) {
    CheckSelf(L, *counted->Declaring().type, set.recordName);
    first = 2;
  }
  // Repeats the reading with CheckArg, in order, so the first misfit is named: for a static (int,
  // string) called with (1, {}), that is slot 2 and "string".
  for (size_t i = 0; i < counted->Parameters().size(); ++i) {
    CheckArg(L, first + static_cast<int>(i), *counted->Parameters()[i]);
  }
  script::CountError(L);
}

Value Read(const Accessor& a, void* self) {
  if (a.field) return a.owner ? a.field->GetAt(self) : a.field->GetStatic();
  engine::CallResult result = a.property->GetAt(self);
  if (!result.ok()) Failed(result.error);
  return std::move(result.value);
}

void Write(const Accessor& a, void* self, const Value& v) {
  engine::ReflectError error;
  // A record is not an engine::Object, so its field is set through the bare address; SetAt answers
  // only true or false, and the error is made here.
  if (a.field && a.recordName) {
    if (!a.field->SetAt(self, v)) error = {engine::ReflectError::WrongValueType, "the value does not fit the field"};
  } else if (a.field) {
    error = a.owner ? a.field->Set(*static_cast<engine::Object*>(self), v) : a.field->SetStatic(v);
  } else {
    error = a.property->SetAt(self, v);
  }
  if (error.Failed()) Failed(error);
}

int GetMember(lua_State* L) {
  const Accessor& a = Data<Accessor>(L);
  void* self = CheckSelf(L, *a.owner, a.recordName);
  script::PushAny(L, Read(a, self));
  return 1;
}

int SetMember(lua_State* L) {
  const Accessor& a = Data<Accessor>(L);
  void* self = CheckSelf(L, *a.owner, a.recordName);
  // CheckArg raises before Write runs, so a misfit leaves the member unchanged.
  Write(a, self, CheckArg(L, 2, a.SlotType()));
  return 0;
}

int GetStatic(lua_State* L) {
  script::PushAny(L, Read(Data<Accessor>(L), nullptr));
  return 1;
}

int SetStatic(lua_State* L) {
  const Accessor& a = Data<Accessor>(L);
  Write(a, nullptr, CheckArg(L, 1, a.SlotType()));
  return 0;
}

// Data pointers are taken from const plans; the functions only read them.
void* Ptr(const void* p) { return const_cast<void*>(p); }

void AddMembers(script::Registrar& r, const Plan& plan) {
  // Bound by reference, here and in the loops below: the closures get the address of the plan's
  // own element, and a loop copy would be gone when Lua calls.
  for (const MethodSet& set : plan.methods) {
    r.Function(set.name, CallMethod, Ptr(&set));
  }
  for (const auto& [name, a] : plan.properties) {
    r.Property(name, GetMember, a.Writable() ? SetMember : nullptr, Ptr(&a));
  }
  for (const auto& [name, a] : plan.statics) {
    r.StaticProperty(name, GetStatic, a.Writable() ? SetStatic : nullptr, Ptr(&a));
  }
}

}  // namespace

void BeginReflectedClass(script::Registrar& r, const engine::Type& type, const engine::Type* boundBase) {
  BeginReflectedClass(r, type, boundBase, type.FullName(), boundBase ? boundBase->FullName() : std::string_view());
}

// boundBase and baseName have to mean the same class: the plan stops before boundBase, so what
// that class holds is not bound again here. The class stays open, since nothing here ends it; that
// is left to the caller.
void BeginReflectedClass(script::Registrar& r, const engine::Type& type, const engine::Type* boundBase,
                         std::string_view name, std::string_view baseName) {
  r.BeginClass(name, &type, baseName);
  AddMembers(r, PlanFor(type, boundBase));
}

// With no bound base, the members of base classes are bound into the record class itself. The name
// is both the script class and what CheckSelf hands to CheckRecord, so the two agree.
void BeginReflectedRecordClass(script::Registrar& r, lua_State* L, const engine::Type& type, std::string_view name) {
  script::BeginRecordClass(L, name, type);
  AddMembers(r, PlanFor(type, nullptr, name));
}

// For a plain type the plan holds just the static members, as FillPlan skips the instance ones.
void BeginReflectedStatics(script::Registrar& r, const engine::Type& type) {
  r.BeginStaticLib(type.FullName());
  AddMembers(r, PlanFor(type, nullptr));
}

void BindEnum(script::Registrar& r, const engine::EnumInfo& info) { BindEnum(r, info, info.FullName()); }

void BindEnum(script::Registrar& r, const engine::EnumInfo& info, std::string_view name) {
  r.BeginEnum(name);
  // Values go out as doubles, exact for integers up to 2^53 in magnitude.
  for (const engine::EnumInfo::Member& m : info.Members()) r.Constant(m.name, static_cast<double>(m.value));
  r.EndEnum();
}

}  // namespace orlith
