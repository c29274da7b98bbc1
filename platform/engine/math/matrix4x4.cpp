// platform/engine/math/matrix4x4.cpp
#include "platform/engine/math/matrix4x4.h"

#include <fmt/format.h>

#include <array>
#include <bit>
#include <stdexcept>

#include "platform/engine/math/detail/rotation.h"

namespace engine {

namespace {

// Members in storage order, so indexing needs no pointer arithmetic across fields.
constexpr float Matrix4x4::* kElements[16] = {
    &Matrix4x4::m00, &Matrix4x4::m10, &Matrix4x4::m20, &Matrix4x4::m30,
    &Matrix4x4::m01, &Matrix4x4::m11, &Matrix4x4::m21, &Matrix4x4::m31,
    &Matrix4x4::m02, &Matrix4x4::m12, &Matrix4x4::m22, &Matrix4x4::m32,
    &Matrix4x4::m03, &Matrix4x4::m13, &Matrix4x4::m23, &Matrix4x4::m33};

// Returns the index unchanged, so an accessor can check and look up in one expression; without it
// kElements could be read outside its 16 entries.
int CheckedIndex(int index) {
  if (index < 0 || index >= 16) throw std::out_of_range("Invalid matrix index!");
  return index;
}

// Row and column are tested separately because a bad pair can still give a linear index inside
// 0..15: row 5, column 0 would be 5, which is element (1, 1).
int CheckedRowColumn(int row, int column) {
  if (row < 0 || row >= 4 || column < 0 || column >= 4)
    throw std::out_of_range("Invalid matrix index!");
  return row + column * 4;
}

}  // namespace

float Matrix4x4::operator[](int index) const { return this->*kElements[CheckedIndex(index)]; }
// The reference points into this matrix, so it must not outlive it.
float& Matrix4x4::operator[](int index) { return this->*kElements[CheckedIndex(index)]; }
float Matrix4x4::operator()(int row, int column) const {
  return this->*kElements[CheckedRowColumn(row, column)];
}
float& Matrix4x4::operator()(int row, int column) {
  return this->*kElements[CheckedRowColumn(row, column)];
}

Vector4 Matrix4x4::GetColumn(int index) const {
  // Checked here as well as in the accessor, so that a bad column is reported as a column and not
  // as a matrix index.
  if (index < 0 || index >= 4) throw std::out_of_range("Invalid column index!");
  const Matrix4x4& m = *this;
  return {m(0, index), m(1, index), m(2, index), m(3, index)};
}

Vector4 Matrix4x4::GetRow(int index) const {
  if (index < 0 || index >= 4) throw std::out_of_range("Invalid row index!");
  const Matrix4x4& m = *this;
  return {m(index, 0), m(index, 1), m(index, 2), m(index, 3)};
}

void Matrix4x4::SetColumn(int index, Vector4 column) {
  // The check comes before the first write, so a throw leaves the matrix unchanged.
  if (index < 0 || index >= 4) throw std::out_of_range("Invalid column index!");
  Matrix4x4& m = *this;
  m(0, index) = column.x;
  m(1, index) = column.y;
  m(2, index) = column.z;
  m(3, index) = column.w;
}

void Matrix4x4::SetRow(int index, Vector4 row) {
  if (index < 0 || index >= 4) throw std::out_of_range("Invalid row index!");
  Matrix4x4& m = *this;
  m(index, 0) = row.x;
  m(index, 1) = row.y;
  m(index, 2) = row.z;
  m(index, 3) = row.w;
}

float Matrix4x4::determinant() const {
  // Expansion along the first row by 2x2 minors of the lower two rows.
  float s0 = m20 * m31 - m21 * m30;
  float s1 = m20 * m32 - m22 * m30;
  float s2 = m20 * m33 - m23 * m30;
  float s3 = m21 * m32 - m22 * m31;
  float s4 = m21 * m33 - m23 * m31;
  float s5 = m22 * m33 - m23 * m32;
  // Each bracket is the 3x3 minor left after striking out row 0 and that element's column, with
  // signs alternating + - + -. For Scale((2, 3, 4)), s5 is 4 * 1 = 4, the first bracket is 3 * 4 =
  // 12 and the result is 2 * 12 = 24.
  return m00 * (m11 * s5 - m12 * s4 + m13 * s3) - m01 * (m10 * s5 - m12 * s2 + m13 * s1) +
         m02 * (m10 * s4 - m11 * s2 + m13 * s0) - m03 * (m10 * s3 - m11 * s1 + m12 * s0);
}

Matrix4x4 Matrix4x4::inverse() const {
  // Cofactors from the 2x2 minors of the upper and the lower row pairs.
  float a0 = m00 * m11 - m01 * m10;
  float a1 = m00 * m12 - m02 * m10;
  float a2 = m00 * m13 - m03 * m10;
  float a3 = m01 * m12 - m02 * m11;
  float a4 = m01 * m13 - m03 * m11;
  float a5 = m02 * m13 - m03 * m12;
  float b0 = m20 * m31 - m21 * m30;
  float b1 = m20 * m32 - m22 * m30;
  float b2 = m20 * m33 - m23 * m30;
  float b3 = m21 * m32 - m22 * m31;
  float b4 = m21 * m33 - m23 * m31;
  float b5 = m22 * m33 - m23 * m32;
  // Each minor of rows 0 and 1 is paired with the minor of rows 2 and 3 over the other two
  // columns: a0 uses columns 0 and 1, b5 columns 2 and 3.
  float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
  // The test against 0 is exact, so a nearly singular matrix is still inverted and gives very
  // large elements. A NaN or overflowed determinant also gives the zero matrix, which callers can
  // use as the failure result.
  if (det == 0.0f || !std::isfinite(det)) return zero;
  float inv = 1.0f / det;

  Matrix4x4 r;
  // The cofactors are written already transposed: r.m01 holds the cofactor of m10. Columns 0 and 1
  // of the result therefore use the lower minors b, and columns 2 and 3 the upper minors a.
  r.m00 = (m11 * b5 - m12 * b4 + m13 * b3) * inv;
  r.m01 = (-m01 * b5 + m02 * b4 - m03 * b3) * inv;
  r.m02 = (m31 * a5 - m32 * a4 + m33 * a3) * inv;
  r.m03 = (-m21 * a5 + m22 * a4 - m23 * a3) * inv;
  r.m10 = (-m10 * b5 + m12 * b2 - m13 * b1) * inv;
  r.m11 = (m00 * b5 - m02 * b2 + m03 * b1) * inv;
  r.m12 = (-m30 * a5 + m32 * a2 - m33 * a1) * inv;
  r.m13 = (m20 * a5 - m22 * a2 + m23 * a1) * inv;
  r.m20 = (m10 * b4 - m11 * b2 + m13 * b0) * inv;
  r.m21 = (-m00 * b4 + m01 * b2 - m03 * b0) * inv;
  r.m22 = (m30 * a4 - m31 * a2 + m33 * a0) * inv;
  r.m23 = (-m20 * a4 + m21 * a2 - m23 * a0) * inv;
  r.m30 = (-m10 * b3 + m11 * b1 - m12 * b0) * inv;
  r.m31 = (m00 * b3 - m01 * b1 + m02 * b0) * inv;
  r.m32 = (-m30 * a3 + m31 * a1 - m32 * a0) * inv;
  r.m33 = (m20 * a3 - m21 * a1 + m22 * a0) * inv;
  return r;
}

Matrix4x4 Matrix4x4::transpose() const {
  // The constructor takes columns, so handing it the rows is what swaps the two.
  return Matrix4x4(GetRow(0), GetRow(1), GetRow(2), GetRow(3));
}

bool Matrix4x4::isIdentity() const {
  for (int i = 0; i < 16; ++i) {
    float expected = (i % 5 == 0) ? 1.0f : 0.0f;  // the diagonal is every fifth element
    // The tolerance is relative, so it differs by element. A diagonal 1.0000005 passes, but an
    // off-diagonal 1e-7 fails, since 1e-7 is not below 1e-6 * 1e-7. A NaN element fails too.
    if (!Mathf::Approximately(this->*kElements[i], expected)) return false;
  }
  return true;
}

namespace {

// Determinant of the upper 3x3 alone; its sign tells whether the basis is mirrored, whatever the
// translation.
float Det3(const Matrix4x4& m) {
  return m.m00 * (m.m11 * m.m22 - m.m12 * m.m21) - m.m01 * (m.m10 * m.m22 - m.m12 * m.m20) +
         m.m02 * (m.m10 * m.m21 - m.m11 * m.m20);
}

}  // namespace

Vector3 Matrix4x4::lossyScale() const {
  // In a TRS matrix each of the first three columns is a unit axis times its scale, so the column
  // length is the scale without its sign.
  Vector3 scale(Vector3(m00, m10, m20).magnitude(), Vector3(m01, m11, m21).magnitude(),
                Vector3(m02, m12, m22).magnitude());
  // Lengths lose the signs and only their product can be recovered. A scale of (1, -1, 1) reads
  // back as (-1, 1, 1), and (-1, -1, 1) as (1, 1, 1). rotation() flips the same axis, so the two
  // results belong together.
  if (Det3(*this) < 0.0f) scale.x = -scale.x;
  return scale;
}

Quaternion Matrix4x4::rotation() const {
  Vector3 c0 = Vector3(m00, m10, m20).normalized();
  Vector3 c1 = Vector3(m01, m11, m21).normalized();
  Vector3 c2 = Vector3(m02, m12, m22).normalized();
  // A column without a direction, as from a zero scale, leaves no full basis to read a rotation
  // from.
  if (c0.sqrMagnitude() == 0.0f || c1.sqrMagnitude() == 0.0f || c2.sqrMagnitude() == 0.0f)
    return Quaternion::identity;
  // QuaternionFromRotation needs a proper rotation; a mirrored basis has no quaternion, so the x
  // axis is turned round first.
  if (Det3(*this) < 0.0f) c0 = -c0;
  const float m[3][3] = {{c0.x, c1.x, c2.x}, {c0.y, c1.y, c2.y}, {c0.z, c1.z, c2.z}};
  return detail::QuaternionFromRotation(m);
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 point) const {
  Vector3 r = MultiplyPoint3x4(point);
  // For an affine matrix, with bottom row 0, 0, 0, 1, this is 1 and the result equals
  // MultiplyPoint3x4. The caller must keep it away from 0, as the division is not guarded.
  float w = m30 * point.x + m31 * point.y + m32 * point.z + m33;
  w = 1.0f / w;
  return {r.x * w, r.y * w, r.z * w};
}

std::string Matrix4x4::ToString() const {
  std::string out;
  for (int row = 0; row < 4; ++row) {
    Vector4 r = GetRow(row);
    out += fmt::format("{:.5f}\t{:.5f}\t{:.5f}\t{:.5f}\n", r.x, r.y, r.z, r.w);
  }
  return out;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
  // The doubled products assume a unit q, which is not normalised here; another length would
  // distort the matrix. A quarter turn about z has z = w = 0.7071, so zz and wz are about 1, m00
  // is 0 and m10 is 1: the x axis goes to y.
  float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  Matrix4x4 m;
  m.m00 = 1.0f - (yy + zz); m.m01 = xy - wz;          m.m02 = xz + wy;
  m.m10 = xy + wz;          m.m11 = 1.0f - (xx + zz); m.m12 = yz - wx;
  m.m20 = xz - wy;          m.m21 = yz + wx;          m.m22 = 1.0f - (xx + yy);
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion q, Vector3 scale) {
  Matrix4x4 m = Rotate(q);
  // Scaling the columns of R gives R * S, and writing the position into column 3 gives T * R * S,
  // without two full matrix products. Scaling rows instead would apply the scale after the
  // rotation.
  m.m00 *= scale.x; m.m10 *= scale.x; m.m20 *= scale.x;
  m.m01 *= scale.y; m.m11 *= scale.y; m.m21 *= scale.y;
  m.m02 *= scale.z; m.m12 *= scale.z; m.m22 *= scale.z;
  m.m03 = position.x;
  m.m13 = position.y;
  m.m23 = position.z;
  return m;
}

Matrix4x4 Matrix4x4::Scale(Vector3 scale) {
  Matrix4x4 m;
  m.m00 = scale.x;
  m.m11 = scale.y;
  m.m22 = scale.z;
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Translate(Vector3 offset) {
  Matrix4x4 m = identity;
  m.m03 = offset.x;
  m.m13 = offset.y;
  m.m23 = offset.z;
  return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
  // Left and right, bottom and top, and zNear and zFar must each differ. With left -2 and right 6,
  // m00 is 0.25 and m03 is -0.5, so x = -2 goes to -1 and x = 6 to 1. Depth is negated: z = -zNear
  // goes to -1.
  Matrix4x4 m;
  m.m00 = 2.0f / (right - left);
  m.m11 = 2.0f / (top - bottom);
  m.m22 = -2.0f / (zFar - zNear);
  m.m03 = -(right + left) / (right - left);
  m.m13 = -(top + bottom) / (top - bottom);
  m.m23 = -(zFar + zNear) / (zFar - zNear);
  m.m33 = 1.0f;
  return m;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float zNear, float zFar) {
  // At 90 degrees this is 1; fov has to lie strictly between 0 and 180.
  float cotangent = 1.0f / std::tan(fov * Mathf::Deg2Rad * 0.5f);
  float depth = zNear - zFar;
  Matrix4x4 m;
  m.m00 = cotangent / aspect;
  m.m11 = cotangent;
  m.m22 = (zFar + zNear) / depth;
  m.m23 = 2.0f * zFar * zNear / depth;
  // Puts -z into w, so the later divide by w shrinks distant points. With zNear 1 and zFar 3, m22
  // is -2 and m23 is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
  m.m32 = -1.0f;
  return m;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 from, Vector3 to, Vector3 up) {
  // The result places an object with its +z axis towards the target; it is not the inverse, a view
  // matrix. When from equals to, the rotation is the identity.
  return TRS(from, Quaternion::LookRotation(to - from, up), Vector3::one);
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  // On the column-major elements directly (element (row, column) is row + 4 * column),
  // not through the checked accessors; the sums keep their order, so the bits do too.
  using Elements = std::array<float, 16>;
  static_assert(sizeof(Elements) == sizeof(Matrix4x4));
  const Elements x = std::bit_cast<Elements>(a), y = std::bit_cast<Elements>(b);
  Elements r;
  for (int column = 0; column < 4; ++column) {
    const int c = 4 * column;
    for (int row = 0; row < 4; ++row) {
      // Column c of the result is a applied to column c of b, so a * b acts on a vector with b
      // first.
      r[row + c] = x[row] * y[c] + x[row + 4] * y[c + 1] + x[row + 8] * y[c + 2] + x[row + 12] * y[c + 3];
    }
  }
  return std::bit_cast<Matrix4x4>(r);
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 4; ++i) {
    // Being approximate, this equality is not transitive, and equal matrices may differ in their
    // bits.
    if (!(a.GetColumn(i) == b.GetColumn(i))) return false;
  }
  return true;
}

}  // namespace engine
