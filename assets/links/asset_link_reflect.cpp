// AssetLink: the reflective application of a resource along a field path, the
// field lookup it shares with the targets, and the force marker.

#include <fmt/format.h>

#include <vector>

#include "assets/links/asset_link.h"
#include "assets/links/asset_link_target.h"
#include "assets/links/detail/decimal.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/log.h"

namespace orlith {

namespace {

// Where a path segment's value lives: a field of a holder, or a list element.
struct Place {
  // Either self and field are set, or list, listType and index are. A null field is what sends the
  // three accessors to the list operations.
  void* self = nullptr;  // field: the holder (engine object or plain value)
  const engine::FieldInfo* field = nullptr;
  void* list = nullptr;  // element: the std::vector
  const engine::TypeRef* listType = nullptr;
  size_t index = 0;
  const engine::TypeRef* type = nullptr;  // declared type of the value here

  engine::Value Get() const { return field ? field->GetAt(self) : listType->list->get(list, index); }
  bool Set(const engine::Value& v) const { return field ? field->SetAt(self, v) : listType->list->set(list, index, v); }
  void* Address() const { return field ? field->AddressIn(self) : listType->list->element(list, index); }
};

// What the walk stands on: an engine object, a plain value in place, or a list.
struct Holder {
  // Either list and listType are set, or self and type. With none of them set, the holder stands
  // for a value without fields, and the next field lookup fails on the null type.
  engine::Ref<engine::Object> object;  // keeps the storage alive
  void* self = nullptr;
  const engine::Type* type = nullptr;  // run-time class, or the plain class
  void* list = nullptr;
  const engine::TypeRef* listType = nullptr;
  bool array = false;  // a list that is an array (not a growable list)
};

std::string ResText(const engine::Ref<engine::Object>& res) { return res.Live() ? res->ToString() : "null"; }

}  // namespace

// One filter, built on first use and shared by the field lookups here and in the targets, so both
// see the same set of fields.
const engine::MemberFilter& AssetLink::FIELD_BINDING_FLAGS() {
  static const engine::MemberFilter filter{
      .publicMembers = true, .nonPublic = true, .instance = true, .statics = false, .basePrivate = true,
      .stopAt = &engine::Component::StaticType()};
  return filter;
}

const engine::Ref<engine::Object>& AssetLink::FORCE_APPLY_FROM() {
  // Never destroyed: a destroyed marker would read as none and force nothing.
  static const auto* marker = new engine::Ref<engine::Object>(engine::TextAsset::Create({}, "FORCE_APPLY_FROM"));
  return *marker;
}

// Null, destroyed and non-object values all become an empty reference, so callers can compare the
// result with `from` without telling these cases apart.
engine::Ref<engine::Object> AssetLink::AsRes(const engine::Value& value) {
  if (value.code() != engine::TypeCode::Object) return {};
  engine::Object* o = value.object();
  return o && !o->destroyed() ? engine::Ref<engine::Object>(o) : engine::Ref<engine::Object>();
}

const engine::FieldInfo* AssetLink::GetAssetField(const engine::Type* type, std::string_view name) {
  if (!type) return nullptr;
  return engine::FindField(*type, name, FIELD_BINDING_FLAGS());
}

const engine::FieldInfo* AssetLink::GetPriField(const engine::Type* type, std::string_view name) {
  if (!type) return nullptr;
  // Works on a copy, because setting declaredOnly on the shared filter would narrow every later
  // GetAssetField lookup.
  engine::MemberFilter own = FIELD_BINDING_FLAGS();
  own.declaredOnly = true;
  return engine::FindField(*type, name, own);
}

// Compares exact classes, so a class derived from one of these is still accepted. A null type
// counts as invalid.
bool AssetLink::InvalidCmpType(const engine::Type* type) {
  return !type || type == &engine::Component::StaticType() || type == &engine::Behaviour::StaticType() ||
         type == &engine::ScriptBehaviour::StaticType() || type == &engine::Object::StaticType();
}

// Walks the path one segment at a time, finding the place of each value, and writes only at the
// last one. For "items.2" it looks up the field "items", steps into its list, then writes element
// 2, which needs a count of at least 3. Any failed step logs and returns with `from` unchanged. On
// success `from` becomes the resource just written, so a later call with the same reference
// matches the field again.
void AssetLink::ReflectApply(engine::Component* cmp, std::string_view path, engine::Ref<engine::Object>& from,
                             const ResWrap& to) {
  if (!cmp || cmp->destroyed() || InvalidCmpType(&cmp->GetType())) return;
  auto warn = [&](std::string_view what, std::string_view part) {
    engine::Log::Warning(fmt::format("AssetLink.ApplyAsset {}[{}] {}", cmp->ToString(), part, what));
  };
  Holder cur{engine::Ref<engine::Object>(cmp), engine::detail::SelfOf(*cmp), &cmp->GetType()};
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    bool last = dot == std::string_view::npos;
    size_t end = last ? path.size() : dot;
    std::string_view seg = path.substr(start, end - start);
    Place place;
    if (cur.list) {
      std::optional<int32_t> index = detail::ParseDecimal32(seg);
      // Existing elements only: an index equal to the count is refused, so the walk never grows a
      // list. The sign is tested before the cast to an unsigned size.
      if (!index || *index < 0 || static_cast<size_t>(*index) >= cur.listType->list->count(cur.list)) {
        warn("IList index invalid", seg);
        return;
      }
      place.list = cur.list;
      place.listType = cur.listType;
      place.index = static_cast<size_t>(*index);
      place.type = cur.listType->element;
    } else {
      // The lookup also returns null for a null type, which is how a path that goes on past a
      // plain value such as a number ends in this warning.
      const engine::FieldInfo* field = GetAssetField(cur.type, seg);
      if (!field) {
        warn("error : can not get FieldInfo", path.substr(0, end));
        return;
      }
      place.self = cur.self;
      place.field = field;
      place.type = &field->FieldType();
    }
    engine::Value value = place.Get();
    if (last) {
      // Without the force marker the write happens only if the place still holds what the caller
      // expects. An empty `from` therefore matches an empty or destroyed value, and anything else
      // found there is kept and logged.
      if (!IsForceApply(from)) {
        engine::Ref<engine::Object> held = AsRes(value);
        if (!(held == from)) {
          engine::Log::Info(fmt::format("AssetLink.ApplyAsset {}[{}] error : res[{}] exists", cmp->ToString(), path,
                                        ResText(held)));
          return;
        }
      }
      engine::Ref<engine::Object> res;
      const engine::Type* kind = place.type->ClassType();
      // Elements of a growable list take the resource as it is. Array elements and fields that
      // declare an object class ask for a resource of that class instead.
      if (place.list && !cur.array) {
        res = to.Res();
      } else if (place.type->code == engine::TypeCode::Object && kind) {
        res = to.Get(*kind);
      } else {
        res = to.Res();
      }
      // Written first: a field that refuses the value keeps `from` as it was.
      if (!place.Set(engine::Value(res))) {
        warn(fmt::format("error : field refuses res[{}]", ResText(res)), path);
        return;
      }
      from = res;
      return;
    }
    // Only reached with more segments to come: a null or destroyed object in the middle of the
    // path has no fields to step into.
    bool none = value.IsNone() ||
                (value.code() == engine::TypeCode::Object && (!value.object() || value.object()->destroyed()));
    if (none) {
      warn("error : value is null", path.substr(start));
      return;
    }
    Holder next;
    // Decided by the declared type. The address of the stored list is used rather than the value
    // read above, so that an element write reaches the holder's own storage.
    if (place.type->code == engine::TypeCode::List) {
      next.list = place.Address();
      next.listType = place.type;
      next.array = !(place.field && place.field->IsGenericList());
      // The list lives inside the current holder, so that holder's reference is carried along to
      // keep the memory valid.
      next.object = cur.object;
      if (!next.list) {
        warn("error : value is null", path.substr(start));
        return;
      }
    } else if (value.code() == engine::TypeCode::Object) {
      // From here the referenced object owns the storage. Its run-time class is used, so fields
      // declared only in a derived class are found too.
      next.object = engine::Ref<engine::Object>(value.object());
      next.self = engine::detail::SelfOf(*value.object());
      next.type = &value.object()->GetType();
    } else if (place.type->code == engine::TypeCode::Struct && place.Address()) {
      next.object = cur.object;
      // Points at the struct inside its holder; writing to a copy would be lost.
      next.self = place.Address();
      next.type = place.type->ClassType();
    } else {
      // A value without fields: the next segment finds none.
      next.object = cur.object;
    }
    // Replaced only once next is complete, since building it reads cur.object, and place still
    // points into cur's storage.
    cur = std::move(next);
    start = end + 1;
  }
}

// Follows declared types only and needs no instance, so a field that exists only in a run-time
// subclass is not found. The result is the type of the last segment, or null as soon as one
// segment cannot be resolved.
const engine::TypeRef* AssetLink::ReflectType(const engine::Type* type, std::string_view path) {
  if (!type) return nullptr;
  const engine::TypeRef* cur = nullptr;
  bool generic = false;
  size_t start = 0;
  while (true) {
    size_t dot = path.find('.', start);
    size_t end = dot == std::string_view::npos ? path.size() : dot;
    std::string_view seg = path.substr(start, end - start);
    // A number counts as an index only after the first segment; a leading number is looked up as a
    // field name.
    if (cur && detail::ParseDecimal32(seg)) {
      // A growable list reports no element type.
      if (cur->code != engine::TypeCode::List || generic) return nullptr;
      cur = cur->element;
      generic = false;
    } else {
      const engine::Type* holder = cur ? cur->ClassType() : type;
      const engine::FieldInfo* field = GetAssetField(holder, seg);
      if (!field) return nullptr;
      cur = &field->FieldType();
      generic = field->IsGenericList();
    }
    if (dot == std::string_view::npos) return cur;
    start = end + 1;
  }
}

// ---- helpers of the targets

namespace detail {

// For field "m_Materials" (11 characters) and path "m_Materials.3", the character at 11 is the dot
// and the text from 12 gives 3. "m_Materials." is too short, and "m_Materials.3.x" fails because
// the whole rest must be a number. A negative index does come through, so callers check the range.
std::optional<int32_t> ElementIndex(std::string_view path, std::string_view field) {
  if (path.size() <= field.size() + 1 || !path.starts_with(field) || path[field.size()] != '.') return std::nullopt;
  return ParseDecimal32(path.substr(field.size() + 1));
}

engine::Value FieldValueOn(const engine::FieldInfo* field, engine::Object& holder) {
  if (!field) return {};
  return field->GetAt(engine::detail::SelfOf(holder));
}

// A struct is read in place inside the holder, an object through its reference. Other field types,
// and a null or destroyed object, give none.
engine::Value InnerValue(const engine::FieldInfo* outer, engine::Object& holder, std::string_view name,
                         const engine::FieldInfo*& cache) {
  if (!outer) return {};
  const engine::TypeRef& type = outer->FieldType();
  void* self = nullptr;
  const engine::Type* inner = nullptr;
  // Holds the object for the length of the call, because self points into it.
  engine::Ref<engine::Object> keep;
  if (type.code == engine::TypeCode::Struct) {
    self = outer->AddressIn(engine::detail::SelfOf(holder));
    inner = type.ClassType();
  } else if (type.code == engine::TypeCode::Object) {
    keep = AssetLink::AsRes(outer->GetAt(engine::detail::SelfOf(holder)));
    if (!keep.Live()) return {};
    self = engine::detail::SelfOf(*keep);
    inner = &keep->GetType();
  }
  if (!self || !inner) return {};
  // The value's class can differ between calls. The handle is reused while that class derives from
  // the one declaring the field and looked up again otherwise. A failed lookup leaves null and is
  // retried next time.
  if (!cache || !inner->IsA(*cache->Declaring().type)) cache = AssetLink::GetAssetField(inner, name);
  return cache ? cache->GetAt(self) : engine::Value();
}

// Indexes outside 0 to count - 1 give none, which equals an empty `from` when a target compares
// the two.
engine::Value ElementValue(const engine::FieldInfo* field, engine::Object& holder, int32_t index) {
  if (!field || index < 0 || field->FieldType().code != engine::TypeCode::List) return {};
  const engine::TypeRef& type = field->FieldType();
  void* list = field->AddressIn(engine::detail::SelfOf(holder));
  if (!list || static_cast<size_t>(index) >= type.list->count(list)) return {};
  return type.list->get(list, static_cast<size_t>(index));
}

}  // namespace detail

}  // namespace orlith
