// platform/engine/type.h
#pragma once
// Registered engine classes: name, owning module, base chain and factory.
//
// Every engine object class declares itself once with ENGINE_OBJECT in its body and
// ENGINE_DEFINE_TYPE in its source file. The Type is built on first use and enters
// the registry of its module; modules list their types in a fixed order by calling
// EnsureRegistered at start-up, so lookups by name see every class. Registration is
// thread safe; types are never removed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;
class Type;
struct TypeReflection;  // fields, properties, methods, enums: reflection.h
template <class C>
class Reflector;  // the declaration form of ENGINE_REFLECT: reflection.h

// A named group of types with a fixed place in the module order.
class Module {
 public:
  explicit Module(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  // Types in the order they were registered (definition order).
  const std::vector<const Type*>& Types() const { return types_; }
  // By full name ("Outer+Inner" for nested types); nullptr when absent.
  const Type* FindType(std::string_view fullName) const;

 private:
  friend class TypeRegistry;
  std::string name_;
  std::vector<const Type*> types_;
};

class Type {
 public:
  using Factory = Object* (*)();

  struct Options {
    std::string_view fullName;     // "Engine.Transform", "Orlith.Timer+Looper"
    std::string_view module;       // "Engine.CoreModule"
    const Type* base = nullptr;    // nullptr only for Object itself
    Factory factory = nullptr;     // nullptr for abstract classes
  };

  explicit Type(const Options& options);
  Type(const Type&) = delete;
  Type& operator=(const Type&) = delete;

  // Short name: the part after the last '.' or '+' ("Transform", "Looper").
  std::string_view Name() const { return name_; }
  std::string_view FullName() const { return fullName_; }
  std::string_view ModuleName() const { return module_; }
  // "Full.Name, Module"
  std::string QualifiedName() const;

  const Type* Base() const { return base_; }
  int Depth() const { return depth_; }
  // True when this type is `other` or derives from it.
  bool IsA(const Type& other) const {
    return other.depth_ <= depth_ && ancestors_[other.depth_] == &other;
  }
  bool IsSubclassOf(const Type& other) const { return this != &other && IsA(other); }

  bool IsAbstract() const { return factory_ == nullptr; }
  // A new object of this exact type, or nullptr for an abstract type. The caller
  // adopts it (see New in object.h); scene objects and components have their own
  // creation paths that call this.
  Object* CreateRaw() const { return factory_ ? factory_() : nullptr; }

  // Reflection data attached by the class's reflection declaration; may be null.
  TypeReflection* Reflection() const { return reflection_; }
  void SetReflection(TypeReflection* reflection) const { reflection_ = reflection; }

 private:
  std::string fullName_;
  std::string_view name_;
  std::string module_;
  const Type* base_;
  Factory factory_;
  int depth_;
  std::vector<const Type*> ancestors_;  // [0] = root ... [depth_] = this
  mutable TypeReflection* reflection_ = nullptr;
};

// The process-wide table of modules and types.
class TypeRegistry {
 public:
  // Adds a type to its module (creating the module at the end of the order).
  static void Register(const Type& type);
  // By full name in any module, or by qualified "Full.Name, Module"; nullptr when absent.
  static const Type* Find(std::string_view name);
  // By short or full name, first match in module order; nullptr when absent.
  static const Type* FindByName(std::string_view name);
  static const Module* FindModule(std::string_view name);
  static std::vector<const Module*> Modules();
};

// Touches each T::StaticType() in order so the types enter their module's list.
template <class... T>
void EnsureRegistered() {
  (static_cast<void>(T::StaticType()), ...);
}

}  // namespace engine

// Lets the class's reflection declaration (reflection.h) name its non-public
// members. A class without one never defines it, which clang would report as an
// unused function for classes in an unnamed namespace.
#define ENGINE_DETAIL_REFLECT_FRIEND(Class)                       \
  _Pragma("GCC diagnostic push")                                  \
  _Pragma("GCC diagnostic ignored \"-Wunused-function\"")         \
  friend void EngineReflect(::engine::Reflector<Class>&);         \
  _Pragma("GCC diagnostic pop")

// In the class body: the class's static type and the GetType override.
#define ENGINE_OBJECT(Class, BaseClass)                                  \
 public:                                                                 \
  using Super = BaseClass;                                               \
  static const ::engine::Type& StaticType();                             \
  const ::engine::Type& GetType() const override { return StaticType(); } \
  ENGINE_DETAIL_REFLECT_FRIEND(Class)                                    \
                                                                         \
 private:

// In one source file. FACTORY: a function returning a new object, or nullptr.
#define ENGINE_DEFINE_TYPE_WITH(Class, FullName, ModuleName, Factory)           \
  const ::engine::Type& Class::StaticType() {                                   \
    static const ::engine::Type* type = [] {                                    \
      auto* t = new ::engine::Type({FullName, ModuleName,                        \
                                    &Class::Super::StaticType(), Factory});      \
      ::engine::TypeRegistry::Register(*t);                                      \
      return t;                                                                  \
    }();                                                                         \
    return *type;                                                                \
  }

#define ENGINE_DEFINE_TYPE(Class, FullName, ModuleName)                          \
  ENGINE_DEFINE_TYPE_WITH(Class, FullName, ModuleName,                           \
                          ([]() -> ::engine::Object* { return new Class(); }))

#define ENGINE_DEFINE_ABSTRACT_TYPE(Class, FullName, ModuleName) \
  ENGINE_DEFINE_TYPE_WITH(Class, FullName, ModuleName, nullptr)
