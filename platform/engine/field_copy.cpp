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

namespace {

void CopyMarkedProperties(const Type& type, const Object& from, Object& to, const Remap& remap) {
  if (const Type* base = type.Base()) CopyMarkedProperties(*base, from, to, remap);
  const TypeReflection* r = ReflectionOf(type);
  if (!r) return;
  for (const PropertyInfo& p : r->properties) {
    if (!p.IsCopied()) continue;
    CallResult got = p.Get(from);
    if (!got.ok()) continue;
    Value v = std::move(got.value);
    if (remap) detail::RemapValue(v, remap);
    p.Set(to, v);
  }
}

}  // namespace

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
  CopyMarkedProperties(type, from, to, remap);
  return true;
}

}  // namespace engine
