// platform/canvas/vertex_helper.h
#pragma once
// VertexHelper: the vertex list graphics populate. Vertices carry a position, a
// Color32, four 4-vector texture channels, a normal and a tangent; the index list
// holds three entries per triangle and is open to subclasses that append indices
// of their own. FillMesh refuses a list over kMaxVertices (logged, empty mesh).
// Main thread only.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/assets/mesh.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"

namespace canvas {

struct UIVertex {
  engine::Vector3 position;
  engine::Color32 color = engine::Color32(255, 255, 255, 255);
  engine::Vector4 uv0, uv1, uv2, uv3;
  engine::Vector3 normal{0, 0, -1};
  engine::Vector4 tangent{1, 0, 0, -1};
};

class VertexHelper {
 public:
  static constexpr int kMaxVertices = 65000;

  VertexHelper() = default;
  virtual ~VertexHelper() = default;

  void Clear();
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }

  void AddVert(const UIVertex& v) { vertices_.push_back(v); }
  void AddVert(engine::Vector3 position, engine::Color32 color, engine::Vector4 uv0);
  void AddTriangle(int i0, int i1, int i2);
  // Four corners (v0..v3 around the quad): two triangles 0-1-2, 2-3-0.
  void AddUIVertexQuad(std::span<const UIVertex, 4> quad);
  // Vertices with their own indices (relative to the first vertex added here).
  void AddUIVertexStream(std::span<const UIVertex> vertices, std::span<const int32_t> indices);
  // Unindexed triangles, three vertices each (a partial last one is dropped).
  void AddUIVertexTriangleStream(std::span<const UIVertex> stream);
  // The content as a flat triangle stream, shared vertices repeated.
  void GetUIVertexStream(std::vector<UIVertex>& out) const;

  void PopulateUIVertex(UIVertex& v, int i) const { v = vertices_.at(static_cast<size_t>(i)); }
  void SetUIVertex(const UIVertex& v, int i) { vertices_.at(static_cast<size_t>(i)) = v; }
  const std::vector<UIVertex>& vertices() const { return vertices_; }

  // Replaces the mesh's content with this list; over kMaxVertices the mesh is
  // left empty and an error logged.
  void FillMesh(engine::Mesh& mesh) const;

 protected:
  std::vector<UIVertex> vertices_;
  std::vector<int32_t> indices_;
};

}  // namespace canvas
