// platform/engine/reflection.h
#pragma once
// The reflection registry: each class declares its members once, and that one
// declaration serves template copies (CopyFields), script reflection (fields,
// properties and methods by name), asset-link field paths (field_path.h), messages
// and delayed calls by method name, and static calls by type and function name.
//
// Declared in the class's source file (the one with its ENGINE_DEFINE_TYPE, so the
// declaration is linked wherever the class is), in the class's namespace:
//
//   ENGINE_REFLECT(MyComponent) {
//     r.Field("speed", &MyComponent::speed);
//     r.Field("targets", &MyComponent::targets);   // std::vector<Ref<GameObject>>: a list
//     r.Field("mTex", &MyComponent::mTex, Visibility::NonPublic);
//     r.Property("enabled", &Behaviour::enabled, &Behaviour::set_enabled);
//     r.Method("AddLoadingAnim", &MyComponent::AddLoadingAnim);
//     r.StaticMethod("Bind", &MyComponent::Bind);
//   }
//
// ENGINE_OBJECT makes the declaration a friend, so non-public members can be named.
// Classes that are not engine objects (plain data classes, holders of static
// functions) put ENGINE_PLAIN(Class) in their body and declare with
// ENGINE_REFLECT_PLAIN(Class, "Full.Name", "Module") { ... }; they are registered
// types too, and plain data classes convert to Value (code Struct) as copies.
//
// Types are found by ReflectionOf(type), never by Type::Reflection() directly: engine
// class declarations are attached on the first lookup. Declared fields are the
// serialised state of a class (CopyFields copies them), unless marked otherwise.
// Members are never added after start-up, so lookups may run on any thread; what a
// member does when called is the member's own business (engine objects are main-thread).

#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/detail/reflection_erased.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/object.h"
#include "platform/engine/type.h"
#include "platform/engine/type_ref.h"
#include "platform/engine/value.h"

namespace engine {

class FieldInfo;
class PropertyInfo;
class MethodInfo;

// Protected members are seen from derived classes; private ones only on their own
// class. NonPublic is private, the default of members without an access word.
enum class Visibility : uint8_t { Public, Protected, Private, NonPublic = Private };

// Which members a lookup sees. Inherited members are visible except the bases'
// private ones (unless basePrivate); static members are never inherited.
struct MemberFilter {
  bool publicMembers = true;
  bool nonPublic = false;
  bool instance = true;
  bool statics = false;
  bool declaredOnly = false;
  bool basePrivate = false;      // also the private members of base classes
  const Type* stopAt = nullptr;  // the walk up the bases ends before this class
};

// Instance members of any visibility (script reflection, messages, delayed calls).
inline constexpr MemberFilter kAllInstance{.nonPublic = true};
// Static members of any visibility declared on the class itself (static calls).
inline constexpr MemberFilter kDeclaredStatics{
    .nonPublic = true, .instance = false, .statics = true, .declaredOnly = true};

struct ReflectError {
  enum Code : uint8_t {
    None,
    Missing,         // no member of that name
    Ambiguous,       // several overloads fit equally well
    WrongValueType,  // the argument count or a value's kind fits no member
    Invoked,         // the member threw; message is the exception's
    ReadOnly,        // a property without a setter
    NoTarget,        // an instance member without an instance
    NullValue,       // a field path passes through nothing
    BadIndex,        // a field path index that is no number, or a list without one
    OutOfRange,      // a list index beyond the end
  };
  Code code = None;
  std::string message;

  bool Failed() const { return code != None; }
  static std::string_view CodeName(Code code);
  // "Invoked: boom"; "" when there is no error.
  std::string ToString() const;
};

struct CallResult {
  Value value;
  ReflectError error;
  bool ok() const { return !error.Failed(); }
};

struct FieldOptions {
  Visibility visibility = Visibility::Public;
  bool serialized = true;    // copied by CopyFields
  bool genericList = false;  // a list field that is a growable list rather than an array
};

class FieldInfo {
 public:
  using GetFn = Value (*)(const FieldInfo&, const void* self);
  using SetFn = bool (*)(const FieldInfo&, void* self, const Value& v);
  using AddressFn = void* (*)(const FieldInfo&, void* self);
  // Copies the field from one instance to another, then remaps the copy's references.
  using CopyFn = void (*)(const FieldInfo&, void* to, const void* from, const Remap* remap);

  struct Spec {
    std::string name;
    const TypeRef* type;
    const TypeReflection* declaring;
    FieldOptions options;
    bool isStatic;
    GetFn get;
    SetFn set;
    AddressFn address;
    CopyFn copy;  // null for static fields
    detail::Erased member;
  };
  explicit FieldInfo(Spec spec) : s_(std::move(spec)) {}

  std::string_view Name() const { return s_.name; }
  const TypeRef& FieldType() const { return *s_.type; }
  const TypeReflection& Declaring() const { return *s_.declaring; }
  Visibility GetVisibility() const { return s_.options.visibility; }
  bool IsPublic() const { return s_.options.visibility == Visibility::Public; }
  bool IsStatic() const { return s_.isStatic; }
  bool IsSerialized() const { return s_.options.serialized; }
  bool IsList() const { return s_.type->code == TypeCode::List; }
  // Arrays report their element type to asset paths; growable lists do not.
  bool IsGenericList() const { return s_.options.genericList; }

  // Instance fields; `target` must be an instance of the declaring class (asserted).
  Value Get(const Object& target) const;
  ReflectError Set(Object& target, const Value& v) const;
  // Static fields; an instance field reads as none and refuses writes (NoTarget).
  Value GetStatic() const { return s_.isStatic ? s_.get(*this, nullptr) : Value(); }
  ReflectError SetStatic(const Value& v) const;

  // Raw forms on an instance given as in detail::SelfOf (ignored for static fields):
  // one indirect call plus the Value conversion.
  Value GetAt(const void* self) const { return s_.get(*this, self); }
  bool SetAt(void* self, const Value& v) const { return s_.set(*this, self, v); }
  void* AddressIn(void* self) const { return s_.address(*this, self); }
  // Instance fields only; `remap` may be null.
  void CopyBetween(void* to, const void* from, const Remap* remap) const {
    s_.copy(*this, to, from, remap);
  }

  const detail::Erased& Member() const { return s_.member; }

 private:
  ReflectError Mismatch(const Value& v) const;
  Spec s_;
};

class PropertyInfo {
 public:
  using GetFn = Value (*)(const PropertyInfo&, const void* self);  // may throw
  using SetFn = bool (*)(const PropertyInfo&, void* self, const Value& v);  // may throw

  struct Spec {
    std::string name;
    const TypeRef* type;
    const TypeReflection* declaring;
    Visibility visibility;
    bool isStatic;
    GetFn get;
    SetFn set;  // null: read-only
    detail::Erased getter, setter;
    bool copied = false;
  };
  explicit PropertyInfo(Spec spec) : s_(std::move(spec)) {}

  std::string_view Name() const { return s_.name; }
  const TypeRef& PropertyType() const { return *s_.type; }
  const TypeReflection& Declaring() const { return *s_.declaring; }
  Visibility GetVisibility() const { return s_.visibility; }
  bool IsPublic() const { return s_.visibility == Visibility::Public; }
  bool IsStatic() const { return s_.isStatic; }
  bool CanWrite() const { return s_.set != nullptr; }
  // Template copies carry the property (CopyFields): for classes whose state lives
  // behind setters rather than in declared fields. Writable instance properties only.
  PropertyInfo& Copied() {
    s_.copied = CanWrite() && !s_.isStatic;
    return *this;
  }
  bool IsCopied() const { return s_.copied; }

  // Errors: Invoked (the accessor threw), WrongValueType, ReadOnly, NoTarget.
  CallResult Get(const Object& target) const;
  ReflectError Set(Object& target, const Value& v) const;
  CallResult GetStatic() const { return GetAt(nullptr); }
  ReflectError SetStatic(const Value& v) const { return SetAt(nullptr, v); }
  CallResult GetAt(const void* self) const;
  ReflectError SetAt(void* self, const Value& v) const;

  const detail::Erased& Getter() const { return s_.getter; }
  const detail::Erased& Setter() const { return s_.setter; }

 private:
  Spec s_;
};

class MethodInfo {
 public:
  // Converts the arguments (false when one does not convert) and calls; may throw.
  using Thunk = bool (*)(const MethodInfo&, void* self, const Value* args, Value& result);

  struct Spec {
    std::string name;
    const TypeReflection* declaring;
    Visibility visibility;
    bool isStatic;  // constructors count as static
    std::vector<const TypeRef*> params;
    const TypeRef* result;  // null: returns nothing
    Thunk thunk;
    detail::Erased fn;
  };
  explicit MethodInfo(Spec spec) : s_(std::move(spec)) {}

  std::string_view Name() const { return s_.name; }
  const TypeReflection& Declaring() const { return *s_.declaring; }
  Visibility GetVisibility() const { return s_.visibility; }
  bool IsPublic() const { return s_.visibility == Visibility::Public; }
  bool IsStatic() const { return s_.isStatic; }
  const std::vector<const TypeRef*>& Parameters() const { return s_.params; }
  const TypeRef* ResultType() const { return s_.result; }
  // Same name and parameter types.
  bool SameSignature(const MethodInfo& other) const;

  // Instance methods need a target of the declaring class; statics ignore it.
  // Errors: WrongValueType (count or kind), NoTarget, Invoked.
  CallResult Invoke(Object* target, std::span<const Value> args) const;
  CallResult InvokeAt(void* self, std::span<const Value> args) const;

  const detail::Erased& Function() const { return s_.fn; }

 private:
  Spec s_;
};

// The registry's record of one class.
struct TypeReflection {
  enum class Kind : uint8_t { Object, Plain, Enum };
  const Type* type = nullptr;
  Kind kind = Kind::Object;
  std::deque<FieldInfo> fields;  // deques: member addresses never move
  std::deque<PropertyInfo> properties;
  std::deque<MethodInfo> methods;
  std::deque<MethodInfo> constructors;
  const EnumInfo* enumInfo = nullptr;
};

// ---------------------------------------------------------------------------
// Lookups. Members of a class come in declaration order, the class's own first, then
// each base's.

const TypeReflection* ReflectionOf(const Type& type);

const FieldInfo* FindField(const Type& type, std::string_view name, const MemberFilter& filter = {});
std::vector<const FieldInfo*> GetFields(const Type& type, const MemberFilter& filter = {});
// A property hidden by one of the same name in a derived class is left out.
const PropertyInfo* FindProperty(const Type& type, std::string_view name,
                                 const MemberFilter& filter = {});
std::vector<const PropertyInfo*> GetProperties(const Type& type, const MemberFilter& filter = {});
// All overloads of the name; a base method with the signature of a derived one is
// hidden by it.
std::vector<const MethodInfo*> FindMethods(const Type& type, std::string_view name,
                                           const MemberFilter& filter = {});

// Overload choice for these arguments: a method is preferred when each parameter
// fits its argument at least as closely as the other's (exact type, then a nearer
// base class, then the narrower numeric type, then none into a reference) and
// one more closely. `what` names the member in messages ("Type.Name").
struct Binding {
  const MethodInfo* method = nullptr;
  ReflectError error;  // Missing (no candidates), WrongValueType, Ambiguous
};
Binding SelectMethod(std::span<const MethodInfo* const> candidates, std::span<const Value> args,
                     std::string_view what);

// Calls the best-fitting method of that name on the target's run-time class.
CallResult InvokeMethod(Object& target, std::string_view name, std::span<const Value> args,
                        const MemberFilter& filter = kAllInstance);
CallResult InvokeMethod(Object& target, std::string_view name, std::initializer_list<Value> args,
                        const MemberFilter& filter = kAllInstance);
// Calls a static method declared on the type itself, public or not.
CallResult InvokeStatic(const Type& type, std::string_view name, std::span<const Value> args);
// The same by type name ("Full.Name, Module" or "Full.Name"). A type that is not
// registered gives none and no error; everything else is as InvokeStatic.
CallResult CallStatic(std::string_view typeName, std::string_view name, std::span<const Value> args);
CallResult CallStatic(std::string_view typeName, std::string_view name,
                      std::initializer_list<Value> args);
// A new instance through a public constructor that fits the arguments. An engine
// class with no declared constructor has its factory as the parameterless one.
CallResult CreateInstance(const Type& type, std::span<const Value> args);

// Copies every serialised instance field of from's class and its bases into `to`,
// deep-copying lists and plain classes, then passes every object reference in the
// copies through `remap`. Then the properties marked Copied() are read from `from`
// and written into `to` (references remapped), base classes first, each class's in
// declaration order. Both must be of exactly the same class; false otherwise.
bool CopyFields(const Object& from, Object& to, const Remap& remap);

// The registered type of a class or enum.
template <class T>
const Type& TypeOf() {
  if constexpr (detail::RegisteredEnum<T>) {
    return detail::EnumInfoFor<T>().GetType();
  } else {
    return T::StaticType();
  }
}
// Registers the types in this order (plain classes and enums; engine classes too).
template <class... T>
void EnsureReflected() {
  (static_cast<void>(TypeOf<T>()), ...);
}

}  // namespace engine

// ---------------------------------------------------------------------------
// The declaration form. The thunks it stores in the records need the records
// complete, so their header comes here rather than at the top.

#include "platform/engine/detail/reflection_thunks.h"

namespace engine {

template <class C>
class Reflector {
 public:
  explicit Reflector(TypeReflection& target) : t_(target) {}

  // An instance field. M may be a number, bool, char16_t, std::string, a registered
  // enum, Ref<T> of an engine class, a math value, a plain class, Value, or a
  // std::vector of those (a list field).
  template <class M, class B>
    requires(!std::is_function_v<M>)
  FieldInfo& Field(std::string_view name, M B::*member, FieldOptions options = {}) {
    static_assert(std::is_base_of_v<B, C>, "the member belongs to another class");
    CheckFieldType<M>();
    return Add(t_.fields, FieldInfo::Spec{std::string(name), &TypeRefOf<M>(), &t_, options, false,
                                          &detail::FieldThunks<C, M>::Get,
                                          &detail::FieldThunks<C, M>::Set,
                                          &detail::FieldThunks<C, M>::Address,
                                          &detail::FieldThunks<C, M>::Copy,
                                          detail::Erased::Of(static_cast<M C::*>(member))});
  }
  template <class M, class B>
    requires(!std::is_function_v<M>)
  FieldInfo& Field(std::string_view name, M B::*member, Visibility visibility) {
    return Field(name, member, FieldOptions{.visibility = visibility});
  }

  // A static field: the address of a static variable. Never copied.
  template <class M>
  FieldInfo& StaticField(std::string_view name, M* variable, FieldOptions options = {}) {
    CheckFieldType<M>();
    return Add(t_.fields, FieldInfo::Spec{std::string(name), &TypeRefOf<M>(), &t_, options, true,
                                          &detail::StaticFieldThunks<M>::Get,
                                          &detail::StaticFieldThunks<M>::Set,
                                          &detail::StaticFieldThunks<M>::Address, nullptr,
                                          detail::Erased::Of(variable)});
  }
  template <class M>
  FieldInfo& StaticField(std::string_view name, M* variable, Visibility visibility) {
    return StaticField(name, variable, FieldOptions{.visibility = visibility});
  }

  // A property: a getter member function (R () const), and optionally a setter
  // (void (T)). Static properties take free functions.
  template <class G>
  PropertyInfo& Property(std::string_view name, G getter, Visibility visibility = Visibility::Public) {
    return AddProperty<G, G>(name, getter, nullptr, visibility, false);
  }
  template <class G, class S>
    requires std::is_member_function_pointer_v<S>
  PropertyInfo& Property(std::string_view name, G getter, S setter,
                         Visibility visibility = Visibility::Public) {
    return AddProperty<G, S>(name, getter, setter, visibility, false);
  }
  template <class G>
  PropertyInfo& StaticProperty(std::string_view name, G getter,
                               Visibility visibility = Visibility::Public) {
    return AddProperty<G, G>(name, getter, nullptr, visibility, true);
  }
  template <class G, class S>
    requires std::is_pointer_v<S>
  PropertyInfo& StaticProperty(std::string_view name, G getter, S setter,
                               Visibility visibility = Visibility::Public) {
    return AddProperty<G, S>(name, getter, setter, visibility, true);
  }

  // An instance method (a member function of this class or a base). Overloads are
  // declared under one name each with its own pointer (static_cast picks one).
  template <class F>
  MethodInfo& Method(std::string_view name, F fn, Visibility visibility = Visibility::Public) {
    using T = detail::FnTraits<F>;
    static_assert(T::kMember, "Method takes a member function; use StaticMethod");
    static_assert(std::is_base_of_v<typename T::Class, C>, "the method belongs to another class");
    static_assert(T::kParamsOk, "a parameter type has no Value conversion (or is a non-const reference)");
    return Add(t_.methods, MethodInfo::Spec{std::string(name), &t_, visibility, false, T::Params(),
                                            detail::ResultRef<typename T::Result>(),
                                            &T::template Call<C>, detail::Erased::Of(fn)});
  }

  // A static function; captureless lambdas are taken too.
  template <class F>
  MethodInfo& StaticMethod(std::string_view name, F fn, Visibility visibility = Visibility::Public) {
    if constexpr (std::is_class_v<F>) {
      return StaticMethod(name, +fn, visibility);
    } else {
      using T = detail::FnTraits<F>;
      static_assert(!T::kMember, "StaticMethod takes a free or static function");
      static_assert(T::kParamsOk, "a parameter type has no Value conversion (or is a non-const reference)");
      return Add(t_.methods, MethodInfo::Spec{std::string(name), &t_, visibility, true, T::Params(),
                                              detail::ResultRef<typename T::Result>(),
                                              &T::template Call<C>, detail::Erased::Of(fn)});
    }
  }

  // A constructor taking these parameter types.
  template <class... A>
  MethodInfo& Constructor(Visibility visibility = Visibility::Public) {
    static_assert((detail::kParamOk<A> && ...), "a parameter type has no Value conversion");
    const TypeRef* result;
    if constexpr (std::is_base_of_v<Object, C>) {
      result = &TypeRefOf<Ref<C>>();
    } else {
      result = &TypeRefOf<C>();
    }
    return Add(t_.constructors,
               MethodInfo::Spec{std::string(t_.type->Name()), &t_, visibility, true,
                                detail::ParamRefs<A...>(), result, &detail::Construct<C, A...>, {}});
  }

 private:
  template <class M>
  static void CheckFieldType() {
    static_assert(ValueConvertible<M>, "this field type has no Value conversion");
    static_assert(!std::is_pointer_v<M>,
                  "fields hold Ref<T>, not raw pointers, so copies can remap them");
  }

  template <class G, class S>
  PropertyInfo& AddProperty(std::string_view name, G getter, S setter, Visibility visibility,
                            bool isStatic) {
    using R = std::remove_cvref_t<decltype(detail::CallGetter<C>(getter, nullptr))>;
    using PT = std::conditional_t<std::is_same_v<R, std::string_view>, std::string, R>;
    PropertyInfo::SetFn set = nullptr;
    detail::Erased setterBits;
    if constexpr (!std::is_same_v<G, S>) {
      using P = detail::Stored<typename detail::SetterParam<S>::Type>;
      static_assert(std::is_same_v<P, PT>, "the setter takes another type than the getter gives");
      set = &detail::PropertyThunks<C, G, S>::Set;
      setterBits = detail::Erased::Of(setter);
    }
    return Add(t_.properties,
               PropertyInfo::Spec{std::string(name), &TypeRefOf<PT>(), &t_, visibility, isStatic,
                                  &detail::PropertyThunks<C, G, S>::Get, set,
                                  detail::Erased::Of(getter), setterBits});
  }

  template <class Info, class Spec>
  static Info& Add(std::deque<Info>& list, Spec spec) {
    return list.emplace_back(std::move(spec));
  }

  TypeReflection& t_;
};

}  // namespace engine

#define ENGINE_DETAIL_CAT2(a, b) a##b
#define ENGINE_DETAIL_CAT(a, b) ENGINE_DETAIL_CAT2(a, b)

// The declaration of an engine class's members (see the top of this file). Use it
// in the class's own namespace; the body names the Reflector `r`.
#define ENGINE_REFLECT(Class)                                                          \
  void EngineReflect(::engine::Reflector<Class>& r);                                   \
  [[maybe_unused]] static const bool ENGINE_DETAIL_CAT(engineReflected_, __LINE__) =   \
      ::engine::detail::AddPendingReflection(&Class::StaticType,                      \
                                             [](::engine::TypeReflection& t) {          \
                                               ::engine::Reflector<Class> r(t);         \
                                               EngineReflect(r);                        \
                                             });                                        \
  void EngineReflect(::engine::Reflector<Class>& r)

// In the body of a class that is not an engine object but is a registered type.
#define ENGINE_PLAIN(Class)                                 \
 public:                                                    \
  static const ::engine::Type& StaticType();                \
  ENGINE_DETAIL_REFLECT_FRIEND(Class)                       \
                                                            \
 private:

// Defines a plain class's type and declares its members, in the class's namespace.
#define ENGINE_REFLECT_PLAIN(Class, FullName, ModuleName)                              \
  void EngineReflect(::engine::Reflector<Class>& r);                                   \
  const ::engine::Type& Class::StaticType() {                                          \
    static const ::engine::Type& type = ::engine::detail::MakePlainType(               \
        FullName, ModuleName, [](::engine::TypeReflection& t) {                        \
          ::engine::Reflector<Class> r(t);                                             \
          EngineReflect(r);                                                            \
        });                                                                            \
    return type;                                                                       \
  }                                                                                    \
  void EngineReflect(::engine::Reflector<Class>& r)
