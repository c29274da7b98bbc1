// game/effects/mesh_2d.h
#pragma once
// Mesh2D: the corners of a flat polygon in its object's local x-y plane, and the
// mesh built from them: a fan from corner 0 (right for convex polygons and for
// those every corner can see from corner 0), uvs mapping the polygon's bounding
// box, symmetric about the origin, onto the whole texture, normals along +z.
// The corners and built meshes come from content. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/assets/mesh.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"

namespace orlith {

class Mesh2D : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Mesh2D, engine::ScriptBehaviour)

 public:
  Mesh2D() = default;

  // Kept for scenes that set it; there is no scene view here to outline in.
  bool showGizmos = true;
  std::string meshName = "New Mesh";
  std::vector<engine::Vector2> points{3};

  // Appends a copy of the last corner ((0, 0) for none). The name is the scripts'.
  void AddNewPoiint();
  // Nothing out of range or below 4 corners.
  void RemovePoint(int32_t index);
  // Every corner within 1e-10 squared of `point` (below 4 corners nothing); this
  // may leave fewer than 3 corners (kept).
  void RemovePoint(engine::Vector2 point);
  engine::Vector2 GetPoint(int32_t index) const;
  void SetPoint(int32_t index, engine::Vector2 value);
  int32_t PointCount() const { return static_cast<int32_t>(points.size()); }
  std::vector<engine::Vector2>& Positions() { return points; }

  // A new mesh named meshName; empty for 2 corners or fewer.
  engine::Ref<engine::Mesh> BuildMesh() const;
};

}  // namespace orlith
