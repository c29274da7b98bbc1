/*
 * Keeps an editable list of 2D points and turns it into a flat mesh on request. The editing
 * methods change only the list, so a mesh built earlier does not follow them; BuildMesh has to be
 * called again. Indices outside the list are ignored, or read as a default point.
 */
#include "game/effects/mesh_2d.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/reflection.h"

namespace orlith {

using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_TYPE(Mesh2D, "Mesh2D", "Game")

ENGINE_REFLECT(Mesh2D) {
  r.Field("showGizmos", &Mesh2D::showGizmos);
  r.Field("meshName", &Mesh2D::meshName);
  r.Field("points", &Mesh2D::points);
}

// The new point starts on top of the last one, so the outline keeps its shape until it is moved.
void Mesh2D::AddNewPoiint() { points.push_back(points.empty() ? Vector2() : points.back()); }

void Mesh2D::RemovePoint(int32_t index) {
  // With fewer than four points nothing is removed, so removal by index leaves at least the three
  // a triangle needs.
  if (index < 0 || static_cast<size_t>(index) >= points.size() || points.size() < 4) return;
  points.erase(points.begin() + index);
}

void Mesh2D::RemovePoint(Vector2 point) {
  if (points.size() < 4) return;
  std::erase_if(points, [point](const Vector2& p) {
    const float dx = p.x - point.x, dy = p.y - point.y;
    // The squared distance is compared, so points closer than 0.00001 match, and every match goes,
    // duplicates included.
    return dx * dx + dy * dy < 1e-10f;
  });
}

Vector2 Mesh2D::GetPoint(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= points.size()) return {};
  return points[static_cast<size_t>(index)];
}

void Mesh2D::SetPoint(int32_t index, Vector2 value) {
  if (index < 0 || static_cast<size_t>(index) >= points.size()) return;
  points[static_cast<size_t>(index)] = value;
}

engine::Ref<engine::Mesh> Mesh2D::BuildMesh() const {
  engine::Ref<engine::Mesh> mesh = engine::Mesh::Create(meshName);
  const std::vector<Vector2>& p = points;
  // Two points or fewer span no area: the result is a mesh with the name but no geometry.
  if (p.size() <= 2) return mesh;
  float hx = 0, hy = 0;
  for (const Vector2& c : p) {
    hx = std::max(hx, std::fabs(c.x));
    hy = std::max(hy, std::fabs(c.y));
  }
  std::vector<Vector3> vertices;
  std::vector<Vector2> uv;
  for (const Vector2& c : p) {
    vertices.emplace_back(c.x, c.y, 0.0f);
    // Maps each axis from -h..h to 0..1 around the origin: with hx 50, x -50 gives 0 and x 25
    // gives 0.75. An axis without extent gives 0, which avoids dividing by zero.
    uv.emplace_back(hx == 0 ? 0.0f : c.x * 0.5f / hx + 0.5f, hy == 0 ? 0.0f : c.y * 0.5f / hy + 0.5f);
  }
  std::vector<int32_t> triangles;
  // A fan around point 0: five points give (0, 1, 2), (0, 2, 3) and (0, 3, 4). It fills the
  // outline correctly when all of it can be seen from that point, as in a convex shape.
  for (int32_t k = 0; k + 2 < static_cast<int32_t>(p.size()); ++k) triangles.insert(triangles.end(), {0, k + 1, k + 2});
  mesh->set_vertices(std::move(vertices));
  mesh->set_uv(std::move(uv));
  mesh->set_normals(std::vector<Vector3>(p.size(), Vector3(0, 0, 1)));
  mesh->set_triangles(std::move(triangles));
  return mesh;
}

}  // namespace orlith
