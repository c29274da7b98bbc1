// platform/engine/math/matrix4x4.h
#pragma once
// 4x4 float32 matrix for column vectors (M * v). Elements are named mRC (row R,
// column C) and stored column by column, so the linear index is row + 4 * column.
// TRS = T * R * S. Projections use the common clip convention (depth -1..1).
// Plain value, safe on any thread. Bad indexes throw std::out_of_range.

#include <string>

#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace engine {

struct Matrix4x4 {
  // Column 0, column 1, column 2, column 3.
  float m00 = 0, m10 = 0, m20 = 0, m30 = 0;
  float m01 = 0, m11 = 0, m21 = 0, m31 = 0;
  float m02 = 0, m12 = 0, m22 = 0, m32 = 0;
  float m03 = 0, m13 = 0, m23 = 0, m33 = 0;

  constexpr Matrix4x4() = default;  // all zero
  constexpr Matrix4x4(Vector4 column0, Vector4 column1, Vector4 column2, Vector4 column3)
      : m00(column0.x), m10(column0.y), m20(column0.z), m30(column0.w),
        m01(column1.x), m11(column1.y), m21(column1.z), m31(column1.w),
        m02(column2.x), m12(column2.y), m22(column2.z), m32(column2.w),
        m03(column3.x), m13(column3.y), m23(column3.z), m33(column3.w) {}

  static const Matrix4x4 zero, identity;

  // Linear index row + 4 * column, 0..15; "Invalid matrix index!" otherwise.
  float operator[](int index) const;
  float& operator[](int index);
  float operator()(int row, int column) const;
  float& operator()(int row, int column);
  Vector4 GetColumn(int index) const;
  Vector4 GetRow(int index) const;
  void SetColumn(int index, Vector4 column);
  void SetRow(int index, Vector4 row);

  float determinant() const;
  // All zeros when the matrix is singular (determinant 0).
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
  // Every element approximately (Mathf::Approximately) the identity's.
  bool isIdentity() const;
  // Decomposition of a TRS matrix. A mirrored basis (negative determinant) is
  // read as a negative x scale.
  Quaternion rotation() const;
  Vector3 lossyScale() const;
  void SetTRS(Vector3 position, Quaternion q, Vector3 scale) { *this = TRS(position, q, scale); }

  // With the projective divide by w.
  Vector3 MultiplyPoint(Vector3 point) const;
  // Affine: rows 0..2 only, w taken as 1.
  constexpr Vector3 MultiplyPoint3x4(Vector3 point) const {
    return {m00 * point.x + m01 * point.y + m02 * point.z + m03,
            m10 * point.x + m11 * point.y + m12 * point.z + m13,
            m20 * point.x + m21 * point.y + m22 * point.z + m23};
  }
  // Direction: the upper 3x3 only, no translation.
  constexpr Vector3 MultiplyVector(Vector3 vector) const {
    return {m00 * vector.x + m01 * vector.y + m02 * vector.z,
            m10 * vector.x + m11 * vector.y + m12 * vector.z,
            m20 * vector.x + m21 * vector.y + m22 * vector.z};
  }
  // Four rows of four elements, tab-separated, five decimals.
  std::string ToString() const;

  static Matrix4x4 TRS(Vector3 position, Quaternion q, Vector3 scale);
  static Matrix4x4 Scale(Vector3 scale);
  static Matrix4x4 Translate(Vector3 offset);
  static Matrix4x4 Rotate(Quaternion q);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear,
                         float zFar);
  // fov: vertical field of view in degrees.
  static Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
  // Placement at from, facing to, with up as near as possible to up.
  static Matrix4x4 LookAt(Vector3 from, Vector3 to, Vector3 up);
  static Matrix4x4 Inverse(const Matrix4x4& m) { return m.inverse(); }
  static Matrix4x4 Transpose(const Matrix4x4& m) { return m.transpose(); }
  static float Determinant(const Matrix4x4& m) { return m.determinant(); }
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
constexpr Vector4 operator*(const Matrix4x4& m, Vector4 v) {
  return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z + m.m03 * v.w,
          m.m10 * v.x + m.m11 * v.y + m.m12 * v.z + m.m13 * v.w,
          m.m20 * v.x + m.m21 * v.y + m.m22 * v.z + m.m23 * v.w,
          m.m30 * v.x + m.m31 * v.y + m.m32 * v.z + m.m33 * v.w};
}
// Column by column with the approximate Vector4 equality.
bool operator==(const Matrix4x4& a, const Matrix4x4& b);

inline constexpr Matrix4x4 Matrix4x4::zero{};
inline constexpr Matrix4x4 Matrix4x4::identity{
    Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(0, 0, 0, 1)};

}  // namespace engine
