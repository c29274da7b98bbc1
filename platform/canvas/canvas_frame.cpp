#include "platform/canvas/canvas_frame.h"

#include <memory>
#include <optional>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/canvas_update_registry.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/layout_rebuilder.h"
#include "platform/canvas/mask.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/player.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/transform.h"

namespace canvas {

using engine::Ref;
using engine::Vector3;

namespace {

struct HookToken {};
std::weak_ptr<HookToken>& Hook() {
  static std::weak_ptr<HookToken> hook;
  return hook;
}

std::vector<Ref<Canvas>> Roots() {
  std::vector<Ref<Canvas>> roots;
  for (Canvas* c : Canvas::ActiveCanvases()) {
    if (c->isRootCanvas()) roots.emplace_back(c);
  }
  return roots;
}

void CheckDimensions(engine::Transform& t) {
  if (!t.gameObject()->activeInHierarchy()) return;
  std::vector<Ref<Graphic>> graphics;
  t.gameObject()->GetComponents(graphics);
  for (const Ref<Graphic>& g : graphics) {
    if (g->isActiveAndEnabled()) g->CheckDimensions();
  }
  for (engine::Transform* child : t.children()) CheckDimensions(*child);
}

engine::Color32 Tint(engine::Color32 c, engine::Color tint) {
  return engine::Color32(engine::Color(c) * tint);
}

// What the objects above hand down to a renderer's drawing: the stencil level of
// the masks it is inside and the group alpha.
struct Scope {
  uint8_t stencilLevel = 0;
  float groupAlpha = 1.0f;
};

// The mask on `t`'s object that masks its children, or null.
Mask* ActiveMask(engine::Transform& t) {
  for (const Ref<engine::Component>& c : t.gameObject()->components()) {
    auto* m = engine::Cast<Mask>(c.Get());
    if (m && m->MaskEnabled()) return m;
  }
  return nullptr;
}

struct Walk {
  std::vector<engine::DrawItem>& out;
  int32_t depth = 0;
  bool warnedDeepMasks = false;

  void Visit(engine::Transform& t, Canvas& canvas, Scope scope) {
    if (!t.gameObject()->activeInHierarchy()) return;
    Canvas* here = &canvas;
    std::vector<Ref<Canvas>> canvases;
    t.gameObject()->GetComponents(canvases);
    for (const Ref<Canvas>& c : canvases) {
      if (c->isActiveAndEnabled()) here = c.Get();
    }
    scope.groupAlpha = detail::GroupAlphaAt(t, scope.groupAlpha);
    Mask* mask = ActiveMask(t);
    if (mask && scope.stencilLevel == 255) {
      if (!warnedDeepMasks) engine::Log::Warning("Mask: more than 255 nested masks; the deeper ones do not mask");
      warnedDeepMasks = true;
      mask = nullptr;
    }
    CanvasRenderer* maskRenderer = mask ? mask->graphic()->canvasRenderer() : nullptr;
    std::optional<size_t> maskItem;
    std::vector<Ref<CanvasRenderer>> renderers;
    t.gameObject()->GetComponents(renderers);
    for (const Ref<CanvasRenderer>& r : renderers) {
      bool writes = r.Get() == maskRenderer;
      if (Draw(*r, t, *here, scope, writes ? mask : nullptr) && writes) maskItem = out.size() - 1;
    }
    Scope inner = scope;
    if (mask) ++inner.stencilLevel;  // with nothing written, the children are hidden
    for (engine::Transform* child : t.children()) Visit(*child, *here, inner);
    if (maskItem) {
      // Takes the mask's shape back out of the stencil for what follows.
      engine::DrawItem erase = out[*maskItem];
      erase.stencil = engine::StencilMode::Erase;
      erase.colorWrite = false;
      out.push_back(std::move(erase));
    }
  }

  // Appends the renderer's item; false when it draws nothing. `writing` is the
  // mask whose graphic this renderer draws.
  bool Draw(CanvasRenderer& r, engine::Transform& t, Canvas& canvas, Scope scope, const Mask* writing) {
    r.set_absoluteDepth(-1);
    if (r.cull() || !r.hasGeometry()) return false;
    engine::Camera* cam = canvas.EffectiveCamera();
    bool screen = canvas.EffectiveRenderMode() == RenderMode::ScreenSpaceOverlay;
    if (!screen && !cam) return false;  // a world canvas is seen only through its camera
    r.set_absoluteDepth(depth++);
    const engine::Mesh& mesh = *r.mesh();
    engine::DrawItem item;
    const auto& local = mesh.vertices();
    item.vertices.reserve(local.size());
    const engine::Matrix4x4& toWorld = t.localToWorldMatrix();
    for (const Vector3& v : local) {
      Vector3 world = toWorld.MultiplyPoint3x4(v);
      item.vertices.push_back(screen ? world : cam->WorldToScreenPoint(world));
    }
    item.indices = mesh.triangles();
    item.uv0 = mesh.GetUVs(0);
    item.uv1 = mesh.GetUVs(1);
    item.colors = mesh.colors32();
    if (r.color() != engine::Color::white) {
      if (item.colors.empty()) item.colors.assign(local.size(), engine::Color32(255, 255, 255, 255));
      for (auto& c : item.colors) c = Tint(c, r.color());
    }
    item.material = r.GetMaterial(0);
    item.texture = r.texture();
    // Both clamp to 0..1 before they multiply: a fade may hold a renderer alpha past 1.
    float alpha = r.GetAlpha();
    item.alpha = (alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f) * scope.groupAlpha;
    if (r.hasRectClipping()) {
      item.clip = true;
      item.clipRect = r.clipRect();
      item.clipSoftness = r.clippingSoftness();
    }
    if (writing) {
      item.stencil = engine::StencilMode::Write;
      item.stencilLevel = static_cast<uint8_t>(scope.stencilLevel + 1);
      item.colorWrite = writing->showMaskGraphic();
    } else if (scope.stencilLevel > 0 && IsMaskable(r)) {
      item.stencil = engine::StencilMode::Test;
      item.stencilLevel = scope.stencilLevel;
    }
    if (!screen && cam) item.camera = Ref<engine::Camera>(cam);
    item.sortingOrder = canvas.sortingOrder();
    out.push_back(std::move(item));
    return true;
  }
};

}  // namespace

void EnsureCanvasFrame() {
  if (!engine::IsMainThread()) return;
  engine::Player* player = engine::Player::Current();
  if (!player || !Hook().expired()) return;
  auto token = std::make_shared<HookToken>();
  Hook() = token;
  player->AddStageHook(engine::Player::Stage::PreRender, [token] { RunCanvasFrame(); });
}

std::vector<engine::DrawItem> BuildDrawItems(Canvas& root) {
  std::vector<engine::DrawItem> items;
  Walk walk{items};
  // Groups above the root canvas still fade it.
  engine::Transform* above = root.transform()->parent();
  walk.Visit(*root.transform(), root, Scope{0, GroupAlpha(above)});
  return items;
}

void RunCanvasFrame() {
  for (const Ref<Canvas>& root : Roots()) {
    if (!root.Live()) continue;
    root->LayOutRoot();
    CheckDimensions(*root->transform());
  }
  LayoutRebuilder::MarkResizedLayouts();
  CanvasUpdateRegistry::PerformUpdate();
  for (const Ref<Canvas>& root : Roots()) {
    if (!root.Live()) continue;
    for (engine::DrawItem& item : BuildDrawItems(*root)) engine::RenderFrame::Submit(std::move(item));
  }
}

}  // namespace canvas
