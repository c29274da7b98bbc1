// ui/graphics/rich_graphic.h
#pragma once
// RichGraphic: the base of the framework's canvas graphics that draw with the one
// rich shader ("Orlith/UI/Rich") through one of two shared materials (normal and
// additive), so graphics with different textures batch together. Each rebuild
// stamps the rich parameters (texture slot, grey, rounding, wrap mode and the UV
// region) on every vertex through the shared RichVertexHelper.
//
// A packable graphic with a texture takes part in run-time packing: the packer
// copies its texture into a shared page and tells it the page and the matrix into
// it. Only pages 0..3 have shader slots ("_PackTex1".."_PackTex4"); on a later page
// (the packer makes up to 8) or with a material of its own the graphic draws its
// own texture from slot 0. The shared materials take the packer's pages through a
// native page listener. Main thread only.

#include <cstdint>

#include "assets/packing/packable.h"
#include "core/matrix2d.h"
#include "platform/canvas/mask.h"
#include "platform/engine/enum_info.h"
#include "ui/graphics/rich_vertex_helper.h"

namespace orlith {

enum class UVWrapMode : int32_t { None = 0, Repeat = 1, Clamp = 2, Mirror = 3, MirrorOnce = 4 };
ENGINE_DECLARE_ENUM(UVWrapMode);

enum class UIFlip : int32_t { Nothing = 0, Left = 1, Right = 2, Horizontally = 3, Vertically = 4, Both = 5 };
ENGINE_DECLARE_ENUM(UIFlip);

// The rectangle (uMin, vMin)-(uMax, vMax) laid on quad corners 0..3 (0 = (-x, -y),
// 1 = (-x, +y), 2 = (+x, +y), 3 = (+x, -y)) by a flip; values outside 1..5 lay it
// as Nothing.
void FlipCorners(UIFlip flip, float uMin, float vMin, float uMax, float vMax, engine::Vector2 (&out)[4]);

class RichGraphic : public canvas::MaskableGraphic, public IPackable {
  ENGINE_OBJECT(RichGraphic, canvas::MaskableGraphic)

 public:
  // The packed pages with a shader slot.
  static constexpr int32_t kPackSlots = 4;

  // The shared vertex list; one graphic is rebuilt at a time.
  static RichVertexHelper& vertexHelper();
  // Made on first request; the normal one then takes the current pages.
  static engine::Ref<engine::Material> defaultGraphicMaterial();
  // A copy of the normal one blending source-alpha, one ("_SrcBlend" 5, "_DstBlend" 1).
  static engine::Ref<engine::Material> addtiveGraphicMaterial();
  static bool IsDefaultMaterial(const engine::Material* material);
  // Puts the packer's pages 0..3 on the shared materials (the argument is unused).
  static void OnPackTextureChanged(bool rebuild);
  // Forgets the shared materials and the page listener (tests).
  static void ResetForTests();

  bool addtive() const { return mAddtive; }
  void set_addtive(bool value);
  UVWrapMode uvWrapMode() const { return mUVWrapMode; }
  void set_uvWrapMode(UVWrapMode value);
  // True for Repeat; writing false sets Clamp whatever the mode was.
  bool uvRepeat() const { return mUVWrapMode == UVWrapMode::Repeat; }
  void set_uvRepeat(bool value);
  // Clamped to 0..1; NaN stores 0.
  float gray() const { return mGray; }
  void set_gray(float value);
  float round() const { return mRound; }
  void set_round(float value);

  bool packable() const override { return mPackable; }
  virtual void set_packable(bool value);
  // The source texture; the base has none and refuses a write
  // (engine::NotImplementedError).
  engine::Texture* texture() const override { return nullptr; }
  virtual void set_texture(engine::Ref<engine::Texture> texture);
  void OnPackTexture(int32_t texId, const Matrix2D& m2d) override;
  engine::Object* PackableObject() override { return this; }

  // Packed on a page with a shader slot and drawing with a shared material.
  bool hasPacked() const;
  int32_t packTexID() const { return mPackTexID; }
  const Matrix2D& packMatrix() const { return mPackMatrix; }

  engine::Ref<engine::Material> defaultMaterial() const override;
  // The first page when packed, else the texture, else white.
  engine::Ref<engine::Texture> mainTexture() const override;
  virtual engine::Rect GetUVRegion() const { return {0, 0, 1, 1}; }

 protected:
  RichGraphic() = default;
  void OnEnable() override;
  void OnDisable() override;
  void UpdateGeometry() override;
  void UpdateMaterial() override;
  // Raises "please use OnPopulateMesh(RichVertexHelper vh) in rich graphic".
  void OnPopulateMesh(canvas::VertexHelper& vh) override;
  // The base: one rectangle over the pixel-adjusted rect, UV (0, 0, 1, 1).
  virtual void OnPopulateMesh(RichVertexHelper& vh);
  // What the graphic samples: the first page when packed, else its own texture;
  // never the white fallback.
  engine::Texture* drawnTexture() const;
  // A subclass's texture write: the same object does nothing; otherwise the field
  // takes it and, unless the graphic is packable and the packer takes it (the
  // packer's call then marks what it needs), the vertices and material are marked.
  void StoreTexture(engine::Ref<engine::Texture>& field, engine::Ref<engine::Texture> value);

  bool mAddtive = false;
  UVWrapMode mUVWrapMode = UVWrapMode::None;
  float mGray = 0;
  float mRound = 0;
  bool mPackable = false;
  int32_t mPackTexID = -1;
  Matrix2D mPackMatrix;

 private:
  void StampParameters(RichVertexHelper& vh) const;
};

}  // namespace orlith
