// "Engine.Matrix4x4" from real Lua: a copy's entries, products, inverse and
// transpose agree with the engine's matrix, and every copy is the script's own.

#include "host/lua/matrix_record.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/math/quaternion.h"
#include "tests/host/bind_fixture.h"

namespace orlith::test {
namespace {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

class MatrixRecord : public BoundState {
 protected:
  void SetGlobal(const char* name, const Matrix4x4& m) {
    PushMatrix(L, m);
    lua_setglobal(L, name);
  }
  Vector3 Vec(const std::string& expr) {
    Run("__v = " + expr);
    return {static_cast<float>(Number("__v.x")), static_cast<float>(Number("__v.y")),
            static_cast<float>(Number("__v.z"))};
  }
  // Every entry of the Lua matrix `expr` against `want`, by the engine's names.
  void ExpectEntries(const std::string& expr, const Matrix4x4& want) {
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        const std::string entry = "m" + std::to_string(row) + std::to_string(column);
        EXPECT_EQ(static_cast<float>(Number(expr + "." + entry)), want(row, column)) << expr << "." << entry;
      }
    }
  }

  const Matrix4x4 trs = Matrix4x4::TRS({5, -3, 2}, Quaternion::Euler(20, 30, 40), {2, 1, 0.5f});
};

TEST_F(MatrixRecord, EntriesAndProductsAreTheEnginesMatrix) {
  const Matrix4x4 perspective = Matrix4x4::Perspective(60, 1.5f, 0.5f, 100);
  SetGlobal("m", trs);
  SetGlobal("p", perspective);
  ExpectEntries("m", trs);
  const Vector3 at(1, 2, 3);
  Run("at = Vector3.New(1, 2, 3)");
  EXPECT_EQ(Vec("m:MultiplyPoint3x4(at)"), trs.MultiplyPoint3x4(at));
  EXPECT_EQ(Vec("m:MultiplyVector(at)"), trs.MultiplyVector(at));
  // The projective divide: the full product and the affine one differ here.
  EXPECT_EQ(Vec("p:MultiplyPoint(at)"), perspective.MultiplyPoint(at));
  EXPECT_NE(Vec("p:MultiplyPoint(at)"), perspective.MultiplyPoint3x4(at));
  EXPECT_EQ(Text("m"), trs.ToString());
  EXPECT_EQ(Text("getmetatable(m).__name"), "Engine.Matrix4x4");
}

TEST_F(MatrixRecord, InverseAndTransposeAreNewCopies) {
  SetGlobal("m", trs);
  ExpectEntries("m.inverse", trs.inverse());
  ExpectEntries("m.transpose", trs.transpose());
  EXPECT_EQ(Text("rawequal(m.inverse, m.inverse)"), "false");
  Run("inv = m.inverse; inv.m03 = 100");
  ExpectEntries("m.inverse", trs.inverse());
  ExpectEntries("m", trs);
  // The inverse of the script's changed matrix, not of the one it came from.
  Run("m.m03 = 0; m.m13 = 0; m.m23 = 0");
  Matrix4x4 moved = trs;
  moved.m03 = moved.m13 = moved.m23 = 0;
  ExpectEntries("m.inverse", moved.inverse());
  EXPECT_EQ(Vec("m:MultiplyPoint3x4(Vector3.New(0, 0, 0))"), Vector3(0, 0, 0));
  // A singular matrix inverts to zeros, as the engine's does.
  SetGlobal("z", Matrix4x4::zero);
  ExpectEntries("z.inverse", Matrix4x4::zero);
}

TEST_F(MatrixRecord, WrongReceiversAndArgumentsRaise) {
  SetGlobal("m", trs);
  Run("f, show = m.MultiplyVector, getmetatable(m).__tostring");
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"f({}, Vector3.New(1, 2, 3))", "Engine.Matrix4x4 expected, got table"},
      {"show({})", "Engine.Matrix4x4 expected, got table"},
      {"m:MultiplyPoint(3)", "Vector3 expected, got number"},
      {"m.m00 = 'wide'", "number expected, got string"},
      {"m.inverse = m", "property 'Engine.Matrix4x4.inverse' is read-only"},
  };
  for (const auto& c : cases) EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos) << c.code;
}

}  // namespace
}  // namespace orlith::test
