// platform/toolkit/draw_call.h
#pragma once
// DrawCall: the geometry of neighbouring widgets of one panel that share material,
// main texture and shader, in panel space, as the widgets' WriteToBuffers left it.
// Owned by its panel and reused across rebuilds; pointers to it are valid until
// the panel rebuilds or goes. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/render/draw_item.h"

namespace toolkit {

class Panel;
enum class Clipping : int32_t;

class DrawCall {
 public:
  DrawCall() = default;
  ~DrawCall();
  DrawCall(const DrawCall&) = delete;
  DrawCall& operator=(const DrawCall&) = delete;

  // Settable in place: the next draw uses them (batching keys stay as built).
  const engine::Ref<engine::Material>& baseMaterial() const { return material_; }
  void set_baseMaterial(engine::Ref<engine::Material> m);
  const engine::Ref<engine::Texture>& mainTexture() const { return texture_; }
  void set_mainTexture(engine::Ref<engine::Texture> t) { texture_ = std::move(t); }
  const engine::Ref<engine::Shader>& shader() const { return shader_; }
  void set_shader(engine::Ref<engine::Shader> s);
  // What drawing uses: the base material, or one made for the shader when only a
  // shader is set, or none (the canvas default look).
  engine::Ref<engine::Material> dynamicMaterial() const;

  // The panel's starting queue plus this call's index in the panel.
  int32_t renderQueue = 3000;
  // Continued across panels of one sorting order so a deeper panel always draws
  // above (see Panel); what the draw item sorts by.
  int32_t finalRenderQueue = 3000;
  int32_t sortingOrder = 0;
  int32_t widgetCount = 0;
  Panel* panel = nullptr;

  std::vector<engine::Vector3> verts;
  std::vector<engine::Vector4> uvs;
  std::vector<engine::Color32> cols;
  std::vector<engine::Vector3> norms;
  std::vector<engine::Vector4> tans;
  std::vector<engine::Vector4> uv2;
  std::vector<int32_t> indices;

  void ClearGeometry();
  // The draw item, in target pixels (through the panel's camera when it has one);
  // the panel's clip region and softness are carried, never cut into the geometry.
  engine::DrawItem ToDrawItem() const;

 private:
  friend class Panel;
  engine::Ref<engine::Material> material_;
  engine::Ref<engine::Texture> texture_;
  engine::Ref<engine::Shader> shader_;
  mutable engine::Ref<engine::Material> made_;  // made for shader_ on first use, destroyed with the call
};

}  // namespace toolkit
