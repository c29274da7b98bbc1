// A widget geometry moved by a 2-D transform from an offset on.

#include "ui/graphics/geometry_transform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/engine/player.h"

namespace orlith::test {
namespace {

using engine::Vector3;

TEST(GeometryTransform, MovesFromTheOffsetOnAndKeepsZ) {
  engine::Player player;  // the geometry's list pools
  toolkit::UIGeometry g;
  for (const Vector3& v : {Vector3(1, 0, 5), Vector3(0, 1, 0), Vector3(2, 2, -1)}) {
    g.AddRichVert(v, engine::Color32(255, 255, 255, 255), 0, 0);
  }
  // A quarter turn, then (10, 0).
  TransfromVerts(g, Matrix2D::TR(10, 0, 90), 1);
  const std::vector<Vector3>& v = g.verts();
  EXPECT_EQ(v[0], Vector3(1, 0, 5)) << "before the offset";
  EXPECT_NEAR(v[1].x, 9, 1e-6f);
  EXPECT_NEAR(v[1].y, 0, 1e-6f);
  EXPECT_NEAR(v[2].x, 8, 1e-6f);
  EXPECT_NEAR(v[2].y, 2, 1e-6f);
  EXPECT_EQ(v[2].z, -1);
  EXPECT_THROW(TransfromVerts(g, Matrix2D::identity(), -1), std::out_of_range);
}

}  // namespace
}  // namespace orlith::test
