// Overload choice and calls by name.

#include "platform/engine/reflection.h"
#include "platform/engine/detail/reflection_helpers.h"

namespace engine {

namespace {

// One bit per type code, so a set of codes fits in a uint32_t; that needs code values below 32.
constexpr uint32_t Bit(TypeCode c) { return uint32_t{1} << static_cast<unsigned>(c); }

// The implicit numeric conversions, lossy ones included (Int32 to Single): only used
// to rank overloads, so that Int64 counts as closer than Double for a UInt32.
bool ConvertsImplicitly(TypeCode from, TypeCode to) {
  constexpr uint32_t floats =
      Bit(TypeCode::Single) | Bit(TypeCode::Double) | Bit(TypeCode::Decimal);
  uint32_t targets = 0;
  switch (from) {
    case TypeCode::SByte:
      targets = Bit(TypeCode::Int16) | Bit(TypeCode::Int32) | Bit(TypeCode::Int64) | floats;
      break;
    case TypeCode::Byte:
      targets = Bit(TypeCode::Int16) | Bit(TypeCode::UInt16) | Bit(TypeCode::Int32) |
                Bit(TypeCode::UInt32) | Bit(TypeCode::Int64) | Bit(TypeCode::UInt64) | floats;
      break;
    case TypeCode::Int16:
      targets = Bit(TypeCode::Int32) | Bit(TypeCode::Int64) | floats;
      break;
    case TypeCode::Char:
    case TypeCode::UInt16:
      // UInt16 is listed for Char's sake; when `from` is itself UInt16, the `from != to` test at
      // the end drops it.
      targets = Bit(TypeCode::UInt16) | Bit(TypeCode::Int32) | Bit(TypeCode::UInt32) |
                Bit(TypeCode::Int64) | Bit(TypeCode::UInt64) | floats;
      break;
    case TypeCode::Int32:
      targets = Bit(TypeCode::Int64) | floats;
      break;
    case TypeCode::UInt32:
      targets = Bit(TypeCode::Int64) | Bit(TypeCode::UInt64) | floats;
      break;
    case TypeCode::Int64:
    case TypeCode::UInt64:
      targets = floats;
      break;
    case TypeCode::Single:
      targets = Bit(TypeCode::Double);
      break;
    // Double, Decimal and the non-numeric codes widen to nothing, so Double against Decimal is a
    // tie.
    default:
      break;
  }
  return from != to && (targets & Bit(to)) != 0;
}

// +1 when parameter type a takes `arg` more closely than b, -1 when b does, 0 when
// neither is closer.
int Closer(const TypeRef& a, const TypeRef& b, const Value& arg) {
  if (a == b) return 0;
  Fit fa = FitOf(arg, a), fb = FitOf(arg, b);
  // An exact fit is tested first and outranks the rules below, including the one that puts Any
  // last.
  if (fa == Fit::Exact && fb != Fit::Exact) return 1;
  if (fb == Fit::Exact && fa != Fit::Exact) return -1;
  if (a.code == TypeCode::Any) return b.code == TypeCode::Any ? 0 : -1;
  if (b.code == TypeCode::Any) return 1;
  if (a.code == TypeCode::Object && b.code == TypeCode::Object) {
    const Type* ta = a.ClassType();
    const Type* tb = b.ClassType();
    // The more derived class is the more specific parameter, so it wins; unrelated classes tie.
    if (ta->IsSubclassOf(*tb)) return 1;
    if (tb->IsSubclassOf(*ta)) return -1;
    return 0;
  }
  if (IsNumeric(a.code) && IsNumeric(b.code)) {
    // The narrower type is the one that converts to the other but not back. Int32 against Int64
    // gives ab true and ba false, so Int32 is closer; Int64 against UInt64 converts neither way
    // and ties.
    bool ab = ConvertsImplicitly(a.code, b.code), ba = ConvertsImplicitly(b.code, a.code);
    if (ab != ba) return ab ? 1 : -1;
  }
  return 0;
}

// True when every parameter of a takes its argument at least as closely as b's, and
// one more closely.
bool Dominates(const MethodInfo& a, const MethodInfo& b, std::span<const Value> args) {
  // Both methods must already have passed Fits, since their parameters are indexed by the argument
  // count. With no arguments `better` stays false, so two parameterless candidates never dominate
  // each other.
  bool better = false;
  for (size_t i = 0; i < args.size(); ++i) {
    int c = Closer(*a.Parameters()[i], *b.Parameters()[i], args[i]);
    if (c < 0) return false;
    if (c > 0) better = true;
  }
  return better;
}

bool Fits(const MethodInfo& m, std::span<const Value> args) {
  // The counts must be equal: no parameter is filled in from a default.
  if (m.Parameters().size() != args.size()) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (FitOf(args[i], *m.Parameters()[i]) == Fit::No) return false;
  }
  return true;
}

// Lists the types of the arguments, not their values, for error messages; no arguments give "()".
std::string ArgumentList(std::span<const Value> args) {
  std::string s = "(";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) s += ", ";
    s += detail::ValueTypeName(args[i]);
  }
  s += ')';
  return s;
}

// Chooses among the candidates; `what` makes the member's name for messages, only
// when one is needed.
template <class What>
Binding Select(std::span<const MethodInfo* const> candidates, std::span<const Value> args,
               What&& what) {
  Binding out;
  if (candidates.empty()) {
    out.error = {ReflectError::Missing, "Member " + what() + " not found."};
    return out;
  }
  // The first pass only counts the candidates that fit, so the common case of a single one skips
  // the pairwise ranking. It also separates a name that does not exist (Missing) from one whose
  // overloads all refuse the arguments (WrongValueType).
  const MethodInfo* first = nullptr;
  size_t fitting = 0;
  for (const MethodInfo* m : candidates) {
    if (Fits(*m, args)) {
      if (!first) first = m;
      ++fitting;
    }
  }
  if (fitting == 0) {
    out.error = {ReflectError::WrongValueType,
                 "No overload of " + what() + " takes " + ArgumentList(args) + "."};
    return out;
  }
  if (fitting == 1) {
    out.method = first;
    return out;
  }
  const MethodInfo* best = nullptr;
  int winners = 0;
  for (const MethodInfo* m : candidates) {
    if (!Fits(*m, args)) continue;
    // A winner has to dominate every other fitting candidate, not merely be undominated. Given two
    // Int32 arguments, (Int32, Int64) and (Int64, Int32) are each closer in one place, so if both
    // fit neither wins and the call is reported as ambiguous.
    bool beatsAll = true;
    for (const MethodInfo* other : candidates) {
      if (other != m && Fits(*other, args) && !Dominates(*m, *other, args)) {
        beatsAll = false;
        break;
      }
    }
    if (beatsAll) {
      best = m;
      ++winners;
    }
  }
  if (winners != 1) {
    out.error = {ReflectError::Ambiguous,
                 "Ambiguous match for " + what() + " with " + ArgumentList(args) + "."};
    return out;
  }
  out.method = best;
  return out;
}

// Looks up, chooses and calls. The candidate list is reused per thread: it is done
// with before the chosen method runs, so calls made from inside may use it again.
CallResult Call(const Type& type, std::string_view name, const MemberFilter& filter, void* self,
                std::span<const Value> args) {
  thread_local std::vector<const MethodInfo*> candidates;
  detail::CollectMethods(type, name, filter, candidates);
  // The full member name is built in a lambda because Select needs it only when it fails; a
  // successful call pays for no string.
  Binding b = Select(candidates, args, [&] {
    std::string what(type.FullName());
    what += '.';
    what += name;
    return what;
  });
  if (!b.method) return {{}, std::move(b.error)};
  // A static method gets no object even when it was found through an instance.
  return b.method->InvokeAt(b.method->IsStatic() ? nullptr : self, args);
}

}  // namespace

// For callers that have gathered their own candidates: it chooses but does not call. The result
// carries either a method or an error, and `what` is copied only if a message needs it.
Binding SelectMethod(std::span<const MethodInfo* const> candidates, std::span<const Value> args,
                     std::string_view what) {
  return Select(candidates, args, [&] { return std::string(what); });
}

// The lookup starts from the object's run-time type, so methods of a derived class are found
// through a plain Object reference.
CallResult InvokeMethod(Object& target, std::string_view name, std::span<const Value> args,
                        const MemberFilter& filter) {
  return Call(target.GetType(), name, filter, detail::SelfOf(target), args);
}

CallResult InvokeMethod(Object& target, std::string_view name, std::initializer_list<Value> args,
                        const MemberFilter& filter) {
  // The span points into the initializer list's own array, which lives until the caller's full
  // expression ends and so outlasts the call.
  return InvokeMethod(target, name, std::span<const Value>(args.begin(), args.size()), filter);
}

// There is no object to pass, so the filter is fixed to kDeclaredStatics instead of being left to
// the caller.
CallResult InvokeStatic(const Type& type, std::string_view name, std::span<const Value> args) {
  return Call(type, name, kDeclaredStatics, nullptr, args);
}

CallResult CallStatic(std::string_view typeName, std::string_view name,
                      std::span<const Value> args) {
  const Type* type = TypeRegistry::Find(typeName);
  // An unregistered type name ends here with a default-constructed result, before any method
  // lookup or overload choice.
  if (!type) return {};
  return InvokeStatic(*type, name, args);
}

CallResult CallStatic(std::string_view typeName, std::string_view name,
                      std::initializer_list<Value> args) {
  return CallStatic(typeName, name, std::span<const Value>(args.begin(), args.size()));
}

// Constructors go through the same overload choice as methods, but only public ones are
// candidates. The pointers refer to entries in the type's own reflection data, so nothing is
// copied.
CallResult CreateInstance(const Type& type, std::span<const Value> args) {
  std::vector<const MethodInfo*> candidates;
  if (const TypeReflection* r = ReflectionOf(type)) {
    for (const MethodInfo& m : r->constructors) {
      if (m.IsPublic()) candidates.push_back(&m);
    }
  }
  // A concrete type with no public constructor on record can still be made when no arguments are
  // given, through CreateRaw. With arguments there is nothing to hand them to, so the next test
  // reports Missing.
  if (candidates.empty() && args.empty() && !type.IsAbstract()) {
    return {Value(Ref<Object>(type.CreateRaw())), {}};
  }
  if (candidates.empty()) {
    return {{}, {ReflectError::Missing,
                 "No public constructor of " + std::string(type.FullName()) + "."}};
  }
  Binding b = Select(candidates, args, [&] { return std::string(type.FullName()) + ".ctor"; });
  if (!b.method) return {{}, std::move(b.error)};
  // Self is null because the object does not exist yet; the new instance comes back in the result.
  return b.method->InvokeAt(nullptr, args);
}

}  // namespace engine
