#include "platform/canvas/vertex_helper.h"

#include "platform/engine/log.h"

namespace canvas {

void VertexHelper::Clear() {
  vertices_.clear();
  indices_.clear();
}

void VertexHelper::AddVert(engine::Vector3 position, engine::Color32 color, engine::Vector4 uv0) {
  // A copy of a made vertex: emplace_back() would zero the whole record first.
  static const UIVertex kDefault;
  UIVertex& v = vertices_.emplace_back(kDefault);
  v.position = position;
  v.color = color;
  v.uv0 = uv0;
}

void VertexHelper::AddTriangle(int i0, int i1, int i2) {
  indices_.push_back(i0);
  indices_.push_back(i1);
  indices_.push_back(i2);
}

void VertexHelper::AddUIVertexQuad(std::span<const UIVertex, 4> quad) {
  int base = currentVertCount();
  vertices_.insert(vertices_.end(), quad.begin(), quad.end());
  AddTriangle(base, base + 1, base + 2);
  AddTriangle(base + 2, base + 3, base);
}

void VertexHelper::AddUIVertexStream(std::span<const UIVertex> vertices, std::span<const int32_t> indices) {
  int base = currentVertCount();
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  for (int32_t i : indices) indices_.push_back(base + i);
}

void VertexHelper::AddUIVertexTriangleStream(std::span<const UIVertex> stream) {
  size_t whole = stream.size() - stream.size() % 3;
  int base = currentVertCount();
  vertices_.insert(vertices_.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(whole));
  for (size_t i = 0; i < whole; ++i) indices_.push_back(base + static_cast<int32_t>(i));
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& out) const {
  out.clear();
  out.reserve(indices_.size());
  for (int32_t i : indices_) {
    if (i >= 0 && i < currentVertCount()) out.push_back(vertices_[static_cast<size_t>(i)]);
  }
}

void VertexHelper::FillMesh(engine::Mesh& mesh) const {
  if (vertices_.size() > static_cast<size_t>(kMaxVertices)) {
    mesh.Clear();
    engine::Log::Error("Mesh can not have more than 65000 vertices");
    return;
  }
  // Written in place: a mesh filled every frame keeps its storage.
  size_t n = vertices_.size();
  engine::Mesh::Channels ch = mesh.BeginWrite(n);
  for (size_t i = 0; i < n; ++i) {
    const UIVertex& v = vertices_[i];
    ch.vertices[i] = v.position;
    ch.colors[i] = v.color;
    ch.uv[i] = engine::Vector2(v.uv0.x, v.uv0.y);
    ch.uvs[0][i] = v.uv0;
    ch.uvs[1][i] = v.uv1;
    ch.uvs[2][i] = v.uv2;
    ch.uvs[3][i] = v.uv3;
  }
  if (!mesh.AssignTriangles(indices_)) mesh.Clear();
}

}  // namespace canvas
