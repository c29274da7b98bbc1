// host/lua/engine_reflect_bind.h
#pragma once
// Lua classes made from the engine's reflection declarations, so every member
// scripts reach is declared once, beside the class it belongs to.
//
//   script::Registrar r(L);
//   r.BeginModule();
//   BeginReflectedClass(r, engine::Transform::StaticType(), &engine::Component::StaticType());
//   ...                     // more members, by hand, while the class is open
//   r.EndClass();
//
// What is bound: the public properties (get, and set when there is a setter), the
// public fields that no property of the same name hides, and the public methods
// (overloads by argument count, then by argument kinds), instance and static, of
// the class and of its bases up to the given bound base. Static classes (plain
// reflected types such as Engine.Time) become static tables. Lua arguments are
// read by each parameter's declared type: numbers truncate toward zero into
// integers (clamped), enums take numbers, texts take numbers too, objects take nil
// (a destroyed object reads as nil), value types their tables, lists plain tables
// (element by element). Wrong counts and
// kinds raise the binding layer's messages; an exception inside a member becomes a
// Lua error with its message. Main thread only.

#include <string_view>

#include "platform/engine/enum_info.h"
#include "platform/engine/type.h"
#include "platform/script/registrar.h"

namespace orlith {

// Opens (or re-opens) the class named after the type's full name and adds the
// reflected members of `type` and of its bases below `boundBase` (the nearest base
// that has a Lua class of its own; null: every base). The class stays open.
void BeginReflectedClass(script::Registrar& r, const engine::Type& type, const engine::Type* boundBase);
// The same under a script name of its own and that base's script name.
void BeginReflectedClass(script::Registrar& r, const engine::Type& type, const engine::Type* boundBase,
                         std::string_view name, std::string_view baseName);

// The class of records (script/record.h) of a plain reflected type under a script
// name of its own, with the type's public instance members (the receiver is the
// record) and its statics; left open.
void BeginReflectedRecordClass(script::Registrar& r, lua_State* L, const engine::Type& type, std::string_view name);

// A static table for a plain reflected type (its static members), left open.
void BeginReflectedStatics(script::Registrar& r, const engine::Type& type);

// The enum table named after the enum's full name, with each member as a number.
void BindEnum(script::Registrar& r, const engine::EnumInfo& info);
// The same under a name of its own (an enum that several classes share).
void BindEnum(script::Registrar& r, const engine::EnumInfo& info, std::string_view name);

}  // namespace orlith
