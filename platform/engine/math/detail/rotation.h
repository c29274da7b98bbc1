// platform/engine/math/detail/rotation.h
#pragma once
// Shared by Quaternion and Matrix4x4: the rotation of an orthonormal 3x3 basis.

#include "platform/engine/math/quaternion.h"

namespace engine::detail {

// m[row][column] of a proper rotation (columns: right, up, forward).
Quaternion QuaternionFromRotation(const float m[3][3]);

}  // namespace engine::detail
