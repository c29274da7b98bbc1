// platform/engine/detail/reflection_helpers.h
#pragma once
// Helpers shared by the registry's source files. Not for other callers.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/reflection.h"

namespace engine::detail {

// "Full.Type.member"
std::string MemberName(const TypeReflection& declaring, std::string_view member);
// The short name of a value's type: "Int32", a class or enum name.
std::string ValueTypeName(const Value& v);
ReflectError CannotConvert(const Value& v, const TypeRef& to, const std::string& where);
ReflectError NotOnTarget(const Object& target, const std::string& member);
// FindMethods into a caller's list (replaced), so hot callers can reuse one.
void CollectMethods(const Type& type, std::string_view name, const MemberFilter& filter,
                    std::vector<const MethodInfo*>& out);

}  // namespace engine::detail
