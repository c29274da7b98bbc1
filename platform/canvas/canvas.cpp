#include "platform/canvas/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/canvas/canvas_frame.h"
#include "platform/canvas/canvas_update_registry.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/screen.h"

namespace canvas {

using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_ENUM(RenderMode, "Engine.RenderMode", "Engine.UIModule",
                   {"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                   {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera}, {"WorldSpace", RenderMode::WorldSpace})
ENGINE_DEFINE_ENUM(AdditionalCanvasShaderChannels, "Engine.AdditionalCanvasShaderChannels", "Engine.UIModule",
                   {"None", AdditionalCanvasShaderChannels::None},
                   {"TexCoord1", AdditionalCanvasShaderChannels::TexCoord1},
                   {"TexCoord2", AdditionalCanvasShaderChannels::TexCoord2},
                   {"TexCoord3", AdditionalCanvasShaderChannels::TexCoord3},
                   {"Normal", AdditionalCanvasShaderChannels::Normal},
                   {"Tangent", AdditionalCanvasShaderChannels::Tangent})

ENGINE_DEFINE_TYPE(Canvas, "Engine.Canvas", "Engine.UIModule")

ENGINE_REFLECT(Canvas) {
  using engine::Visibility;
  r.Field("m_RenderMode", &Canvas::renderMode_, Visibility::Private);
  r.Field("m_Camera", &Canvas::worldCamera_, Visibility::Private);
  r.Field("m_PlaneDistance", &Canvas::planeDistance_, Visibility::Private);
  r.Field("m_SortingOrder", &Canvas::sortingOrder_, Visibility::Private);
  r.Field("m_OverrideSorting", &Canvas::overrideSorting_, Visibility::Private);
  r.Field("m_ReferencePixelsPerUnit", &Canvas::referencePixelsPerUnit_, Visibility::Private);
  r.Field("m_ScaleFactor", &Canvas::scaleFactor_, Visibility::Private);
  r.Field("m_AdditionalShaderChannelsFlag", &Canvas::shaderChannels_, Visibility::Private);
  r.Property("renderMode", &Canvas::renderMode, &Canvas::set_renderMode);
  r.Property("worldCamera", &Canvas::worldCamera, &Canvas::set_worldCamera);
  r.Property("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder);
  r.Property("overrideSorting", &Canvas::overrideSorting, &Canvas::set_overrideSorting);
  r.Property("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor);
  r.Property("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit, &Canvas::set_referencePixelsPerUnit);
  r.Property("additionalShaderChannels", &Canvas::additionalShaderChannels, &Canvas::set_additionalShaderChannels);
  r.Property("isRootCanvas", &Canvas::isRootCanvas);
  r.StaticMethod("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);
}

namespace {

std::vector<Canvas*>& Active() {
  static std::vector<Canvas*> canvases;
  return canvases;
}

// Writes only what differs, so an unchanged layout leaves the transform unchanged.
void Place(RectTransform& rt, Vector3 position, engine::Quaternion rotation, float scale, Vector2 size) {
  if (rt.pivot() != Vector2(0.5f, 0.5f)) rt.set_pivot({0.5f, 0.5f});
  if (rt.sizeDelta() != size) rt.set_sizeDelta(size);
  Vector3 s(scale, scale, scale);
  if (rt.localScale() != s) rt.set_localScale(s);
  if (rt.rotation() != rotation) rt.set_rotation(rotation);
  if (rt.position() != position) rt.set_position(position);
}

}  // namespace

int32_t Canvas::sortingOrder() const {
  if (overrideSorting_) return sortingOrder_;
  const Canvas* root = const_cast<Canvas*>(this)->rootCanvas();
  return root == this ? sortingOrder_ : root->sortingOrder_;
}

float Canvas::scaleFactor() const {
  return std::isfinite(scaleFactor_) && scaleFactor_ > 0 ? scaleFactor_ : 1.0f;
}

engine::Ref<engine::Material> Canvas::GetETC1SupportedCanvasMaterial() {
  static engine::Ref<engine::Material> material;
  if (!material.Live()) material = engine::Material::Create(engine::Shader::Find(engine::Shader::kUIAlphaSplitName));
  return material;
}

Canvas* Canvas::Of(engine::Transform* t) {
  for (; t; t = t->parent()) {
    for (const engine::Ref<engine::Component>& c : t->gameObject()->components()) {
      Canvas* canvas = engine::Cast<Canvas>(c.Get());
      if (canvas && canvas->isActiveAndEnabled()) return canvas;
    }
  }
  return nullptr;
}

bool Canvas::isRootCanvas() const {
  engine::Transform* t = transform();
  return !t || !Of(t->parent());
}

Canvas* Canvas::rootCanvas() {
  Canvas* root = this;
  for (Canvas* up = Of(transform()->parent()); up; up = Of(up->transform()->parent())) root = up;
  return root;
}

RenderMode Canvas::EffectiveRenderMode() {
  Canvas* root = rootCanvas();
  RenderMode mode = root->renderMode_;
  if (mode != RenderMode::ScreenSpaceOverlay && !root->EffectiveCamera()) {
    // A camera canvas without a camera is drawn as an overlay; a world canvas needs one.
    return mode == RenderMode::ScreenSpaceCamera ? RenderMode::ScreenSpaceOverlay : mode;
  }
  return mode;
}

engine::Camera* Canvas::EffectiveCamera() {
  Canvas* root = rootCanvas();
  if (root->renderMode_ == RenderMode::ScreenSpaceOverlay) return nullptr;
  engine::Camera* cam = root->worldCamera_.Get();
  return cam && cam->isActiveAndEnabled() ? cam : nullptr;
}

engine::Rect Canvas::pixelRect() {
  if (engine::Camera* cam = EffectiveCamera()) return cam->pixelRect();
  return {0, 0, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

const std::vector<Canvas*>& Canvas::ActiveCanvases() { return Active(); }

void Canvas::LayOutRoot() {
  auto* rt = engine::Cast<RectTransform>(transform());
  if (!rt || !isRootCanvas()) return;
  RenderMode mode = EffectiveRenderMode();
  if (mode == RenderMode::WorldSpace) return;
  float s = scaleFactor();
  if (mode == RenderMode::ScreenSpaceOverlay) {
    float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    Place(*rt, {w * 0.5f, h * 0.5f, 0}, engine::Quaternion::identity, s, {w / s, h / s});
    return;
  }
  // Over the camera's view at planeDistance, a canvas unit covering s pixels.
  engine::Camera* cam = EffectiveCamera();
  engine::Transform* ct = cam->transform();
  float d = planeDistance_;
  float viewHeight = cam->orthographic()
                         ? 2.0f * cam->orthographicSize()
                         : 2.0f * d * std::tan(cam->fieldOfView() * 0.5f * engine::Mathf::Deg2Rad);
  float pw = static_cast<float>(cam->pixelWidth()), ph = static_cast<float>(cam->pixelHeight());
  if (!(ph > 0)) return;
  Vector3 centre = cam->ViewportToWorldPoint({0.5f, 0.5f, d});
  Place(*rt, centre, ct->rotation(), viewHeight / ph * s, {pw / s, ph / s});
}

void Canvas::ForceUpdateCanvases() { CanvasUpdateRegistry::PerformUpdate(); }

void Canvas::OnEnable() {
  Active().push_back(this);
  EnsureCanvasFrame();
}

void Canvas::OnDisable() { std::erase(Active(), this); }

}  // namespace canvas
