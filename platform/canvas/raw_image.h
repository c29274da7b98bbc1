// platform/canvas/raw_image.h
#pragma once
// RawImage: a texture drawn over the rectangle, the part of it given by uvRect
// (texture coordinates; (0, 0, 1, 1) the whole). Without a texture it draws the
// material's main texture, else white. Main thread only.

#include "platform/canvas/mask.h"

namespace canvas {

class RawImage : public MaskableGraphic {
  ENGINE_OBJECT(RawImage, MaskableGraphic)

 public:
  RawImage() = default;

  engine::Ref<engine::Texture> texture() const { return texture_; }
  void set_texture(engine::Ref<engine::Texture> texture);
  engine::Rect uvRect() const { return uvRect_; }
  void set_uvRect(engine::Rect r);
  engine::Ref<engine::Texture> mainTexture() const override;
  // The rectangle's size becomes the texture's shown part in pixels.
  void SetNativeSize() override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  bool PopulatesRectQuad(RectQuad& quad) const override;
  void ReleaseHeld() override;

 private:
  engine::Ref<engine::Texture> texture_;
  engine::Rect uvRect_{0, 0, 1, 1};
};

}  // namespace canvas
