// host/lua/matrix_record.h
#pragma once
// "Engine.Matrix4x4": the engine's 4x4 matrix as a record class. Scripts only ever
// get copies they own: a read of a matrix-valued member gives a new record, so a
// change to it stays in it. Members: the sixteen entries m00 .. m33 (row, column;
// read and written on the copy), MultiplyPoint, MultiplyPoint3x4 and
// MultiplyVector (Vector3 in and out), the read-only inverse and transpose (new
// copies) and tostring (four rows of four entries). Main thread of the state only.

#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/type.h"
#include "platform/script/lua.h"

namespace orlith {

// The matrix as a registered plain type ("Engine.Matrix4x4"), made on first use.
const engine::Type& MatrixType();

// Registers the class in the state (LuaBinder.Bind does, with the engine classes).
void RegisterMatrixRecord(lua_State* L);

// Pushes a new record holding a copy of `m`.
void PushMatrix(lua_State* L, const engine::Matrix4x4& m);

}  // namespace orlith
