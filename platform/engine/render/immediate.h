// platform/engine/render/immediate.h
#pragma once
// Immediate quads: drawing by hand after a camera has rendered (OnPostRender).
// Between Begin and End every Vertex call records one corner with the current
// colour and texture coordinate; four corners in a row make one quad (a trailing
// incomplete quad is dropped). Positions go through the matrix current at Begin:
// the projection times the model view. LoadOrtho makes the projection map 0..1 on
// both axes onto the target camera's pixel rect (the screen for the overlay),
// origin bottom-left; with the identity projection positions are pixels.
//
// The quads of each Begin/End become one draw item of the target camera (none:
// the overlay), after that camera's own items and so before every overlay canvas,
// textured by the pass's material times the vertex colour. Draw items are built
// only for frames that are drawn (RenderFrame sources); other frames cost the
// recording alone, which allocates nothing once its buffers have grown.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/engine/assets/material.h"
#include "platform/engine/camera.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/matrix4x4.h"

namespace engine {

class Immediate {
 public:
  // Saves and restores both matrices; a pop with nothing saved is logged and
  // ignored.
  static void PushMatrix();
  static void PopMatrix();
  // The projection over 0..1 of the target (see above); the model view is kept.
  static void LoadOrtho();
  // Both matrices to the identity.
  static void LoadIdentity();
  static void MultMatrix(const Matrix4x4& m);  // model view = model view * m

  // The camera the next Begin records for; none is the overlay.
  static void SetCamera(Ref<Camera> camera);
  // The material of the quads that the next Begin records (none draws as the
  // canvas default: white, alpha blended).
  static void SetPass(Ref<Material> material);

  static void Begin();
  static void End();
  static void Color(const engine::Color& color);
  static void Color(Color32 color);
  static void TexCoord2(float u, float v);
  static void Vertex3(float x, float y, float z);
  // Many corners at once, each (u, v, x, y) as TexCoord2(u, v) then Vertex3(x, y, 0).
  static void Vertices(std::span<const Vector4> uvxy);

  // Corners recorded for the coming Render stage (tests and tools).
  static size_t recordedVertexCount();
};

}  // namespace engine
