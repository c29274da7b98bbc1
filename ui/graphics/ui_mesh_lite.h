// ui/graphics/ui_mesh_lite.h
#pragma once
// UIMeshLite: a ready-made mesh shown in the canvas as it is: the renderer takes
// the mesh itself, with the graphic's ordinary material and an optional texture;
// colour, rectangle and mesh modifiers do not apply and nothing is packed. Without
// a mesh the renderer's geometry is dropped and its materials kept. Main thread
// only.

#include "platform/canvas/mask.h"
#include "platform/engine/assets/mesh.h"

namespace orlith {

class UIMeshLite : public canvas::MaskableGraphic {
  ENGINE_OBJECT(UIMeshLite, canvas::MaskableGraphic)

 public:
  UIMeshLite() = default;

  const engine::Ref<engine::Texture>& texture() const { return mTex; }
  void set_texture(engine::Ref<engine::Texture> texture);
  const engine::Ref<engine::Mesh>& mesh() const { return mMesh; }
  void set_mesh(engine::Ref<engine::Mesh> mesh);
  // The texture, else the material's main texture, else none.
  engine::Ref<engine::Texture> mainTexture() const override;
  // Collapsed anchors and the mesh's width and height (twice the bounds' extents).
  void SetNativeSize() override;

 protected:
  void UpdateGeometry() override;
  void ReleaseHeld() override;

 private:
  engine::Ref<engine::Texture> mTex;
  engine::Ref<engine::Mesh> mMesh;
};

}  // namespace orlith
