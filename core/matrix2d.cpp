/*
 * Implements a 3x3 matrix for 2D work, applied to column vectors, with translation in the last
 * column. The builders start from a zeroed matrix and fill in only the cells they need; the
 * rotating ones share one sine and cosine helper. Points, rectangles and vectors each have their
 * own multiply, differing in whether translation and the divide by w take part. Equality and
 * hashing use exact values, while the identity test allows a tolerance.
 */
#include "core/matrix2d.h"

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "core/composite_format.h"
#include "core/value_format.h"
#include "platform/engine/value.h"

namespace orlith {

namespace {

// The flat index runs down the columns, index = row + 3 * column, so 5 is row 2 of column 1.
// Indexing, equality and the bounds error all rest on this mapping.
float* Slot(Matrix2D& m, int index) {
  switch (index) {
    case 0: return &m.m00;
    case 1: return &m.m10;
    case 2: return &m.m20;
    case 3: return &m.m01;
    case 4: return &m.m11;
    case 5: return &m.m21;
    case 6: return &m.m02;
    case 7: return &m.m12;
    case 8: return &m.m22;
    default: throw std::out_of_range("Invalid matrix index!");
  }
}

void CheckVectorIndex(int i) {
  if (i < 0 || i > 2) throw std::out_of_range("Invalid matrix index!");
}

// 8 x the smallest denormal: comparisons against 0 tolerate next to nothing.
bool Approximately(float a, float b) {
  const float tiny = std::numeric_limits<float>::denorm_min() * 8.0f;
  // The tolerance is relative to the larger value: 1 and 1.0000005 match, but 0.00001 and 0 do
  // not. A NaN on either side fails the comparison.
  return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), tiny);
}

// Treating NaN as equal to NaN lets a matrix that contains one still equal its own copy.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Hashes what == compares: +0 and -0 alike, and every NaN as one NaN, whatever
// its sign and payload.
int32_t FloatHash(float f) {
  if (std::isnan(f)) return std::bit_cast<int32_t>(std::numeric_limits<float>::quiet_NaN());
  return f == 0.0f ? 0 : std::bit_cast<int32_t>(f);
}

// x << 2 without signed overflow; >> is arithmetic on int32 (C++20).
int32_t Shl2(int32_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x) << 2); }

}  // namespace

// The const_cast lets both operators share Slot; the pointer is only read here, so a const matrix
// is never written.
float Matrix2D::operator[](int index) const { return *Slot(const_cast<Matrix2D&>(*this), index); }
float& Matrix2D::operator[](int index) { return *Slot(*this, index); }

engine::Vector3 Matrix2D::GetRow(int i) const {
  CheckVectorIndex(i);
  return {(*this)(i, 0), (*this)(i, 1), (*this)(i, 2)};
}
engine::Vector3 Matrix2D::GetColumn(int i) const {
  CheckVectorIndex(i);
  return {(*this)(0, i), (*this)(1, i), (*this)(2, i)};
}
void Matrix2D::SetRow(int i, engine::Vector3 v) {
  // Checked before the first write, so a bad index leaves the matrix as it was.
  CheckVectorIndex(i);
  (*this)(i, 0) = v.x;
  (*this)(i, 1) = v.y;
  (*this)(i, 2) = v.z;
}
void Matrix2D::SetColumn(int i, engine::Vector3 v) {
  CheckVectorIndex(i);
  (*this)(0, i) = v.x;
  (*this)(1, i) = v.y;
  (*this)(2, i) = v.z;
}

// Sets only the diagonal and relies on a new Matrix2D holding zeros elsewhere, as do the other
// builders.
Matrix2D Matrix2D::identity() {
  Matrix2D m;
  m.m00 = m.m11 = m.m22 = 1;
  return m;
}

bool Matrix2D::isIdentity() const {
  const Matrix2D id = identity();
  // Both lists must keep the same order, since entries are compared pairwise by position.
  const float* a[] = {&m00, &m01, &m02, &m10, &m11, &m12, &m20, &m21, &m22};
  const float* b[] = {&id.m00, &id.m01, &id.m02, &id.m10, &id.m11, &id.m12, &id.m20, &id.m21, &id.m22};
  for (int i = 0; i < 9; ++i) {
    if (!Approximately(*a[i], *b[i])) return false;
  }
  return true;
}

// Sums the three falling diagonals and subtracts the three rising ones; for a plain scale and move
// this comes to w * h.
float Matrix2D::Determinant(const Matrix2D& m) {
  return m.m00 * m.m11 * m.m22 + m.m01 * m.m12 * m.m20 + m.m02 * m.m10 * m.m21 - m.m02 * m.m11 * m.m20 -
         m.m01 * m.m10 * m.m22 - m.m00 * m.m12 * m.m21;
}

Matrix2D Matrix2D::Transpose(const Matrix2D& m) {
  Matrix2D t;
  t.m00 = m.m00, t.m01 = m.m10, t.m02 = m.m20;
  t.m10 = m.m01, t.m11 = m.m11, t.m12 = m.m21;
  t.m20 = m.m02, t.m21 = m.m12, t.m22 = m.m22;
  return t;
}

Matrix2D::CosSin Matrix2D::Rotation(float degrees) {
  // The factor is pi / 360, so h is half the angle in radians, and the double-angle formulas below
  // restore the whole. For 90 degrees s and c are both about 0.7071, giving a cosine near 0 and a
  // sine near 1.
  const float h = degrees * 0.008726646f;
  const float s = std::sin(h), c = std::cos(h);
  return {1.0f - (s * s + s * s), c * s + c * s};
}

void Matrix2D::SetTS(float x, float y, float w, float h) {
  *this = {};
  // Scale applies before the move: point (1, 1) lands on (w + x, h + y).
  m00 = w, m11 = h, m02 = x, m12 = y, m22 = 1;
}

void Matrix2D::SetTR(float x, float y, float r) {
  const CosSin cs = Rotation(r);
  *this = {};
  // A positive angle turns the x axis toward the y axis: at 90 degrees (1, 0) goes to about (x, y
  // + 1).
  m00 = cs.cosR, m01 = -cs.sinR, m10 = cs.sinR, m11 = cs.cosR, m02 = x, m12 = y, m22 = 1;
}

void Matrix2D::SetTRS(float x, float y, float w, float h, float r) {
  const CosSin cs = Rotation(r);
  *this = {};
  // Each column of the rotation is multiplied by its own scale, so the order is scale, rotate,
  // move. With w 2 and r 90, (1, 0) goes to about (x, y + 2).
  m00 = w * cs.cosR, m01 = -h * cs.sinR, m10 = w * cs.sinR, m11 = h * cs.cosR, m02 = x, m12 = y, m22 = 1;
}

Matrix2D Matrix2D::TS(float x, float y, float w, float h) {
  Matrix2D m;
  m.SetTS(x, y, w, h);
  return m;
}
Matrix2D Matrix2D::TR(float x, float y, float r) {
  Matrix2D m;
  m.SetTR(x, y, r);
  return m;
}
Matrix2D Matrix2D::TRS(float x, float y, float w, float h, float r) {
  Matrix2D m;
  m.SetTRS(x, y, w, h, r);
  return m;
}

Matrix2D Matrix2D::Scale(engine::Vector2 v) {
  Matrix2D m;
  m.m00 = v.x, m.m11 = v.y, m.m22 = 1;
  return m;
}

// Maps left and bottom to -1, right and top to 1. With left 0 and right 200, m00 is 0.01 and m02
// is -1, so x 50 gives -0.5. Opposite bounds must differ, because their distance is the divisor.
Matrix2D Matrix2D::Ortho(float left, float right, float bottom, float top) {
  Matrix2D m;
  m.m00 = 2.0f / (right - left);
  m.m02 = -(left + right) / (right - left);
  m.m11 = 2.0f / (top - bottom);
  m.m12 = -(bottom + top) / (top - bottom);
  m.m22 = 1;
  return m;
}

Matrix2D Matrix2D::Perspective(float fov, float aspect) {
  // fov is the full angle in degrees, halved and turned into radians here; k is the cotangent of
  // that half, so 90 degrees gives about 1. Only the x scale is divided by aspect.
  const float a = fov * 0.017453292f * 0.5f;
  const float k = std::cos(a) / std::sin(a);
  Matrix2D m;
  m.m00 = k / aspect;
  m.m11 = k;
  return m;
}

// Drops the z row and z column, so the translation moves from the fourth column to the third. The
// result matches the 4x4 matrix for points with z 0.
Matrix2D Matrix2D::FromMatrix4x4(const engine::Matrix4x4& a) {
  Matrix2D m;
  m.m00 = a.m00, m.m01 = a.m01, m.m02 = a.m03;
  m.m10 = a.m10, m.m11 = a.m11, m.m12 = a.m13;
  m.m20 = a.m30, m.m21 = a.m31, m.m22 = a.m33;
  return m;
}

engine::Vector2 Matrix2D::MultiplyPoint(float x, float y) const {
  const float w = m20 * x + m21 * y + m22;
  // A w this close to zero has no usable reciprocal, so the point collapses to (0, 0). Otherwise
  // the divide applies: an identity with m22 set to 2 takes (4, 6) to (2, 3).
  if (std::fabs(w) <= 1e-7f) return {0, 0};
  const float q = 1.0f / w;
  return {q * (m02 + (m00 * x + m01 * y)), q * (m12 + (m10 * x + m11 * y))};
}

engine::Vector3 Matrix2D::MultiplyPoint2x3(engine::Vector3 v) const {
  engine::Vector2 p = MultiplyPoint2x3(v.x, v.y);
  // z is carried along unchanged and does not act as a homogeneous coordinate.
  return {p.x, p.y, v.z};
}

engine::Rect Matrix2D::MultiplyRect(const engine::Rect& r) const {
  engine::Vector2 p = MultiplyPoint2x3(r.x, r.y);
  // The size is a direction, so translation is left out of it. This is no bounding box: a 90
  // degree turn makes width 4, height 2 into about -2 and 4.
  return {p.x, p.y, m00 * r.width + m01 * r.height, m10 * r.width + m11 * r.height};
}

// The right operand acts first on a vector. Writing to a separate matrix keeps both operands
// intact while their cells are still being read.
Matrix2D operator*(const Matrix2D& lhs, const Matrix2D& rhs) {
  Matrix2D out;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      out(r, c) = lhs(r, 0) * rhs(0, c) + lhs(r, 1) * rhs(1, c) + lhs(r, 2) * rhs(2, c);
    }
  }
  return out;
}

// Here z does take part: 1 picks up the translation and 0 ignores it. The result is not divided by
// its third component.
engine::Vector3 operator*(const Matrix2D& m, engine::Vector3 v) {
  return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z,
          m.m20 * v.x + m.m21 * v.y + m.m22 * v.z};
}

bool operator==(const Matrix2D& a, const Matrix2D& b) {
  for (int i = 0; i < 9; ++i) {
    if (!SameFloat(a[i], b[i])) return false;
  }
  return true;
}

// Every cell goes through FloatHash, which folds together the values that == treats as equal, so
// equal matrices hash alike. The shifts make the position of a cell matter.
int32_t Matrix2D::GetHashCode() const {
  auto column = [&](int j) {
    return FloatHash((*this)(0, j)) ^ Shl2(FloatHash((*this)(1, j))) ^ (FloatHash((*this)(2, j)) >> 2);
  };
  return column(0) ^ Shl2(column(1)) ^ (column(2) >> 2);
}

// Cells are written row by row, parted by tabs, and every row ends in a newline, the last
// included.
std::string Matrix2D::ToString(std::string_view format) const {
  std::string out;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      std::optional<std::string> text = detail::FormatNumber(engine::Value((*this)(r, c)), format);
      if (!text) ThrowFormatError();  // not a format a number takes
      out += *text;
      out += c < 2 ? '\t' : '\n';
    }
  }
  return out;
}

}  // namespace orlith
