// core/matrix2d.h
#pragma once
// A 3x3 single-precision 2-D transform (column vectors: translation in m02, m12).
// The texture packer builds one per packed entry and the canvas widgets map their
// UVs with it, so it sits here, below both. A plain value: no state beyond its nine
// numbers, no allocation; safe on any thread.
//
// Every builder with an angle goes through the same half-angle steps (Rotation()),
// so all forms of one builder agree bit for bit. Angles are in degrees.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace orlith {

struct Matrix2D {
  float m00 = 0, m01 = 0, m02 = 0;
  float m10 = 0, m11 = 0, m12 = 0;
  float m20 = 0, m21 = 0, m22 = 0;

  static constexpr int COL = 3;

  // Linear index row + 3 * column (column-major). Any index outside 0..8 throws
  // std::out_of_range("Invalid matrix index!"); the (row, column) form checks only
  // the combined index, so (3, 0) reads m01.
  float operator[](int index) const;
  float& operator[](int index);
  float operator()(int row, int column) const { return (*this)[row + COL * column]; }
  float& operator()(int row, int column) { return (*this)[row + COL * column]; }
  engine::Vector3 GetRow(int i) const;
  engine::Vector3 GetColumn(int i) const;
  void SetRow(int i, engine::Vector3 v);
  void SetColumn(int i, engine::Vector3 v);

  static Matrix2D zero() { return {}; }
  static Matrix2D identity();
  bool isIdentity() const;
  float determinant() const { return Determinant(*this); }
  static float Determinant(const Matrix2D& m);
  Matrix2D transpose() const { return Transpose(*this); }
  static Matrix2D Transpose(const Matrix2D& m);

  // cosR and sinR of an angle in degrees, through the half angle.
  struct CosSin {
    float cosR, sinR;
  };
  static CosSin Rotation(float degrees);

  void SetTS(engine::Vector2 p, engine::Vector2 s) { SetTS(p.x, p.y, s.x, s.y); }
  void SetTS(float x, float y, float w, float h);
  void SetTR(engine::Vector2 p, float r) { SetTR(p.x, p.y, r); }
  void SetTR(float x, float y, float r);
  void SetTRS(engine::Vector2 p, float r, engine::Vector2 s) { SetTRS(p.x, p.y, s.x, s.y, r); }
  void SetTRS(float x, float y, float w, float h, float r);
  static Matrix2D TS(engine::Vector2 p, engine::Vector2 s) { return TS(p.x, p.y, s.x, s.y); }
  static Matrix2D TS(float x, float y, float w, float h);
  static Matrix2D TR(engine::Vector2 p, float r) { return TR(p.x, p.y, r); }
  static Matrix2D TR(float x, float y, float r);
  static Matrix2D TRS(engine::Vector2 p, float r, engine::Vector2 s) { return TRS(p.x, p.y, s.x, s.y, r); }
  static Matrix2D TRS(float x, float y, float w, float h, float r);
  static Matrix2D Scale(engine::Vector2 v);
  static Matrix2D Ortho(float left, float right, float bottom, float top);
  static Matrix2D Perspective(float fov, float aspect);
  // The 2-D affine part of a 4x4 transform: rows and columns 0, 1 and 3.
  static Matrix2D FromMatrix4x4(const engine::Matrix4x4& a);

  // Projective: (0, 0) when |w| <= 1e-7.
  engine::Vector2 MultiplyPoint(float x, float y) const;
  engine::Vector2 MultiplyPoint(engine::Vector2 v) const { return MultiplyPoint(v.x, v.y); }
  // Affine: the third row is ignored; a 3-D vector keeps its z.
  engine::Vector2 MultiplyPoint2x3(float x, float y) const {
    return {m02 + (m00 * x + m01 * y), m12 + (m10 * x + m11 * y)};
  }
  engine::Vector2 MultiplyPoint2x3(engine::Vector2 v) const { return MultiplyPoint2x3(v.x, v.y); }
  engine::Vector3 MultiplyPoint2x3(engine::Vector3 v) const;
  void MultiplyPoint2x3InPlace(engine::Vector2& v) const { v = MultiplyPoint2x3(v.x, v.y); }
  engine::Vector2 MultiplyVector(engine::Vector2 v) const { return {m00 * v.x + m01 * v.y, m10 * v.x + m11 * v.y}; }
  void MultiplyVectorInPlace(engine::Vector2& v) const { v = MultiplyVector(v); }
  // Position as a point, size as a vector; no normalisation (sizes may turn negative).
  engine::Rect MultiplyRect(const engine::Rect& r) const;
  void MultiplyRectInPlace(engine::Rect& r) const { r = MultiplyRect(r); }

  friend Matrix2D operator*(const Matrix2D& lhs, const Matrix2D& rhs);
  friend engine::Vector3 operator*(const Matrix2D& m, engine::Vector3 v);

  // Exact element-wise; NaN equals NaN.
  friend bool operator==(const Matrix2D& a, const Matrix2D& b);
  friend bool operator!=(const Matrix2D& a, const Matrix2D& b) { return !(a == b); }
  bool Equals(const Matrix2D& other) const { return *this == other; }
  // Matrices that == calls equal hash alike: +0 and -0, and NaNs of any bits.
  int32_t GetHashCode() const;

  // Three lines, one per row, elements tab-separated, each element formatted by
  // the standard numeric format given (value_format.h; "F5" by default). A format
  // that a number does not take throws the formatter's error, zorv::util::Error
  // (Format).
  std::string ToString() const { return ToString("F5"); }
  std::string ToString(std::string_view format) const;
};

}  // namespace orlith
