// platform/script/record.h
#pragma once
// Plain records (registered plain classes, not engine objects) as Lua values that
// scripts edit in place: a record held in a field of an engine object, or a new
// one a script made. Records have identity: the same record pushed again while
// scripts still hold its userdata gives that userdata, so `fx.shape` read twice
// is one Lua value and a write through it reaches the owner's field.
//
//   script::BeginRecordClass(L, "EmitShape", EmitShape::StaticType());
//   r.Property("radius", GetRadius, SetRadius);  // getters find it with ToRecord
//   r.EndClass();
//   script::PushHeldRecord(L, *widget, widget->mShape);  // a std::optional: nil when empty
//   script::PushHeldRecords(L, *widget, widget->mForces); // a std::vector: a native array
//
// Lifetime: a held record's userdata holds a count on its owner, so the owner's
// memory (and the field in it) outlives every userdata of its records, also once
// the owner is destroyed; a field that may be empty (std::optional) is looked up
// on each use and reads as no record while it is empty. A new record is owned by
// its userdata.
//
// Records in a std::vector are a native array (array.h) that finds the vector's
// elements anew on each use, so a resize never leaves it pointing at freed
// storage: an index outside the current length raises the array's range error,
// and an element record reads as none while its index lies past the end. Writing
// an element copies the record given into it. Main thread only, like every Lua value.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/value.h"
#include "platform/script/array.h"
#include "platform/script/lua.h"

namespace script {

// The record at `index` in a holder, or null while the holder has none there.
using RecordResolve = void* (*)(void* holder, size_t index);

// Opens the class of records of `type` (made on first use) for members; EndClass
// closes it. Its userdata are only ever made by the pushes below.
void BeginRecordClass(lua_State* L, std::string_view name, const engine::Type& type);

// A count on `owner` for as long as the pointer lives.
std::shared_ptr<const void> KeepOwner(const engine::Object& owner);

// Pushes the record that `resolve` finds at `index` in `holder`, which `keep` keeps
// alive. One userdata per (holder, index, type) while scripts hold it.
void PushHeldRecord(lua_State* L, std::shared_ptr<const void> keep, void* holder, size_t index,
                    RecordResolve resolve, const engine::Type& type);
// Pushes the record that `resolve` finds in `holder`, a part of `owner`.
void PushHeldRecord(lua_State* L, const engine::Object& owner, void* holder, RecordResolve resolve,
                    const engine::Type& type);
// Pushes a record that the userdata owns.
void PushOwnedRecord(lua_State* L, std::shared_ptr<void> record, const engine::Type& type);

// The record of a record userdata of `type`; null for any other value and while
// its holder has none.
void* ToRecord(lua_State* L, int index, const engine::Type& type);
// Checked: as ToRecord, raising "{expected} expected, got {found}" where it gives
// null (`expected`: the script class's name).
void* CheckRecord(lua_State* L, int index, const engine::Type& type, std::string_view expected);

// The script class's short name of a record userdata (also once its holder is
// empty), for messages; empty for any other value.
std::string_view RecordClassName(lua_State* L, int index);
// The short name of the script class of records of `type` ("record" before it has one).
std::string RecordClassNameOf(lua_State* L, const engine::Type& type);

namespace detail {

// The element operations of an array of records in a std::vector<T>.
template <class T>
struct RecordElements {
  static std::vector<T>& Of(const ArrayBox& box) { return *static_cast<std::vector<T>*>(box.holder); }
  static void* Resolve(void* holder, size_t i) {
    auto& items = *static_cast<std::vector<T>*>(holder);
    return i < items.size() ? &items[i] : nullptr;
  }
  static void Get(lua_State* L, const ArrayBox& box, size_t i) {
    PushHeldRecord(L, box.owner, box.holder, i, Resolve, T::StaticType());
  }
  static void Set(lua_State* L, ArrayBox& box, size_t i, int valueIndex) {
    const T& from = *static_cast<const T*>(CheckRecord(L, valueIndex, T::StaticType(), Name(L)));
    Of(box)[i] = from;  // `from` may be this very element
  }
  static engine::Value ToValue(const void* data, size_t i) {
    return engine::ValueTraits<T>::To(static_cast<const T*>(data)[i]);
  }
  static std::string Name(lua_State* L) { return RecordClassNameOf(L, T::StaticType()); }
  static void Locate(ArrayBox& box) {
    auto& items = Of(box);
    box.data = items.data();
    box.size = items.size();
  }
  static constexpr ArrayOps kOps = {Get, Set, ToValue, Name};

  static void Push(lua_State* L, std::shared_ptr<const void> keep, std::vector<T>& items) {
    ArrayBox box{&kOps, items.data(), items.size(), false, std::move(keep)};
    box.locate = Locate;
    box.holder = &items;
    PushArrayView(L, std::move(box));
  }
};

}  // namespace detail

template <class T>
void PushHeldRecord(lua_State* L, const engine::Object& owner, T& record) {
  PushHeldRecord(L, owner, &record, [](void* at, size_t) { return at; }, T::StaticType());
}
template <class T>
void PushHeldRecord(lua_State* L, const engine::Object& owner, std::optional<T>& record) {
  PushHeldRecord(
      L, owner, &record,
      [](void* at, size_t) -> void* {
        auto& held = *static_cast<std::optional<T>*>(at);
        return held ? &*held : nullptr;
      },
      T::StaticType());
}
// The records of `records`, a part of `owner`, as an array of records.
template <class T>
void PushHeldRecords(lua_State* L, const engine::Object& owner, std::vector<T>& records) {
  detail::RecordElements<T>::Push(L, KeepOwner(owner), records);
}
template <class T>
void PushNewRecord(lua_State* L, T value) {
  PushOwnedRecord(L, std::make_shared<T>(std::move(value)), T::StaticType());
}
// An array of records that the array owns (a new one each call).
template <class T>
void PushNewRecords(lua_State* L, std::vector<T> records) {
  auto owned = std::make_shared<std::vector<T>>(std::move(records));
  detail::RecordElements<T>::Push(L, owned, *owned);
}
template <class T>
T* ToRecord(lua_State* L, int index) {
  return static_cast<T*>(ToRecord(L, index, T::StaticType()));
}
template <class T>
T* CheckRecord(lua_State* L, int index, std::string_view expected) {
  return static_cast<T*>(CheckRecord(L, index, T::StaticType(), expected));
}

}  // namespace script
