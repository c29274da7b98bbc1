/*
 * Calls static methods by name and searches a type and its bases for fields and properties.
 * CallStatic lets no exception of the invoked method out: it logs the failure and returns an empty
 * any, which looks the same as an empty result.
 */
#include "util/reflection/reflect_helper.h"

#include <exception>
#include <string>
#include <typeinfo>

#include "util/logger.h"

namespace zorv::reflection {

std::any ReflectHelper::CallStatic(const TypeInfo* type, std::string_view methodName, const Args& args) {
  // A null type gives an empty result without a log entry.
  if (!type) return {};
  const StaticMethodInfo* method = type->FindStaticMethod(methodName);
  if (!method) {
    util::KLogger::LogError("MissingMethodException: static method '" + type->fullName() + "." +
                            std::string(methodName) + "' not found");
    return {};
  }
  try {
    // bad_any_cast derives from std::exception, so its handler must come first. One thrown inside
    // the method's own body is also reported as an argument mismatch.
    return method->invoke(args);
  } catch (const std::bad_any_cast& e) {
    util::KLogger::LogError("ArgumentException: the arguments do not fit " + type->fullName() + "." +
                            method->name + " (" + e.what() + ")");
  } catch (const std::exception& e) {
    util::KLogger::LogError("TargetInvocationException: " + type->fullName() + "." + method->name +
                            " failed: " + e.what());
  } catch (...) {
    util::KLogger::LogError("TargetInvocationException: " + type->fullName() + "." + method->name +
                            " failed");
  }
  return {};
}

std::any ReflectHelper::CallStatic(std::string_view typeName, std::string_view methodName, const Args& args) {
  return CallStatic(TypeRegistry::Find(typeName), methodName, args);
}

const FieldInfo* ReflectionExtensions::GetTypeField(const TypeInfo& type, std::string_view name) {
  for (const FieldInfo& f : type.fields()) {
    if (f.name == name) return &f;
  }
  // The type's own fields match whatever their visibility; from the bases only non-static,
  // non-private ones do. The nearest match wins.
  for (const TypeInfo* base = type.base(); base; base = base->base()) {
    for (const FieldInfo& f : base->fields()) {
      if (f.name == name && !f.isStatic && f.visibility != Visibility::Private) return &f;
    }
  }
  return nullptr;
}

std::vector<const PropertyInfo*> ReflectionExtensions::GetTypeProperties(const TypeInfo& type, bool noPublic,
                                                                        bool instance, bool isStatic) {
  std::vector<const PropertyInfo*> out;
  for (const TypeInfo* t = &type; t; t = t->base()) {
    const bool own = t == &type;
    for (const PropertyInfo& p : t->properties()) {
      if (!p.canRead() && !p.canWrite()) continue;
      // Static properties need isStatic and the others need instance; with both false the result
      // is empty.
      if (p.isStatic ? !isStatic : !instance) continue;
      if (!p.isPublic() && !noPublic) continue;
      if (!own && (p.isStatic || p.visibility == Visibility::Private)) continue;
      // Names are not compared, so a property declared again in a derived type appears beside the
      // base's, derived first.
      out.push_back(&p);
    }
  }
  return out;
}

}  // namespace zorv::reflection
