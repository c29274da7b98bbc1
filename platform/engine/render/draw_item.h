// platform/engine/render/draw_item.h
#pragma once
// What the rasteriser draws: one indexed triangle list with its material, texture,
// clip rectangle, stencil use and alpha, and where it sorts in the frame. Plain
// data; main thread only (it holds engine Refs).

#include <cstdint>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/camera.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"

namespace engine {

class Mesh;

// Stencil levels nest masks: a mask at level n writes n where its parent (n - 1)
// is, what it masks tests for n, and the mask is taken away by erasing n back to
// n - 1 over the same shape.
enum class StencilMode : uint8_t {
  Off,    // the stencil is neither read nor written
  Test,   // drawn only where the stencil equals the level
  Write,  // where the stencil equals level - 1: drawn (when colorWrite) and set to level
  Erase,  // where the stencil equals the level: set to level - 1; no colour
};

struct DrawItem {
  // Positions in target pixels: x right, y up from the bottom edge, as screen
  // points (z is not used). Callers put world items through their camera first.
  std::vector<Vector3> vertices;
  // Three per triangle; a triangle with an index outside the vertices is skipped.
  std::vector<int32_t> indices;
  // Empty (all zero), or one per vertex. uv0.xy samples the texture; on the rich
  // shader uv0.zw and uv1 carry the rich channels (rich_encoding.h).
  std::vector<Vector4> uv0;
  std::vector<Vector4> uv1;
  // Empty (all white), or one per vertex.
  std::vector<Color32> colors;

  // None draws as "Orlith/UI/Default" would: alpha blended, white tint.
  Ref<Material> material;
  // Slot 0; none takes the material's main texture; none there either is white.
  Ref<Texture> texture;
  // Where set, its red channel (at the same texture coordinates) multiplies alpha.
  Ref<Texture> alphaTexture;

  // Pixels whose centre lies outside the rectangle are not drawn; with a softness
  // (pixels per axis) alpha fades in over that distance from each edge.
  bool clip = false;
  Rect clipRect;
  Vector2 clipSoftness;

  StencilMode stencil = StencilMode::Off;
  uint8_t stencilLevel = 0;
  bool colorWrite = true;  // false: a mask that shapes the stencil but is not seen

  // Multiplies every vertex alpha; clamped to 0..1 when drawn.
  float alpha = 1.0f;

  // Ordering: per camera (none: the overlay, drawn after every camera), then
  // sorting order, render queue, submission.
  Ref<Camera> camera;
  int32_t sortingOrder = 0;
  int32_t renderQueue = -1;  // negative: the material's (3000 without a material)

  // The mesh's vertices, triangles, uv channels 0 and 1 and colours, replacing
  // this item's geometry.
  void SetGeometry(const Mesh& mesh);
};

}  // namespace engine
