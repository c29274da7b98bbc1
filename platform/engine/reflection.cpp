/*
 * Holds the run-time side of the reflection registry: attaching class declarations to their types,
 * looking members up by name, and reading, writing or calling them with checked values. Engine
 * classes queue their declarations during static initialisation, and the first ReflectionOf call
 * drains that queue; plain classes are declared and registered when their type is created. Lookups
 * go through Walk, which visits a class and then its bases, filtering members by visibility.
 * Access through the member records turns wrong targets, unfit values and exceptions from
 * properties and methods into ReflectError results.
 */
#include "platform/engine/reflection.h"

#include <atomic>
#include <mutex>

#include "platform/engine/detail/reflection_helpers.h"

namespace engine {

namespace {

struct Pending {
  // Kept as a function rather than a Type reference, so that queueing a declaration does not
  // create the type yet.
  const Type& (*staticType)();
  detail::DeclareFn declare;
};

struct PendingList {
  std::mutex mutex;
  std::vector<Pending> list;
  // Tells ReflectionOf without taking the mutex whether a drain is needed. It is written only
  // while the mutex is held.
  std::atomic<size_t> count{0};
};

PendingList& Pendings() {
  static auto* pending = new PendingList();  // never destroyed: filled by static objects
  return *pending;
}

// Per thread, so that a nested lookup on the draining thread returns early instead of locking the
// mutex a second time, while other threads still wait for the drain to finish.
thread_local bool tDraining = false;

// Attaches the engine class declarations gathered by static objects. Their types
// are touched here, after start-up has registered the listed ones in order.
void DrainPending() {
  if (tDraining) return;  // a declaration that looks something up sees what exists
  PendingList& p = Pendings();
  std::lock_guard lock(p.mutex);
  tDraining = true;
  while (!p.list.empty()) {
    std::vector<Pending> list = std::move(p.list);
    p.list.clear();
    for (const Pending& e : list) {
      const Type& type = e.staticType();
      assert(!type.Reflection() && "a class is declared twice");
      // Where asserts are compiled out, the first declaration of a class stays and later ones are
      // skipped.
      if (type.Reflection()) continue;
      auto* reflection = new TypeReflection();  // lives as long as its type
      reflection->type = &type;
      reflection->kind = TypeReflection::Kind::Object;
      e.declare(*reflection);
      // Attached only after the declaration has filled the record, so a lookup does not find it
      // half built.
      type.SetReflection(reflection);
    }
  }
  // Cleared last: a thread that still sees a non-zero count goes to the mutex and waits there
  // until the records are attached. The release store pairs with the acquire load in ReflectionOf,
  // so a thread that reads zero also sees those records.
  p.count.store(0, std::memory_order_release);
  tDraining = false;
}

// Decides whether one member passes the filter; `own` is true for members of the class the lookup
// started from. With kAllInstance, a base's protected method is seen, its private one is not
// unless basePrivate is set, and a static one is refused at the first test.
bool Visible(bool isStatic, Visibility visibility, bool own, const MemberFilter& f) {
  if (isStatic ? !f.statics : !f.instance) return false;
  if (isStatic && !own) return false;
  if (visibility == Visibility::Public) return f.publicMembers;
  if (!f.nonPublic) return false;
  return own || visibility != Visibility::Private || f.basePrivate;
}

// Visits the visible members of `type` and its bases in order until `visit` says stop.
template <class Info, class F>
void Walk(const Type& type, const MemberFilter& f, std::deque<Info> TypeReflection::*members,
          F&& visit) {
  for (const Type* t = &type; t; t = t->Base()) {
    // Tested before the class is visited, so stopAt itself is excluded; if it equals the starting
    // type, nothing is visited.
    if (t == f.stopAt) break;
    bool own = t == &type;
    if (!own && f.declaredOnly) break;
    const TypeReflection* r = ReflectionOf(*t);
    // A class without a declaration is passed over, and the walk goes on to its bases.
    if (!r) continue;
    for (const Info& m : r->*members) {
      if (!Visible(m.IsStatic(), m.GetVisibility(), own, f)) continue;
      if (!visit(m)) return;
    }
  }
}

// A record of a plain class fails here for any target, since an Object cannot be an instance of
// one.
bool TargetIsA(const Object& target, const TypeReflection& declaring) {
  return declaring.kind == TypeReflection::Kind::Object && target.GetType().IsA(*declaring.type);
}

}  // namespace

namespace detail {

bool AddPendingReflection(const Type& (*staticType)(), DeclareFn declare) {
  PendingList& p = Pendings();
  std::lock_guard lock(p.mutex);
  p.list.push_back({staticType, declare});
  p.count.store(p.list.size(), std::memory_order_release);
  // The result carries no information; it gives ENGINE_REFLECT a value to initialise its static
  // bool with, which is what runs this call at start-up.
  return true;
}

const Type& MakePlainType(std::string_view fullName, std::string_view module, DeclareFn declare) {
  auto* type = new Type({fullName, module, nullptr, nullptr});
  auto* reflection = new TypeReflection();
  reflection->type = type;
  reflection->kind = TypeReflection::Kind::Plain;
  declare(*reflection);
  // The record is filled and attached before the type is registered, so whoever finds the type in
  // the registry also finds its members.
  type->SetReflection(reflection);
  TypeRegistry::Register(*type);
  return *type;
}

// Builds the full name used in error messages, such as "Engine.PlayerPrefs.GetInt".
std::string MemberName(const TypeReflection& declaring, std::string_view member) {
  std::string s(declaring.type->FullName());
  s += '.';
  s += member;
  return s;
}

std::string ValueTypeName(const Value& v) {
  switch (v.code()) {
    case TypeCode::Object:
      // A non-null object is named by its run-time class. A null one leaves the switch and is
      // named by its type code instead.
      if (Object* o = v.object()) return std::string(o->GetType().Name());
      break;
    case TypeCode::Enum: return std::string(v.enumInfo()->Name());
    case TypeCode::Struct: return std::string(v.structType()->Name());
    default: break;
  }
  return std::string(ToString(v.code()));
}

ReflectError CannotConvert(const Value& v, const TypeRef& to, const std::string& where) {
  return {ReflectError::WrongValueType, "Value of type " + ValueTypeName(v) +
                                            " cannot be converted to " + to.Name() + " for " +
                                            where + "."};
}

ReflectError NotOnTarget(const Object& target, const std::string& member) {
  return {ReflectError::WrongValueType,
          member + " is not a member of " + std::string(target.GetType().FullName()) + "."};
}

}  // namespace detail

std::string_view ReflectError::CodeName(Code code) {
  switch (code) {
    case None: return "None";
    case Missing: return "Missing";
    case Ambiguous: return "Ambiguous";
    case WrongValueType: return "WrongValueType";
    case Invoked: return "Invoked";
    case ReadOnly: return "ReadOnly";
    case NoTarget: return "NoTarget";
    case NullValue: return "NullValue";
    case BadIndex: return "BadIndex";
    case OutOfRange: return "OutOfRange";
  }
  return "?";
}

std::string ReflectError::ToString() const {
  // The message is ignored when the code is None, so callers can log the result without testing
  // for an error first.
  if (code == None) return {};
  std::string s(CodeName(code));
  s += ": ";
  s += message;
  return s;
}

// Gives null for a type with no declaration. A call made from inside a declaration can also get
// null for a class whose turn in the drain has not come, so the result must be tested.
const TypeReflection* ReflectionOf(const Type& type) {
  if (Pendings().count.load(std::memory_order_acquire) != 0) DrainPending();
  return type.Reflection();
}

// --- fields -----------------------------------------------------------------

Value FieldInfo::Get(const Object& target) const {
  // Get has no way to return an error, so a target of another class trips the assert, or reads as
  // an empty Value where asserts are off. Set reports the same case as an error.
  bool fits = TargetIsA(target, *s_.declaring);
  assert(fits && "field read on an object of another class");
  if (!fits) return Value();
  return s_.get(*this, detail::SelfOf(target));
}

ReflectError FieldInfo::Set(Object& target, const Value& v) const {
  if (!TargetIsA(target, *s_.declaring)) {
    return detail::NotOnTarget(target, detail::MemberName(*s_.declaring, s_.name));
  }
  if (!s_.set(*this, detail::SelfOf(target), v)) return Mismatch(v);
  return {};
}

ReflectError FieldInfo::SetStatic(const Value& v) const {
  // Must come before the setter call below, which passes a null instance that only a static field
  // can do without.
  if (!s_.isStatic) {
    return {ReflectError::NoTarget,
            "Non-static field " + detail::MemberName(*s_.declaring, s_.name) + " requires a target."};
  }
  if (!s_.set(*this, nullptr, v)) return Mismatch(v);
  return {};
}

ReflectError FieldInfo::Mismatch(const Value& v) const {
  return detail::CannotConvert(v, *s_.type, "field " + detail::MemberName(*s_.declaring, s_.name));
}

// --- properties -------------------------------------------------------------

CallResult PropertyInfo::Get(const Object& target) const {
  if (!TargetIsA(target, *s_.declaring)) {
    return {{}, detail::NotOnTarget(target, detail::MemberName(*s_.declaring, s_.name))};
  }
  return GetAt(detail::SelfOf(target));
}

ReflectError PropertyInfo::Set(Object& target, const Value& v) const {
  if (!TargetIsA(target, *s_.declaring)) {
    return detail::NotOnTarget(target, detail::MemberName(*s_.declaring, s_.name));
  }
  return SetAt(detail::SelfOf(target), v);
}

// The other getters end up here, so an exception from the accessor becomes an Invoked error
// whichever way the property is read.
CallResult PropertyInfo::GetAt(const void* self) const {
  if (!s_.isStatic && !self) {
    return {{}, {ReflectError::NoTarget, "Non-static property " +
                                             detail::MemberName(*s_.declaring, s_.name) +
                                             " requires a target."}};
  }
  try {
    return {s_.get(*this, self), {}};
  } catch (const std::exception& e) {
    // Exceptions derived from std::exception keep their text; the handler below takes whatever
    // else is thrown, which has no message to pass on.
    return {{}, {ReflectError::Invoked, e.what()}};
  } catch (...) {
    return {{}, {ReflectError::Invoked, "unknown exception"}};
  }
}

ReflectError PropertyInfo::SetAt(void* self, const Value& v) const {
  std::string name = detail::MemberName(*s_.declaring, s_.name);
  // Tested before the target, so a read-only instance property reports ReadOnly even when no
  // instance was given.
  if (!s_.set) return {ReflectError::ReadOnly, "Property " + name + " has no setter."};
  if (!s_.isStatic && !self) {
    return {ReflectError::NoTarget, "Non-static property " + name + " requires a target."};
  }
  try {
    if (!s_.set(*this, self, v)) return detail::CannotConvert(v, *s_.type, "property " + name);
  } catch (const std::exception& e) {
    return {ReflectError::Invoked, e.what()};
  } catch (...) {
    return {ReflectError::Invoked, "unknown exception"};
  }
  return {};
}

// --- methods ----------------------------------------------------------------

bool MethodInfo::SameSignature(const MethodInfo& other) const {
  if (s_.name != other.s_.name || s_.params.size() != other.s_.params.size()) return false;
  for (size_t i = 0; i < s_.params.size(); ++i) {
    // Compares the described types, not the pointers. Result type and staticness play no part, so
    // two methods that differ only in those count as the same.
    if (!(*s_.params[i] == *other.s_.params[i])) return false;
  }
  return true;
}

CallResult MethodInfo::Invoke(Object* target, std::span<const Value> args) const {
  // A static method skips the target checks, so null or an object of an unrelated class is
  // accepted.
  if (s_.isStatic) return InvokeAt(nullptr, args);
  std::string name = detail::MemberName(*s_.declaring, s_.name);
  if (!target) {
    return {{}, {ReflectError::NoTarget, "Non-static method " + name + " requires a target."}};
  }
  if (!TargetIsA(*target, *s_.declaring)) return {{}, detail::NotOnTarget(*target, name)};
  return InvokeAt(detail::SelfOf(*target), args);
}

CallResult MethodInfo::InvokeAt(void* self, std::span<const Value> args) const {
  if (!s_.isStatic && !self) {
    return {{}, {ReflectError::NoTarget, "Non-static method " +
                                             detail::MemberName(*s_.declaring, s_.name) +
                                             " requires a target."}};
  }
  // The thunk receives a bare pointer to the arguments without their count, so a wrong count has
  // to be refused before it is called.
  if (args.size() != s_.params.size()) {
    return {{}, {ReflectError::WrongValueType,
                 "Parameter count mismatch for " + detail::MemberName(*s_.declaring, s_.name) +
                     ": takes " + std::to_string(s_.params.size()) + ", given " +
                     std::to_string(args.size()) + "."}};
  }
  // Checked ahead of the call so that the error can name the argument, counted from 1: a misfit at
  // index 0 is reported as "argument 1".
  for (size_t i = 0; i < args.size(); ++i) {
    if (FitOf(args[i], *s_.params[i]) == Fit::No) {
      return {{}, detail::CannotConvert(args[i], *s_.params[i],
                                        "argument " + std::to_string(i + 1) + " of " +
                                            detail::MemberName(*s_.declaring, s_.name))};
    }
  }
  try {
    Value result;
    // Catches values that passed the fit check above but still did not convert; the thunk then
    // returns false and the result is dropped.
    if (!s_.thunk(*this, self, args.data(), result)) {
      return {{}, {ReflectError::WrongValueType,
                   "Arguments do not convert for " + detail::MemberName(*s_.declaring, s_.name) +
                       "."}};
    }
    return {std::move(result), {}};
  } catch (const std::exception& e) {
    return {{}, {ReflectError::Invoked, e.what()}};
  } catch (...) {
    return {{}, {ReflectError::Invoked, "unknown exception"}};
  }
}

// --- lookups ----------------------------------------------------------------

const FieldInfo* FindField(const Type& type, std::string_view name, const MemberFilter& filter) {
  const FieldInfo* found = nullptr;
  Walk(type, filter, &TypeReflection::fields, [&](const FieldInfo& f) {
    if (f.Name() != name) return true;
    found = &f;
    return false;
  });
  return found;
}

// Unlike GetProperties, this drops no repeated names: a base's field is listed along with a
// derived one that shares its name.
std::vector<const FieldInfo*> GetFields(const Type& type, const MemberFilter& filter) {
  std::vector<const FieldInfo*> out;
  Walk(type, filter, &TypeReflection::fields, [&](const FieldInfo& f) {
    out.push_back(&f);
    return true;
  });
  return out;
}

const PropertyInfo* FindProperty(const Type& type, std::string_view name,
                                 const MemberFilter& filter) {
  const PropertyInfo* found = nullptr;
  Walk(type, filter, &TypeReflection::properties, [&](const PropertyInfo& p) {
    if (p.Name() != name) return true;
    found = &p;
    return false;
  });
  return found;
}

std::vector<const PropertyInfo*> GetProperties(const Type& type, const MemberFilter& filter) {
  std::vector<const PropertyInfo*> out;
  Walk(type, filter, &TypeReflection::properties, [&](const PropertyInfo& p) {
    for (const PropertyInfo* seen : out) {
      // Only properties that passed the filter are in the list, so a derived property hides a
      // base's only when it is visible itself. With the default filter, a private "size" in the
      // derived class leaves a public "size" of the base in the result.
      if (seen->Name() == p.Name()) return true;  // hidden by a derived one
    }
    out.push_back(&p);
    return true;
  });
  return out;
}

std::vector<const MethodInfo*> FindMethods(const Type& type, std::string_view name,
                                           const MemberFilter& filter) {
  std::vector<const MethodInfo*> out;
  detail::CollectMethods(type, name, filter, out);
  return out;
}

namespace detail {
void CollectMethods(const Type& type, std::string_view name, const MemberFilter& filter,
                    std::vector<const MethodInfo*>& out) {
  // Emptied first, so a caller can reuse one vector for several lookups.
  out.clear();
  Walk(type, filter, &TypeReflection::methods, [&](const MethodInfo& m) {
    if (m.Name() != name) return true;
    for (const MethodInfo* seen : out) {
      // The walk starts at the most derived class, so the first method seen with a signature is
      // the one that stays. If a class declares Hit(int) and its base Hit(int) and Hit(float), the
      // result holds the derived Hit(int) and the base's Hit(float).
      if (seen->SameSignature(m)) return true;  // overridden or hidden
    }
    out.push_back(&m);
    return true;
  });
}
}  // namespace detail

}  // namespace engine
