// ui/graphics/ui_raw_image.h
#pragma once
// UIRawImage: a texture (or the mUVRect part of it) drawn over the rectangle as one
// quad with the rich shader. Packed, the UVs go through the packing matrix; a page
// entry the packer turned a quarter is drawn with its corners mapped one by one,
// so the picture stays upright. Without a texture (its own or a packed page) it
// draws nothing. Main thread only.

#include "ui/graphics/rich_graphic.h"

namespace orlith {

class UIRawImage : public RichGraphic {
  ENGINE_OBJECT(UIRawImage, RichGraphic)

 public:
  UIRawImage() = default;

  engine::Texture* texture() const override { return mTex.Live() ? mTex.Get() : nullptr; }
  void set_texture(engine::Ref<engine::Texture> texture) override;
  engine::Rect uvRect() const { return mUVRect; }
  void set_uvRect(engine::Rect value);
  engine::Rect uvRegion() const { return mUVRegion; }
  void set_uvRegion(engine::Rect value);
  engine::Rect GetUVRegion() const override { return mUVRegion; }
  // The shown part of the texture in pixels, halves to even.
  void SetNativeSize() override;

 protected:
  using RichGraphic::OnPopulateMesh;
  void OnPopulateMesh(RichVertexHelper& vh) override;
  void ReleaseHeld() override;

 private:
  engine::Ref<engine::Texture> mTex;
  engine::Rect mUVRect{0, 0, 1, 1};
  engine::Rect mUVRegion{0, 0, 1, 1};
};

}  // namespace orlith
