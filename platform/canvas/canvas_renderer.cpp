/*
 * Stores the geometry and materials that a canvas renderer keeps for drawing. Geometry comes in as
 * a copy through SetMesh or as a storage swap through TakeMesh, and lands in a mesh the renderer
 * creates when it has no live one. Clear empties that mesh but keeps it for refilling, while
 * ReleaseHeld lets go of it as well.
 */
#include "platform/canvas/canvas_renderer.h"

#include <algorithm>

#include "platform/engine/reflection.h"

namespace canvas {

ENGINE_DEFINE_TYPE(CanvasRenderer, "Engine.CanvasRenderer", "Engine.UIModule")

ENGINE_REFLECT(CanvasRenderer) {
  r.Property("materialCount", &CanvasRenderer::materialCount, &CanvasRenderer::set_materialCount);
  r.Property("cull", &CanvasRenderer::cull, &CanvasRenderer::set_cull);
  // Given no setter, so reflection can read the depth but not write it.
  r.Property("absoluteDepth", &CanvasRenderer::absoluteDepth);
  r.Method("GetAlpha", &CanvasRenderer::GetAlpha);
  r.Method("SetAlpha", &CanvasRenderer::SetAlpha);
  r.Method("GetColor", &CanvasRenderer::GetColor);
  r.Method("SetColor", &CanvasRenderer::SetColor);
  r.Method("Clear", &CanvasRenderer::Clear);
}

// A negative count acts as 0; shrinking drops materials from the end and growing adds empty slots.
void CanvasRenderer::set_materialCount(int32_t count) { materials_.resize(static_cast<size_t>(std::max(count, 0))); }

void CanvasRenderer::SetMaterial(engine::Ref<engine::Material> material, int32_t index) {
  if (index < 0) return;
  // Index 2 on an empty list makes three slots, the first two left empty.
  if (static_cast<size_t>(index) >= materials_.size()) materials_.resize(static_cast<size_t>(index) + 1);
  materials_[static_cast<size_t>(index)] = std::move(material);
}

engine::Ref<engine::Material> CanvasRenderer::GetMaterial(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= materials_.size()) return {};
  return materials_[static_cast<size_t>(index)];
}

void CanvasRenderer::SetMesh(const engine::Mesh* mesh) {
  if (!mesh) {
    if (mesh_.Live()) mesh_->Clear();
    return;
  }
  if (!mesh_.Live()) mesh_ = engine::Mesh::Create("CanvasRenderer");
  engine::Mesh& m = *mesh_;
  m.Clear();
  // Vertices go in before the triangles that index them; of the UV channels, 0 to 3 are copied.
  m.set_vertices(mesh->vertices());
  m.set_colors32(mesh->colors32());
  for (int c = 0; c < 4; ++c) m.SetUVs(c, mesh->GetUVs(c));
  m.set_triangles(mesh->triangles());
}

void CanvasRenderer::TakeMesh(engine::Mesh& worker) { meshToFill().SwapGeometry(worker); }

engine::Mesh& CanvasRenderer::MakeMesh() {
  // Replaces the reference, so a pointer taken earlier from mesh() no longer names this renderer's
  // mesh.
  mesh_ = engine::Mesh::Create("CanvasRenderer");
  return *mesh_.Raw();
}

void CanvasRenderer::Clear() {
  if (mesh_.Live()) mesh_->Clear();
  materials_.clear();
  texture_ = {};
  alphaTexture_ = {};
}

void CanvasRenderer::ReleaseHeld() {
  materials_.clear();
  texture_ = {};
  alphaTexture_ = {};
  mesh_ = {};
  Component::ReleaseHeld();
}

}  // namespace canvas
