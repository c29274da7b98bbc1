// The 2-D matrix: the edge cases of its indexing, builders, transforms and
// comparisons as one table, and the properties that tie its forms together.

#include "core/matrix2d.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>

#include "util/errors.h"

namespace orlith::test {
namespace {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;

// Nine distinct values make a swapped or shifted index show up in a comparison. The index runs
// down the columns: 3 is m01, which holds 4, and 6 is m02, which holds 7.
Matrix2D Filled() {  // element i (linear index) holds i + 1
  Matrix2D m;
  for (int i = 0; i < 9; ++i) m[i] = static_cast<float>(i + 1);
  return m;
}

// True only for an out_of_range with exactly this text. A normal return or another message gives
// false, and an exception of another type escapes to the test framework, which fails the test.
bool Throws(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::out_of_range& e) {
    return std::string(e.what()) == "Invalid matrix index!";
  }
  return false;
}

// Each row is a closure that runs only in the loop at the end, so building the table tests nothing
// by itself.
TEST(Matrix2D, EdgeCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<bool()> holds;
  };
  const Case cases[] = {
      {"index 9 fails", [] { return Throws([] { (void)Matrix2D()[9]; }); }},
      {"index -1 fails", [] { return Throws([] { Matrix2D m; m[-1] = 1; }); }},
      {"GetRow(3) fails", [] { return Throws([] { (void)Matrix2D().GetRow(3); }); }},
      {"SetColumn(-1) fails", [] { return Throws([] { Matrix2D().SetColumn(-1, {}); }); }},
      {"(3, 0) reads m01 (only the combined index is checked)", [] { return Filled()(3, 0) == Filled().m01; }},
      {"index 3 is m01", [] { return Filled()[3] == 4 && Filled().m01 == 4; }},
      {"(2, 2) reads m22, (0, 2) reads m02", [] { return Filled()(2, 2) == Filled().m22 && Filled()(0, 2) == Filled().m02; }},
      {"rows and columns", [] {
         Matrix2D m = Filled();
         // With the values of Filled(), row 1 is (2, 5, 8) and column 2 is (7, 8, 9), so a mix-up
         // of rows and columns cannot pass.
         return m.GetRow(1) == Vector3(m.m10, m.m11, m.m12) && m.GetColumn(2) == Vector3(m.m02, m.m12, m.m22);
       }},
      {"MultiplyPoint with |w| = 1e-7 gives (0, 0)", [] {
         Matrix2D m = Matrix2D::identity();
         // Dividing by this w would give coordinates around 3e7. A w this close to zero has to
         // give the zero vector instead.
         m.m22 = 1e-7f;
         return m.MultiplyPoint(3, 4) == Vector2(0, 0);
       }},
      {"MultiplyPoint with w = 2 halves", [] {
         Matrix2D m = Matrix2D::TS(1, 2, 1, 1);
         m.m22 = 2;
         // The translation gives (4, 6) first, then the division by w = 2 gives (2, 3).
         return m.MultiplyPoint(3, 4) == Vector2(2, 3);
       }},
      {"TR(0, 0, 90) through the half angle", [] {
         Matrix2D m = Matrix2D::TR(0, 0, 90);
         // The factor is pi / 360, so h is half of 90 degrees in radians. Then 1 - 2ss is the
         // cosine and 2cs the sine of the full angle. The exact comparisons hold only while the
         // builder does the same float operations; the tolerances then tie the result to the true
         // 0 and 1.
         const float h = 90 * 0.008726646f, s = std::sin(h), c = std::cos(h);
         return m.m00 == 1 - (s * s + s * s) && m.m10 == c * s + c * s && std::fabs(m.m00) < 1e-6f &&
                std::fabs(m.m10 - 1) < 1e-6f;
       }},
      {"TRS(x, y, w, h, 0) equals TS", [] { return Matrix2D::TRS(1, 2, 3, 4, 0) == Matrix2D::TS(1, 2, 3, 4); }},
      {"Perspective(90, 2)", [] {
         Matrix2D m = Matrix2D::Perspective(90, 2);
         // The y scale is 1 / tan(45 degrees) = 1, and the aspect of 2 halves only the x scale.
         return std::fabs(m.m00 - 0.5f) < 1e-6f && std::fabs(m.m11 - 1) < 1e-6f && m.m22 == 0;
       }},
      {"MultiplyRect by Scale(-1, 1) mirrors", [] {
         Rect r = Matrix2D::Scale({-1, 1}).MultiplyRect(Rect(2, 3, 4, 5));
         // Position and size are scaled separately and the rectangle is not normalized, so the
         // width stays negative: x goes from 2 to -2 and the width from 4 to -4.
         return r == Rect(-2, 3, -4, 5);
       }},
      {"NaN equals itself", [nan] {
         Matrix2D m = Filled();
         m.m12 = nan;
         // A plain float comparison would call NaN unequal to itself, so this holds only because
         // the matrix comparison treats NaN specially.
         return m == m && m.Equals(m) && !(m != m);
       }},
      {"isIdentity tolerates a relative 1e-7", [] {
         Matrix2D m = Matrix2D::identity();
         // This literal is the next float above 1, so an exact comparison would reject it.
         m.m00 = 1.0000001f;
         return m.isIdentity();
       }},
      {"isIdentity tolerates next to nothing around 0", [] {
         Matrix2D m = Matrix2D::identity();
         // The tolerance scales with the values compared, so beside 0 even 1e-9 counts as a
         // difference.
         m.m01 = 1e-9f;
         return !m.isIdentity();
       }},
      {"isIdentity at 8 denormals and just below", [] {
         // Near zero the tolerance ends in a fixed floor of 8 denormals, and the limit itself is
         // already outside: 7 pass, 8 do not. This relies on denormals not being flushed to zero.
         const float d = std::numeric_limits<float>::denorm_min();
         Matrix2D at = Matrix2D::identity(), below = Matrix2D::identity();
         at.m21 = 8 * d;
         below.m21 = 7 * d;
         return !at.isIdentity() && below.isIdentity();
       }},
      {"+0 and -0 hash alike", [] {
         Matrix2D a = Filled(), b = Filled();
         // The two zeros compare equal but differ in the sign bit, so hashing the raw bits would
         // tell them apart.
         a.m20 = 0.0f;
         b.m20 = -0.0f;
         return a.GetHashCode() == b.GetHashCode();
       }},
      {"hash of negative elements (no signed-shift overflow)", [] {
         Matrix2D m;
         // The sign bit is set in all nine elements, so every element enters the hash with its top
         // bit on.
         for (int i = 0; i < 9; ++i) m[i] = -std::numeric_limits<float>::max();
         return m.GetHashCode() == m.GetHashCode();
       }},
      {"determinant and transpose", [] {
         Matrix2D m = Matrix2D::TRS(5, 6, 2, 3, 30);
         // Only the scale counts in the determinant, 2 * 3 = 6; the rotation and translation add
         // nothing. Transposing twice merely moves elements, so that comparison can be exact.
         return std::fabs(m.determinant() - 6) < 1e-5f && Matrix2D::Transpose(m.transpose()) == m &&
                m.transpose().m01 == m.m10;
       }},
      {"Ortho maps its box to -1..1", [] {
         Matrix2D m = Matrix2D::Ortho(0, 10, 0, 20);
         // For x the mapping is 2x / 10 - 1, so 0 gives -1 and 10 gives 1; y does the same over
         // 20.
         return m.MultiplyPoint2x3(0, 0) == Vector2(-1, -1) && m.MultiplyPoint2x3(10, 20) == Vector2(1, 1);
       }},
      {"from a 4x4 transform: rows and columns 0, 1, 3", [] {
         engine::Matrix4x4 a;
         a.m00 = 1, a.m01 = 2, a.m03 = 3, a.m10 = 4, a.m11 = 5, a.m13 = 6, a.m30 = 7, a.m31 = 8, a.m33 = 9;
         // The 100s sit in the third column, which must be skipped; one of them in the result
         // would mean it was copied.
         a.m02 = a.m22 = 100;
         Matrix2D m = Matrix2D::FromMatrix4x4(a);
         return m.m00 == 1 && m.m01 == 2 && m.m02 == 3 && m.m10 == 4 && m.m11 == 5 && m.m12 == 6 && m.m20 == 7 &&
                m.m21 == 8 && m.m22 == 9;
       }},
      {"product and vector product", [] {
         Matrix2D a = Matrix2D::TS(1, 2, 3, 4), b = Matrix2D::TR(5, 6, 40);
         Vector3 v(0.5f, -2, 1);
         // Both groupings are equal in exact arithmetic but round differently, hence the tolerance
         // on x and y. The z of 1 marks v as a point, so the translations take part.
         Vector3 lhs = (a * b) * v, rhs = a * (b * v);
         return std::fabs(lhs.x - rhs.x) < 1e-4f && std::fabs(lhs.y - rhs.y) < 1e-4f && lhs.z == 1;
       }},
      {"MultiplyPoint2x3 keeps z; in-place forms agree", [] {
         Matrix2D m = Matrix2D::TRS(1, 2, 3, 4, 25);
         Vector2 v(0.25f, 0.75f);
         Vector2 w = v;
         m.MultiplyPoint2x3InPlace(w);
         Vector2 u = v;
         m.MultiplyVectorInPlace(u);
         Rect r(1, 2, 3, 4), rr = r;
         m.MultiplyRectInPlace(rr);
         return m.MultiplyPoint2x3(Vector3(0.25f, 0.75f, 9)).z == 9 && w == m.MultiplyPoint2x3(v) &&
                u == m.MultiplyVector(v) && rr == m.MultiplyRect(r);
       }},
      {"ToString: rows, tabs, five decimals", [] {
         // Every row ends in a newline, the last one too.
         return Matrix2D::identity().ToString() ==
                "1.00000\t0.00000\t0.00000\n0.00000\t1.00000\t0.00000\n0.00000\t0.00000\t1.00000\n";
       }},
      {"ToString(F1)", [] { return Matrix2D::TS(1, 2, 3, 4).ToString("F1") == "3.0\t0.0\t1.0\n0.0\t4.0\t2.0\n0.0\t0.0\t1.0\n"; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds()) << c.what;
}

// All forms of one builder agree bit for bit, over many angles.
TEST(Matrix2D, BuilderFormsAgreeBitForBit) {
  // The step of 7.25 is exact in binary, so the 199 angles carry no accumulated rounding error.
  for (float r = -720; r <= 720; r += 7.25f) {
    SCOPED_TRACE(r);
    Matrix2D set;
    set.SetTRS(1.5f, -2, 3, 0.25f, r);
    EXPECT_EQ(Matrix2D::TRS(1.5f, -2, 3, 0.25f, r), set);
    EXPECT_EQ(Matrix2D::TRS(Vector2(1.5f, -2), r, Vector2(3, 0.25f)), set);
    Matrix2D tr;
    tr.SetTR(Vector2(1.5f, -2), r);
    EXPECT_EQ(Matrix2D::TR(1.5f, -2, r), tr);
    EXPECT_EQ(Matrix2D::TRS(1.5f, -2, 1, 1, r), tr);
    Matrix2D::CosSin cs = Matrix2D::Rotation(r);
    // The first column of a rotation without scale is its cosine and sine, so both must come from
    // the same calculation as Rotation.
    EXPECT_EQ(tr.m00, cs.cosR);
    EXPECT_EQ(tr.m10, cs.sinR);
  }
}

// Whatever == calls equal must hash alike: every NaN bit pattern, and 0 with -0,
// in every element position.
TEST(Matrix2D, EqualMatricesHashAlike) {
  struct Pair {
    const char* what;
    uint32_t a, b;
  };
  const Pair pairs[] = {
      {"+0 and -0", 0x00000000u, 0x80000000u},
      {"quiet NaN and negative quiet NaN", 0x7FC00000u, 0xFFC00000u},
      {"NaNs of other payloads", 0x7FC00000u, 0x7FC12345u},
      {"signalling NaN and quiet NaN", 0x7F800001u, 0x7FC00000u},
      {"all-ones NaN and signalling NaN", 0xFFFFFFFFu, 0x7FBFFFFFu},
  };
  for (const Pair& p : pairs) {
    // Each position is tried, since a hash may mix its elements differently by index.
    for (int i = 0; i < 9; ++i) {
      SCOPED_TRACE(testing::Message() << p.what << " at index " << i);
      Matrix2D a = Filled(), b = Filled();
      a[i] = std::bit_cast<float>(p.a);
      b[i] = std::bit_cast<float>(p.b);
      // Some floating-point units turn a signalling NaN into a quiet one when copying it. These
      // checks make sure the intended bits are really stored before the hashes are compared.
      ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), p.a);
      ASSERT_EQ(std::bit_cast<uint32_t>(b[i]), p.b);
      ASSERT_TRUE(a == b);
      EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    }
  }
}

// Each element goes through the numeric formatter with the format given.
TEST(Matrix2D, ToStringFormatsEachElementByItsFormat) {
  Matrix2D m = Matrix2D::identity();
  m.m00 = 1234.5f;
  m.m01 = -0.25f;
  // 0.125 and -0.25 are exact in binary, so they are true ties when rounded to two decimals and
  // one. The expected 0.13 and -0.3 show halves going away from zero.
  m.m10 = 0.125f;
  m.m12 = 2;
  struct Case {
    std::string_view format, text;
  };
  // G3 turns to an exponent for 1234.5 because four integer digits exceed its precision of three.
  // P0 multiplies by 100 before rounding, so 0.125 becomes 13 %. The empty format gives the same
  // text as G.
  const Case cases[] = {
      {"F5", "1234.50000\t-0.25000\t0.00000\n0.12500\t1.00000\t2.00000\n0.00000\t0.00000\t1.00000\n"},
      {"F", "1234.50\t-0.25\t0.00\n0.13\t1.00\t2.00\n0.00\t0.00\t1.00\n"},
      {"f1", "1234.5\t-0.3\t0.0\n0.1\t1.0\t2.0\n0.0\t0.0\t1.0\n"},
      {"N2", "1,234.50\t-0.25\t0.00\n0.13\t1.00\t2.00\n0.00\t0.00\t1.00\n"},
      {"E2", "1.23E+003\t-2.50E-001\t0.00E+000\n1.25E-001\t1.00E+000\t2.00E+000\n0.00E+000\t0.00E+000\t1.00E+000\n"},
      {"e", "1.234500e+003\t-2.500000e-001\t0.000000e+000\n1.250000e-001\t1.000000e+000\t2.000000e+000\n"
            "0.000000e+000\t0.000000e+000\t1.000000e+000\n"},
      {"G", "1234.5\t-0.25\t0\n0.125\t1\t2\n0\t0\t1\n"},
      {"G3", "1.23E+03\t-0.25\t0\n0.125\t1\t2\n0\t0\t1\n"},
      {"P0", "123,450 %\t-25 %\t0 %\n13 %\t100 %\t200 %\n0 %\t0 %\t100 %\n"},
      {"", "1234.5\t-0.25\t0\n0.125\t1\t2\n0\t0\t1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(m.ToString(c.format), c.text);
  }
  EXPECT_EQ(m.ToString(), m.ToString("F5"));
  // Integer-only and unknown formats raise the formatter's format error.
  for (std::string_view bad : {"Q", "D2", "X", "F100", "F-1", "{0}"}) {
    SCOPED_TRACE(bad);
    try {
      (void)m.ToString(bad);
      // Without this line a format that is wrongly accepted would pass unnoticed. Unlike FAIL, it
      // lets the loop go on to the remaining formats.
      ADD_FAILURE() << "no error";
    } catch (const zorv::util::Error& e) {
      EXPECT_EQ(e.kind(), zorv::util::ErrorKind::Format);
      EXPECT_STREQ(e.what(), "Input string was not in a correct format.");
    }
  }
}

}  // namespace
}  // namespace orlith::test
