// platform/canvas/canvas_renderer.h
#pragma once
// CanvasRenderer: what a canvas graphic hands to drawing — its mesh (copied, so
// the graphics' shared worker mesh can be reused), materials, texture, alpha
// texture, colour and alpha. The alpha is kept as set, even beyond 0..1, so a fade
// can be read back; drawing clamps it. A culled renderer draws nothing. Main
// thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/component.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"

namespace canvas {

class CanvasRenderer : public engine::Component {
  ENGINE_OBJECT(CanvasRenderer, engine::Component)

 public:
  CanvasRenderer() = default;

  int32_t materialCount() const { return static_cast<int32_t>(materials_.size()); }
  void set_materialCount(int32_t count);
  // Out of range: set grows the list, get reads none.
  void SetMaterial(engine::Ref<engine::Material> material, int32_t index);
  engine::Ref<engine::Material> GetMaterial(int32_t index = 0) const;
  void SetTexture(engine::Ref<engine::Texture> texture) { texture_ = std::move(texture); }
  const engine::Ref<engine::Texture>& texture() const { return texture_; }
  void SetAlphaTexture(engine::Ref<engine::Texture> texture) { alphaTexture_ = std::move(texture); }
  const engine::Ref<engine::Texture>& alphaTexture() const { return alphaTexture_; }

  // Copies the mesh's geometry (none: no geometry).
  void SetMesh(const engine::Mesh* mesh);
  // The worker's geometry becomes this renderer's without a copy; the worker gets
  // this renderer's old geometry, whose storage its next fill reuses.
  void TakeMesh(engine::Mesh& worker);
  const engine::Mesh* mesh() const { return mesh_.Get(); }
  // Its own mesh when it has a live one, for a graphic to rewrite in place.
  engine::Mesh* liveMesh() {
    engine::Mesh* mesh = mesh_.Raw();  // read once
    return mesh && !mesh->destroyed() ? mesh : nullptr;
  }
  // Its own mesh (made on first use), for a graphic to fill in place.
  engine::Mesh& meshToFill() { return mesh_.Live() ? *mesh_.Raw() : MakeMesh(); }
  bool hasGeometry() const { return mesh_.Live() && mesh_->vertexCount() > 0; }
  // Drops geometry, materials and textures.
  void Clear();

  engine::Color color() const { return color_; }
  void SetColor(engine::Color c) { color_ = c; }
  engine::Color GetColor() const { return color_; }
  float GetAlpha() const { return alpha_; }
  void SetAlpha(float alpha) { alpha_ = alpha; }

  bool cull() const { return cull_; }
  void set_cull(bool cull) { cull_ = cull; }

  // Limits drawing to a rectangle in target pixels (set by rect masks in the
  // clipping stage, so it is current for the frame's drawing); the softness (pixels
  // per axis) fades alpha in from its edges.
  void EnableRectClipping(engine::Rect rect) {
    clipRect_ = rect;
    hasRectClipping_ = true;
  }
  void DisableRectClipping() { hasRectClipping_ = false; }
  bool hasRectClipping() const { return hasRectClipping_; }
  engine::Rect clipRect() const { return clipRect_; }
  engine::Vector2 clippingSoftness() const { return clipSoftness_; }
  void set_clippingSoftness(engine::Vector2 softness) { clipSoftness_ = softness; }

  // The place in its canvas's drawing order, from the last drawing pass (-1:
  // not drawn).
  int32_t absoluteDepth() const { return absoluteDepth_; }
  void set_absoluteDepth(int32_t depth) { absoluteDepth_ = depth; }

 protected:
  void ReleaseHeld() override;

 private:
  engine::Mesh& MakeMesh();

  // First: a graphic's rebuild reads it and the object's destroyed flag alone.
  engine::Ref<engine::Mesh> mesh_;
  std::vector<engine::Ref<engine::Material>> materials_;
  engine::Ref<engine::Texture> texture_;
  engine::Ref<engine::Texture> alphaTexture_;
  engine::Color color_ = engine::Color::white;
  float alpha_ = 1.0f;
  bool cull_ = false;
  bool hasRectClipping_ = false;
  engine::Rect clipRect_;
  engine::Vector2 clipSoftness_;
  int32_t absoluteDepth_ = -1;
};

}  // namespace canvas
