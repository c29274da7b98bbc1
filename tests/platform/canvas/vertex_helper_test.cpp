#include "platform/canvas/vertex_helper.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace canvas {
namespace {

using engine::Vector3;
using engine::Vector4;

UIVertex At(float x, float y) {
  UIVertex v;
  v.position = {x, y, 0};
  v.uv1 = {x, y, 1, 2};
  return v;
}

TEST(VertexHelper, QuadsStreamsAndTriangleStreamsIndexFromWhereTheyStart) {
  VertexHelper vh;
  const UIVertex quad[4] = {At(0, 0), At(0, 1), At(1, 1), At(1, 0)};
  vh.AddUIVertexQuad(quad);
  const UIVertex tri[3] = {At(5, 5), At(6, 5), At(5, 6)};
  const int32_t triIndices[3] = {0, 2, 1};
  vh.AddUIVertexStream(tri, triIndices);
  const UIVertex stream[4] = {At(7, 7), At(8, 7), At(7, 8), At(9, 9)};  // the 4th has no triangle
  vh.AddUIVertexTriangleStream(stream);
  EXPECT_EQ(vh.currentVertCount(), 10);
  EXPECT_EQ(vh.currentIndexCount(), 12);

  std::vector<UIVertex> flat;
  vh.GetUIVertexStream(flat);
  ASSERT_EQ(flat.size(), 12u);
  const Vector3 want[] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {5, 5, 0}, {5, 6, 0},
                          {6, 5, 0}, {7, 7, 0}, {8, 7, 0}, {7, 8, 0}};
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(flat[i].position, want[i]) << i;

  engine::Player player;
  auto mesh = engine::Mesh::Create();
  vh.FillMesh(*mesh);
  EXPECT_EQ(mesh->vertexCount(), 10);
  EXPECT_EQ(mesh->triangles().size(), 12u);
  EXPECT_EQ(mesh->GetUVs(1)[4], Vector4(5, 5, 1, 2));
  EXPECT_EQ(mesh->colors32()[0], engine::Color32(255, 255, 255, 255));
  vh.Clear();
  EXPECT_EQ(vh.currentVertCount(), 0);
  EXPECT_EQ(vh.currentIndexCount(), 0);
}

TEST(VertexHelper, MoreThan65000VerticesFillAnEmptyMeshWithAnError) {
  engine::Player player;
  auto mesh = engine::Mesh::Create();
  for (int n : {VertexHelper::kMaxVertices, VertexHelper::kMaxVertices + 1}) {
    SCOPED_TRACE(n);
    VertexHelper vh;
    for (int i = 0; i < n; ++i) vh.AddVert(At(static_cast<float>(i), 0));
    vh.AddTriangle(0, 1, 2);
    engine::LogCapture log;
    vh.FillMesh(*mesh);
    bool over = n > VertexHelper::kMaxVertices;
    EXPECT_EQ(mesh->vertexCount(), over ? 0 : n);
    EXPECT_EQ(log.Contains(engine::LogType::Error, "65000"), over);
  }
}

}  // namespace
}  // namespace canvas
