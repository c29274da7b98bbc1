// platform/engine/field_path.h
#pragma once
// Field paths: "mTex", "mList.3.sprite" or "mList[3].sprite" names a slot inside an
// object: a field, or an element of a list field, reached through fields of objects,
// plain classes held by value, and list elements. A Slot reads and writes that place
// in the live object (not a copy), and knows the type it holds.
//
// A Slot keeps the object that holds its storage alive, but a list element's place
// moves when its list is resized: use a Slot right after resolving it. Main thread,
// like the objects it reaches.

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/engine/reflection.h"

namespace engine {

class Slot {
 public:
  // A field of `target` (instance fields need target to be of the declaring class).
  static std::optional<Slot> OfField(Object& target, const FieldInfo& field);

  const TypeRef& SlotType() const { return *type_; }
  // The field of a field slot; null for a list element.
  const FieldInfo* Field() const { return field_; }
  bool IsElement() const { return list_ != nullptr; }
  size_t Index() const { return index_; }

  Value Get() const;
  // WrongValueType when the value does not fit; OutOfRange when the element is gone.
  ReflectError Set(const Value& v) const;

  // Slots that hold a list (IsList): its length, one element, resizing.
  bool IsList() const { return type_->code == TypeCode::List; }
  size_t Count() const;
  std::optional<Slot> Element(size_t index) const;  // nullopt beyond the end
  void Resize(size_t count) const;
  ReflectError Add(const Value& v) const;  // appends; the list is unchanged on error

 private:
  Slot() = default;
  void* ListAddress() const;  // the std::vector this slot holds
  void* StorageAddress() const;

  friend struct PathWalker;
  Ref<Object> owner_;               // keeps the storage's object alive
  void* self_ = nullptr;            // field slot: the instance (detail::SelfOf form)
  const FieldInfo* field_ = nullptr;
  void* list_ = nullptr;            // element slot: the std::vector
  const TypeRef* listType_ = nullptr;
  size_t index_ = 0;
  const TypeRef* type_ = nullptr;
};

struct PathResult {
  std::optional<Slot> slot;  // set only when error is None
  ReflectError error;        // Missing, NullValue, BadIndex, OutOfRange
  size_t segment = 0;        // the failing segment, counted from 0
};

// Resolves a path on a live object. Fields are looked up on each holder's run-time
// class with `filter` (instance fields, public or not, by default); a segment on a
// list is a decimal index. Passing through a none or destroyed object gives NullValue.
PathResult ResolvePath(Object& target, std::string_view path,
                       const MemberFilter& filter = kAllInstance);

// The declared type a path leads to from a class, without an instance: fields by
// their declared types, an index segment by the list's element type. Null when a
// field is missing or a segment does not apply.
const TypeRef* ResolvePathType(const Type& type, std::string_view path,
                               const MemberFilter& filter = kAllInstance);

}  // namespace engine
