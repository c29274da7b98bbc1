#include "platform/engine/field_path.h"

#include <charconv>
#include <vector>

#include "platform/engine/detail/reflection_helpers.h"

namespace engine {

namespace {

struct Segment {
  std::string_view text;
  bool bracket = false;  // written as "[n]"
  bool malformed = false;
};

// "a.b[2].3" -> a, b, [2], 3
std::vector<Segment> Split(std::string_view path) {
  std::vector<Segment> out;
  while (true) {
    size_t dot = path.find('.');
    std::string_view part = path.substr(0, dot);
    size_t open = part.find('[');
    out.push_back({part.substr(0, open)});
    while (open != std::string_view::npos) {
      size_t close = part.find(']', open);
      if (close == std::string_view::npos) {
        out.push_back({part.substr(open + 1), true, true});
        break;
      }
      out.push_back({part.substr(open + 1, close - open - 1), true});
      open = close + 1 < part.size() ? close + 1 : std::string_view::npos;
      if (open != std::string_view::npos && part[open] != '[') {
        out.back().malformed = true;
        break;
      }
    }
    if (dot == std::string_view::npos) break;
    path.remove_prefix(dot + 1);
  }
  return out;
}

std::optional<size_t> ParseIndex(const Segment& s) {
  if (s.malformed || s.text.empty()) return std::nullopt;
  size_t index = 0;
  const char* end = s.text.data() + s.text.size();
  auto r = std::from_chars(s.text.data(), end, index);
  if (r.ec != std::errc() || r.ptr != end) return std::nullopt;
  return index;
}

PathResult Fail(ReflectError::Code code, size_t segment, std::string message) {
  PathResult r;
  r.error = {code, std::move(message)};
  r.segment = segment;
  return r;
}

}  // namespace

// Builds slots; a friend of Slot.
struct PathWalker {
  static Slot FieldSlot(Ref<Object> owner, void* self, const FieldInfo& field) {
    Slot s;
    s.owner_ = std::move(owner);
    s.self_ = field.IsStatic() ? nullptr : self;
    s.field_ = &field;
    s.type_ = &field.FieldType();
    return s;
  }
  static Slot ElementSlot(const Slot& list, size_t index) {
    Slot s;
    s.owner_ = list.owner_;
    s.list_ = list.ListAddress();
    s.listType_ = list.type_;
    s.index_ = index;
    s.type_ = list.type_->element;
    return s;
  }
  static const Ref<Object>& Owner(const Slot& s) { return s.owner_; }
  static void* Storage(const Slot& s) { return s.StorageAddress(); }
};

std::optional<Slot> Slot::OfField(Object& target, const FieldInfo& field) {
  if (!field.IsStatic()) {
    const TypeReflection& d = field.Declaring();
    if (d.kind != TypeReflection::Kind::Object || !target.GetType().IsA(*d.type)) {
      return std::nullopt;
    }
  }
  return PathWalker::FieldSlot(Ref<Object>(&target), detail::SelfOf(target), field);
}

void* Slot::StorageAddress() const {
  if (field_) return field_->AddressIn(self_);
  if (index_ >= listType_->list->count(list_)) return nullptr;
  return listType_->list->element(list_, index_);
}

void* Slot::ListAddress() const {
  assert(IsList());
  return StorageAddress();
}

Value Slot::Get() const {
  if (field_) return field_->GetAt(self_);
  if (index_ >= listType_->list->count(list_)) return Value();
  return listType_->list->get(list_, index_);
}

ReflectError Slot::Set(const Value& v) const {
  if (field_) {
    if (field_->SetAt(self_, v)) return {};
    return detail::CannotConvert(v, *type_,
                                 "field " + detail::MemberName(field_->Declaring(), field_->Name()));
  }
  if (index_ >= listType_->list->count(list_)) {
    return {ReflectError::OutOfRange, "Index " + std::to_string(index_) + " is beyond the list."};
  }
  if (listType_->list->set(list_, index_, v)) return {};
  return detail::CannotConvert(v, *type_, "element " + std::to_string(index_));
}

size_t Slot::Count() const {
  void* list = ListAddress();
  return list ? type_->list->count(list) : 0;
}

std::optional<Slot> Slot::Element(size_t index) const {
  if (index >= Count()) return std::nullopt;
  return PathWalker::ElementSlot(*this, index);
}

void Slot::Resize(size_t count) const {
  if (void* list = ListAddress()) type_->list->resize(list, count);
}

ReflectError Slot::Add(const Value& v) const {
  void* list = ListAddress();
  if (!list) return {ReflectError::OutOfRange, "The list is gone."};
  if (FitOf(v, *type_->element) == Fit::No) {
    return detail::CannotConvert(v, *type_->element, "a new element");
  }
  size_t n = type_->list->count(list);
  type_->list->resize(list, n + 1);
  if (!type_->list->set(list, n, v)) {
    type_->list->resize(list, n);
    return detail::CannotConvert(v, *type_->element, "a new element");
  }
  return {};
}

PathResult ResolvePath(Object& target, std::string_view path, const MemberFilter& filter) {
  std::vector<Segment> segments = Split(path);
  std::optional<Slot> cur;
  for (size_t i = 0; i < segments.size(); ++i) {
    const Segment& seg = segments[i];
    Ref<Object> owner;
    void* self = nullptr;
    const Type* holder = nullptr;
    if (!cur) {
      owner = Ref<Object>(&target);
      self = detail::SelfOf(target);
      holder = &target.GetType();
    } else {
      const TypeRef& t = cur->SlotType();
      if (t.code == TypeCode::List) {
        std::optional<size_t> index = ParseIndex(seg);
        if (!index) {
          return Fail(ReflectError::BadIndex, i,
                      "'" + std::string(seg.text) + "' is not a list index.");
        }
        cur = cur->Element(*index);
        if (!cur) {
          return Fail(ReflectError::OutOfRange, i,
                      "Index " + std::to_string(*index) + " is beyond the list.");
        }
        continue;
      }
      if (seg.bracket) {
        return Fail(ReflectError::BadIndex, i, "The value before '[" + std::string(seg.text) +
                                                   "]' is not a list.");
      }
      if (t.code == TypeCode::Object) {
        Object* o = cur->Get().object();
        if (!o || o->destroyed()) {
          return Fail(ReflectError::NullValue, i, "The value before '" + std::string(seg.text) +
                                                      "' is none.");
        }
        owner = Ref<Object>(o);
        self = detail::SelfOf(*o);
        holder = &o->GetType();
      } else if (t.code == TypeCode::Struct) {
        owner = PathWalker::Owner(*cur);
        self = PathWalker::Storage(*cur);
        holder = t.ClassType();
        if (!self) return Fail(ReflectError::NullValue, i, "The value is gone.");
      } else {
        return Fail(ReflectError::Missing, i,
                    "A " + t.Name() + " has no field '" + std::string(seg.text) + "'.");
      }
    }
    if (seg.bracket) {
      return Fail(ReflectError::BadIndex, i, "The value before '[" + std::string(seg.text) +
                                                 "]' is not a list.");
    }
    const FieldInfo* field = FindField(*holder, seg.text, filter);
    if (!field) {
      return Fail(ReflectError::Missing, i, "Field '" + std::string(seg.text) + "' not found on " +
                                                std::string(holder->FullName()) + ".");
    }
    cur = PathWalker::FieldSlot(std::move(owner), self, *field);
  }
  PathResult r;
  r.slot = std::move(cur);
  return r;
}

const TypeRef* ResolvePathType(const Type& type, std::string_view path, const MemberFilter& filter) {
  const TypeRef* cur = nullptr;
  const Type* holder = &type;
  for (const Segment& seg : Split(path)) {
    if (cur) {
      if (cur->code == TypeCode::List) {
        if (!ParseIndex(seg)) return nullptr;
        cur = cur->element;
        continue;
      }
      if (cur->code != TypeCode::Object && cur->code != TypeCode::Struct) return nullptr;
      holder = cur->ClassType();
    }
    if (seg.bracket) return nullptr;
    const FieldInfo* field = FindField(*holder, seg.text, filter);
    if (!field) return nullptr;
    cur = &field->FieldType();
  }
  return cur;
}

}  // namespace engine
