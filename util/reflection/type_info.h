// util/reflection/type_info.h
#pragma once
// The library's own small registry of types by qualified name ("Full.Name,Module"):
// static functions callable by name, and named field and property accessors. C++ has
// no run-time reflection, so whatever callers reach by name is registered here; the
// engine's reflection fills it through an adapter above this library. Values pass as
// std::any and instances as void*, so nothing here knows the framework's types.
//
// Registration happens at start-up on the main thread; lookups afterwards only read.

#include <any>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::reflection {

using Args = std::vector<std::any>;

// Protected members are inherited; private ones are seen only on their own type.
enum class Visibility { Public, Protected, Private };

class TypeInfo;

struct FieldInfo {
  std::string name;
  std::string fieldType;  // the declared type's name
  bool isStatic = false;
  Visibility visibility = Visibility::Public;
  const TypeInfo* declaringType = nullptr;
  std::function<std::any(void* instance)> getValue = {};  // instance is ignored for statics
  std::function<void(void* instance, const std::any& value)> setValue = {};
  bool isPublic() const { return visibility == Visibility::Public; }
};

struct PropertyInfo {
  std::string name;
  std::string propertyType;
  bool isStatic = false;
  Visibility visibility = Visibility::Public;
  const TypeInfo* declaringType = nullptr;
  std::function<std::any(void* instance)> getValue = {};  // empty when write-only
  std::function<void(void* instance, const std::any& value)> setValue = {};  // empty when read-only
  bool isPublic() const { return visibility == Visibility::Public; }
  bool canRead() const { return static_cast<bool>(getValue); }
  bool canWrite() const { return static_cast<bool>(setValue); }
};

struct StaticMethodInfo {
  std::string name;
  Visibility visibility = Visibility::Public;
  // Throws for arguments it cannot take; returns an empty any for no result.
  std::function<std::any(const Args& args)> invoke;
};

class TypeInfo {
 public:
  TypeInfo(std::string fullName, std::string module, const TypeInfo* base)
      : fullName_(std::move(fullName)), module_(std::move(module)), base_(base) {}

  const std::string& fullName() const { return fullName_; }
  const std::string& module() const { return module_; }
  std::string QualifiedName() const { return fullName_ + "," + module_; }
  const TypeInfo* base() const { return base_; }

  // Declaration; each returns the type for chaining.
  TypeInfo& Field(FieldInfo field);
  TypeInfo& Property(PropertyInfo property);
  TypeInfo& StaticMethod(std::string name, std::function<std::any(const Args&)> invoke,
                         Visibility visibility = Visibility::Public);

  // Members declared on this type only, in declaration order.
  const std::deque<FieldInfo>& fields() const { return fields_; }
  const std::deque<PropertyInfo>& properties() const { return properties_; }
  const StaticMethodInfo* FindStaticMethod(std::string_view name) const;

 private:
  std::string fullName_;
  std::string module_;
  const TypeInfo* base_;
  // deque: descriptors handed out stay where they are when more are declared.
  std::deque<FieldInfo> fields_;
  std::deque<PropertyInfo> properties_;
  std::deque<StaticMethodInfo> statics_;
};

class TypeRegistry {
 public:
  // Registers a type (or returns the one already registered under that name).
  static TypeInfo& Register(std::string fullName, std::string module, const TypeInfo* base = nullptr);
  // "Full.Name,Module" (blanks after the comma allowed), or a bare full name, which
  // takes the first module that has it. nullptr when nothing matches.
  static const TypeInfo* Find(std::string_view qualifiedName);
};

}  // namespace zorv::reflection
