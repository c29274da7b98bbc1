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
//
// Lifetime: a held record's userdata holds a count on its owner, so the owner's
// memory (and the field in it) outlives every userdata of its records, also once
// the owner is destroyed; a field that may be empty (std::optional) is looked up
// on each use and reads as no record while it is empty. A new record is owned by
// its userdata. Main thread only, like every Lua value.

#include <memory>
#include <optional>
#include <string_view>

#include "platform/engine/object.h"
#include "platform/script/lua.h"

namespace script {

// The record in a holder, or null while the holder has none.
using RecordResolve = void* (*)(void* holder);

// Opens the class of records of `type` (made on first use) for members; EndClass
// closes it. Its userdata are only ever made by the pushes below.
void BeginRecordClass(lua_State* L, std::string_view name, const engine::Type& type);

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

template <class T>
void PushHeldRecord(lua_State* L, const engine::Object& owner, T& record) {
  PushHeldRecord(L, owner, &record, [](void* at) { return at; }, T::StaticType());
}
template <class T>
void PushHeldRecord(lua_State* L, const engine::Object& owner, std::optional<T>& record) {
  PushHeldRecord(
      L, owner, &record,
      [](void* at) -> void* {
        auto& held = *static_cast<std::optional<T>*>(at);
        return held ? &*held : nullptr;
      },
      T::StaticType());
}
template <class T>
void PushNewRecord(lua_State* L, T value) {
  PushOwnedRecord(L, std::make_shared<T>(std::move(value)), T::StaticType());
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
