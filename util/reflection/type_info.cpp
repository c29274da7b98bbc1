#include "util/reflection/type_info.h"

#include <memory>
#include <mutex>

namespace zorv::reflection {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::unique_ptr<TypeInfo>> types;  // registration order
};
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

TypeInfo& TypeInfo::Field(FieldInfo field) {
  field.declaringType = this;
  fields_.push_back(std::move(field));
  return *this;
}

TypeInfo& TypeInfo::Property(PropertyInfo property) {
  property.declaringType = this;
  properties_.push_back(std::move(property));
  return *this;
}

TypeInfo& TypeInfo::StaticMethod(std::string name, std::function<std::any(const Args&)> invoke,
                                 Visibility visibility) {
  statics_.push_back({std::move(name), visibility, std::move(invoke)});
  return *this;
}

const StaticMethodInfo* TypeInfo::FindStaticMethod(std::string_view name) const {
  for (const auto& m : statics_) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

TypeInfo& TypeRegistry::Register(std::string fullName, std::string module, const TypeInfo* base) {
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  for (auto& t : r.types) {
    if (t->fullName() == fullName && t->module() == module) return *t;
  }
  r.types.push_back(std::make_unique<TypeInfo>(std::move(fullName), std::move(module), base));
  return *r.types.back();
}

const TypeInfo* TypeRegistry::Find(std::string_view qualifiedName) {
  const size_t comma = qualifiedName.find(',');
  const std::string_view fullName = Trim(qualifiedName.substr(0, comma));
  const std::string_view module =
      comma == std::string_view::npos ? std::string_view() : Trim(qualifiedName.substr(comma + 1));
  Registry& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  for (auto& t : r.types) {
    if (t->fullName() == fullName && (comma == std::string_view::npos || t->module() == module)) {
      return t.get();
    }
  }
  return nullptr;
}

}  // namespace zorv::reflection
