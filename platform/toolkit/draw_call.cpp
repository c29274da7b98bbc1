/*
 * Turns one batch of widget geometry into an engine draw item. ToDrawItem takes panel-space
 * vertices through the panel's transform and camera and adds the material and clip box, while the
 * index, UV and colour buffers are copied unchanged. The material is chosen lazily, so a new
 * shader shows up at the next call.
 */
#include "platform/toolkit/draw_call.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/panel.h"

namespace toolkit {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

DrawCall::~DrawCall() {
  if (made_.Live()) engine::DestroyImmediate(made_);
}

void DrawCall::set_baseMaterial(Ref<engine::Material> m) { material_ = std::move(m); }

// The made material belongs to the old shader, so it is destroyed here and dynamicMaterial makes
// the next one when asked.
void DrawCall::set_shader(Ref<engine::Shader> s) {
  if (s == shader_) return;
  shader_ = std::move(s);
  if (made_.Live()) engine::DestroyImmediate(made_);
  made_ = nullptr;
}

Ref<engine::Material> DrawCall::dynamicMaterial() const {
  if (material_.Live()) return material_;
  if (!shader_.Live()) return {};
  if (!made_.Live()) made_ = engine::Material::Create(shader_);
  return made_;
}

// std::vector::clear keeps the capacity, so a rebuild can refill the buffers without allocating.
void DrawCall::ClearGeometry() {
  verts.clear();
  uvs.clear();
  cols.clear();
  norms.clear();
  tans.clear();
  uv2.clear();
  indices.clear();
}

engine::DrawItem DrawCall::ToDrawItem() const {
  engine::DrawItem item;
  if (!panel) return item;
  const engine::Matrix4x4& toWorld = panel->transform()->localToWorldMatrix();
  engine::Camera* cam = panel->camera.Get();
  auto toTarget = [&](Vector3 panelPoint) {
    Vector3 world = toWorld.MultiplyPoint3x4(panelPoint);
    return cam ? cam->WorldToScreenPoint(world) : world;
  };
  item.vertices.reserve(verts.size());
  for (const Vector3& v : verts) item.vertices.push_back(toTarget(v));
  item.indices = indices;
  item.uv0 = uvs;
  item.uv1 = uv2;
  item.colors = cols;
  item.material = dynamicMaterial();
  item.texture = texture_;
  item.sortingOrder = sortingOrder;
  item.renderQueue = finalRenderQueue;
  if (cam) item.camera = panel->camera;
  if (panel->clipping() != Clipping::None) {
    // The region's box on the target; softness scales with it.
    const Vector4 r = panel->finalClipRegion();
    const float hx = r.z * 0.5f, hy = r.w * 0.5f;
    // All four corners are needed: under a rotated panel any of them can be the extreme one.
    Vector3 c[4] = {toTarget({r.x - hx, r.y - hy, 0}), toTarget({r.x - hx, r.y + hy, 0}),
                    toTarget({r.x + hx, r.y + hy, 0}), toTarget({r.x + hx, r.y - hy, 0})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vector3& p : c) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    item.clip = true;
    item.clipRect = engine::Rect::MinMaxRect(x0, y0, x1, y1);
    if (panel->clipping() == Clipping::SoftClip) {
      const Vector2 s = panel->clipSoftness();
      // A region 200 wide that covers 400 pixels gives a scale of 2, so softness 10 becomes 20; an
      // empty region keeps scale 1 instead of dividing by zero.
      const float sx = r.z > 0 ? (x1 - x0) / r.z : 1.0f;
      const float sy = r.w > 0 ? (y1 - y0) / r.w : 1.0f;
      item.clipSoftness = {s.x * sx, s.y * sy};
    }
  }
  return item;
}

}  // namespace toolkit
