/*
 * Replaces the item's five geometry arrays from a mesh; material, clipping, stencil and ordering
 * fields stay untouched.
 */
#include "platform/engine/render/draw_item.h"

#include "platform/engine/assets/mesh.h"

namespace engine {

void DrawItem::SetGeometry(const Mesh& mesh) {
  vertices = mesh.vertices();
  indices = mesh.triangles();
  uv0 = mesh.GetUVs(0);
  uv1 = mesh.GetUVs(1);
  colors = mesh.colors32();
}

}  // namespace engine
