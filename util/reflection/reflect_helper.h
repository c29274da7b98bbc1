// util/reflection/reflect_helper.h
#pragma once
// Run-time queries by name over the registry of type_info.h: calling a static function
// of a type named in text (the script host runs its generated registrations so),
// finding a field by name (the asset stripper restores references through it) and
// listing properties (widget cloning copies them).

#include <any>
#include <string_view>
#include <vector>

#include "util/reflection/type_info.h"

namespace zorv::reflection {

struct ReflectHelper {
  // Calls the type's static function (public or not). Nothing for an absent type; any
  // failure (no such function, unsuitable arguments, an error from the function) is
  // logged with KLogger::LogError and gives nothing.
  static std::any CallStatic(const TypeInfo* type, std::string_view methodName, const Args& args);
  // The same with the type found by its qualified name; an unknown name gives nothing
  // and logs nothing.
  static std::any CallStatic(std::string_view typeName, std::string_view methodName, const Args& args);
};

struct ReflectionExtensions {
  // The field declared on the type, or inherited from a base unless private there;
  // static fields are found on their own type only. nullptr when none.
  static const FieldInfo* GetTypeField(const TypeInfo& type, std::string_view name);
  // Public properties, and non-public ones when noPublic; instance ones when
  // `instance`, static ones when `isStatic`; the type's own first, then inherited.
  static std::vector<const PropertyInfo*> GetTypeProperties(const TypeInfo& type, bool noPublic,
                                                           bool instance, bool isStatic);
};

}  // namespace zorv::reflection
