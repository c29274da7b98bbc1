/*
 * Answers questions about a slot's declared type: whether None fits, how its name reads, whether
 * two types are equal and how well a Value fits. Each function switches on the type code and then
 * reads the member that belongs to that code, so a TypeRef needs its matching classFn, enumFn,
 * element or pointer set. Lists recurse through their element type.
 */
#include "platform/engine/type_ref.h"

#include "platform/engine/enum_info.h"

namespace engine {

bool TypeRef::IsNullable() const {
  // Tested before the code because an optional plain class has code Struct, which is not nullable
  // by itself.
  if (optional) return true;
  switch (code) {
    case TypeCode::Object:
    case TypeCode::String:
    case TypeCode::List:
    case TypeCode::Pointer:
    case TypeCode::Any:
      return true;
    default:
      return false;
  }
}

std::string TypeRef::Name() const {
  switch (code) {
    case TypeCode::Object:
    case TypeCode::Struct:
      return std::string(ClassType()->Name());
    case TypeCode::Enum:
      return std::string(Enum()->Name());
    case TypeCode::List:
      return element->Name() + "[]";
    case TypeCode::Pointer:
      return std::string(pointer->name);
    default:
      return std::string(ToString(code));
  }
}

bool operator==(const TypeRef& a, const TypeRef& b) {
  if (&a == &b) return true;
  if (a.code != b.code) return false;
  switch (a.code) {
    case TypeCode::Object:
    case TypeCode::Struct:
      return a.ClassType() == b.ClassType();
    case TypeCode::Enum:
      return a.Enum() == b.Enum();
    case TypeCode::List:
      return *a.element == *b.element;
    case TypeCode::Pointer:
      return a.pointer == b.pointer;
    default:
      return true;
  }
}

Fit FitOf(const Value& v, const TypeRef& type) {
  if (type.code == TypeCode::Any) return Fit::Any;
  if (v.code() == TypeCode::None) return type.IsNullable() ? Fit::Nil : Fit::No;
  switch (type.code) {
    case TypeCode::Enum:
      return v.enumInfo() == type.Enum() ? Fit::Exact : Fit::No;
    case TypeCode::Object: {
      Object* o = v.code() == TypeCode::Object ? v.object() : nullptr;
      if (!o) return Fit::No;
      const Type* slot = type.ClassType();
      if (&o->GetType() == slot) return Fit::Exact;
      return o->GetType().IsA(*slot) ? Fit::Base : Fit::No;
    }
    case TypeCode::Struct:
      return v.structType() == type.ClassType() ? Fit::Exact : Fit::No;
    case TypeCode::Pointer:
      return v.code() == TypeCode::Pointer && v.pointerTag() == type.pointer ? Fit::Exact
                                                                               : Fit::No;
    case TypeCode::List: {
      const std::vector<Value>* items = v.Items();
      if (!items) return Fit::No;
      // An empty list is Exact whatever the element type. One misfit rejects the whole list, and
      // an element that fits less than exactly lowers the result to Widen: Int32 values in an
      // Int64 list give Widen, and so does a None in a String list.
      Fit fit = Fit::Exact;
      for (const Value& item : *items) {
        Fit f = FitOf(item, *type.element);
        if (f == Fit::No) return Fit::No;
        if (f != Fit::Exact) fit = Fit::Widen;
      }
      return fit;
    }
    default:
      if (v.code() == type.code) return Fit::Exact;
      return WidensTo(v.code(), type.code) ? Fit::Widen : Fit::No;
  }
}

}  // namespace engine
