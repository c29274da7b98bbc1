// Field copies for templates: copy every declared field, then remap references.

#include "platform/engine/reflection.h"

namespace engine {

namespace detail {

Object* RemapChecked(Object* original, const Type& type, const Remap& remap) {
  Object* now = remap(original);
  if (now == original || !now) return now;
  bool fits = now->GetType().IsA(type);
  assert(fits && "remap returned an object of another class");
  return fits ? now : original;
}

void RemapPlainFields(const Type& type, void* at, const Remap& remap) {
  const TypeReflection* r = ReflectionOf(type);
  if (!r) return;
  for (const FieldInfo& f : r->fields) {
    if (f.IsStatic() || !f.IsSerialized()) continue;
    if (auto fn = f.FieldType().ops->remap) fn(f.AddressIn(at), remap);
  }
}

void RemapValue(Value& v, const Remap& remap) {
  if (Object* o = v.object()) {
    Object* now = remap(o);
    if (now != o) v = Value(Ref<Object>(now));
  } else if (const std::vector<Value>* items = v.Items()) {
    std::vector<Value> copy = *items;
    for (Value& item : copy) RemapValue(item, remap);
    if (!(copy == *items)) v = Value::List(std::move(copy));
  }
  // A boxed plain class is shared and never changed; its references stay as they are.
}

}  // namespace detail

bool CopyFields(const Object& from, Object& to, const Remap& remap) {
  const Type& type = from.GetType();
  if (&to.GetType() != &type) return false;
  if (&from == &to) return true;
  void* src = detail::SelfOf(from);
  void* dst = detail::SelfOf(to);
  for (const Type* t = &type; t; t = t->Base()) {
    const TypeReflection* r = ReflectionOf(*t);
    if (!r) continue;
    for (const FieldInfo& f : r->fields) {
      if (f.IsStatic() || !f.IsSerialized()) continue;
      f.CopyBetween(dst, src, remap ? &remap : nullptr);
    }
  }
  return true;
}

}  // namespace engine
