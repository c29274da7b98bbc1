// platform/engine/render/graphics.h
#pragma once
// Immediate drawing into render textures: a current target, a drawing transform
// that can be saved and restored, textured rectangles and whole-texture blits.
// Writes are plain copies (no blending), nearest-pixel (exact when sizes match),
// clipped to the target. The texture-pack rotation shader turns the source a
// quarter counter-clockwise into its rectangle; every other material copies it
// upright. Main thread only.

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/render_texture.h"
#include "platform/engine/math/rect.h"

namespace engine {

class Graphics {
 public:
  // Where drawing goes; none stops drawing.
  static void SetRenderTarget(RenderTexture* target);
  static RenderTexture* renderTarget();

  // Saves and restores the drawing transform (a stack).
  static void PushMatrix();
  static void PopMatrix();
  // The drawing area: x from left to right, y from bottom to top, over the whole
  // target. LoadPixelMatrix() is (0, width, height, 0) of the current target: pixels,
  // x left to right and y top to bottom.
  static void LoadPixelMatrix(float left, float right, float bottom, float top);
  static void LoadPixelMatrix();

  // Copies the texture into the rectangle (drawing units) of the current target.
  static void DrawTexture(const Rect& rect, const Texture* texture, const Material* material = nullptr);
  // The whole source over the whole destination.
  static void Blit(const Texture* source, RenderTexture* dest);

  // Forgets the target and every saved transform (tests).
  static void Reset();
};

}  // namespace engine
