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
#include "platform/engine/player.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/transform.h"

namespace canvas {

using engine::Ref;
using engine::Vector3;

namespace {


std::vector<Ref<Canvas>> Roots() {
  std::vector<Ref<Canvas>> roots;
  for (Canvas* c : Canvas::ActiveCanvases()) {
    if (c->isRootCanvas()) roots.emplace_back(c);
  }
  return roots;
}

// Each graphic's size check, and its canvas compared with the one found last.
void CheckGraphics(engine::Transform& t, Canvas* canvas) {
  engine::GameObject& go = *t.gameObject();
  if (!go.activeInHierarchy()) return;
  for (const Ref<engine::Component>& c : go.components()) {
    auto* nested = engine::Cast<Canvas>(c.Get());
    if (nested && nested->isActiveAndEnabled()) canvas = nested;
  }
  std::vector<Ref<Graphic>> graphics;
  go.GetComponents(graphics);
  for (const Ref<Graphic>& g : graphics) {
    if (!g->isActiveAndEnabled()) continue;
    g->NoteCanvas(canvas);
    if (g.Live()) g->CheckDimensions();
  }
  for (engine::Transform* child : t.children()) CheckGraphics(*child, canvas);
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

// A renderer to draw, as the walk found it; its item is made only for a frame that
// is drawn.
struct Drawn {
  enum class Stencil : uint8_t { None, Test, Write, Erase };
  Ref<CanvasRenderer> renderer;
  Ref<engine::Transform> transform;
  Ref<engine::Camera> camera;  // none for screen overlays
  bool screen = false;
  int32_t sortingOrder = 0;
  float groupAlpha = 1.0f;
  Stencil stencil = Stencil::None;
  uint8_t stencilLevel = 0;
  bool colorWrite = true;
};

struct Walk {
  std::vector<Drawn>& out;
  int32_t depth = 0;
  bool warnedDeepMasks = false;

  void Visit(engine::Transform& t, Canvas& canvas, Scope scope) {
    engine::GameObject& go = *t.gameObject();
    if (!go.activeInHierarchy()) return;
    Canvas* here = &canvas;
    for (const Ref<engine::Component>& c : go.components()) {
      auto* nested = engine::Cast<Canvas>(c.Get());
      if (nested && nested->isActiveAndEnabled()) here = nested;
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
    for (const Ref<engine::Component>& c : go.components()) {
      auto* r = engine::Cast<CanvasRenderer>(c.Get());
      if (!r) continue;
      bool writes = r == maskRenderer;
      if (Take(*r, t, *here, scope, writes ? mask : nullptr) && writes) maskItem = out.size() - 1;
    }
    Scope inner = scope;
    if (mask) ++inner.stencilLevel;  // with nothing written, the children are hidden
    for (engine::Transform* child : t.children()) Visit(*child, *here, inner);
    if (maskItem) {
      // Takes the mask's shape back out of the stencil for what follows.
      Drawn erase = out[*maskItem];
      erase.stencil = Drawn::Stencil::Erase;
      erase.colorWrite = false;
      out.push_back(std::move(erase));
    }
  }

  // Records the renderer; false when it draws nothing. `writing` is the mask whose
  // graphic this renderer draws.
  bool Take(CanvasRenderer& r, engine::Transform& t, Canvas& canvas, Scope scope, const Mask* writing) {
    r.set_absoluteDepth(-1);
    if (r.cull() || !r.hasGeometry()) return false;
    engine::Camera* cam = canvas.EffectiveCamera();
    bool screen = canvas.EffectiveRenderMode() == RenderMode::ScreenSpaceOverlay;
    if (!screen && !cam) return false;  // a world canvas is seen only through its camera
    r.set_absoluteDepth(depth++);
    Drawn d;
    d.renderer = Ref<CanvasRenderer>(&r);
    d.transform = Ref<engine::Transform>(&t);
    if (!screen) d.camera = Ref<engine::Camera>(cam);
    d.screen = screen;
    d.sortingOrder = canvas.sortingOrder();
    d.groupAlpha = scope.groupAlpha;
    if (writing) {
      d.stencil = Drawn::Stencil::Write;
      d.stencilLevel = static_cast<uint8_t>(scope.stencilLevel + 1);
      d.colorWrite = writing->showMaskGraphic();
    } else if (scope.stencilLevel > 0 && IsMaskable(r)) {
      d.stencil = Drawn::Stencil::Test;
      d.stencilLevel = scope.stencilLevel;
    }
    out.push_back(std::move(d));
    return true;
  }
};

void MakeItem(const Drawn& d, std::vector<engine::DrawItem>& out) {
  if (!d.renderer.Live() || !d.transform.Live() || !d.renderer->hasGeometry()) return;
  if (!d.screen && !d.camera.Live()) return;
  const CanvasRenderer& r = *d.renderer;
  const engine::Mesh& mesh = *r.mesh();
  engine::DrawItem item;
  const auto& local = mesh.vertices();
  item.vertices.reserve(local.size());
  const engine::Matrix4x4& toWorld = d.transform->localToWorldMatrix();
  for (const Vector3& v : local) {
    Vector3 world = toWorld.MultiplyPoint3x4(v);
    item.vertices.push_back(d.screen ? world : d.camera->WorldToScreenPoint(world));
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
  item.alphaTexture = r.alphaTexture();
  // Both clamp to 0..1 before they multiply: a fade may hold a renderer alpha past 1.
  float alpha = r.GetAlpha();
  item.alpha = (alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f) * d.groupAlpha;
  if (r.hasRectClipping()) {
    item.clip = true;
    item.clipRect = r.clipRect();
    item.clipSoftness = r.clippingSoftness();
  }
  switch (d.stencil) {
    case Drawn::Stencil::None: break;
    case Drawn::Stencil::Test: item.stencil = engine::StencilMode::Test; break;
    case Drawn::Stencil::Write: item.stencil = engine::StencilMode::Write; break;
    case Drawn::Stencil::Erase: item.stencil = engine::StencilMode::Erase; break;
  }
  item.stencilLevel = d.stencilLevel;
  item.colorWrite = d.colorWrite;
  item.camera = d.camera;
  item.sortingOrder = d.sortingOrder;
  out.push_back(std::move(item));
}

std::vector<Drawn> Gather(Canvas& root) {
  std::vector<Drawn> drawn;
  Walk walk{drawn};
  // Groups above the root canvas still fade it.
  engine::Transform* above = root.transform()->parent();
  walk.Visit(*root.transform(), root, Scope{0, GroupAlpha(above)});
  return drawn;
}

}  // namespace

void EnsureCanvasFrame() {
  static engine::PlayerHook hook(engine::Player::Stage::PreRender, [] { RunCanvasFrame(); });
  hook.Ensure();
}

std::vector<engine::DrawItem> BuildDrawItems(Canvas& root) {
  std::vector<engine::DrawItem> items;
  for (const Drawn& d : Gather(root)) MakeItem(d, items);
  return items;
}

void RunCanvasFrame() {
  for (const Ref<Canvas>& root : Roots()) {
    if (!root.Live()) continue;
    root->LayOutRoot();
    CheckGraphics(*root->transform(), root.Get());
  }
  LayoutRebuilder::MarkResizedLayouts();
  CanvasUpdateRegistry::PerformUpdate();
  // Depths are set now (raycasts read them); the items themselves are made only
  // for a frame that is drawn, in the place this pass submits them.
  for (const Ref<Canvas>& root : Roots()) {
    if (!root.Live()) continue;
    std::vector<Drawn> drawn = Gather(*root);
    if (drawn.empty()) continue;
    engine::RenderFrame::SubmitDeferred([drawn = std::move(drawn)](std::vector<engine::DrawItem>& out) {
      for (const Drawn& d : drawn) MakeItem(d, out);
    });
  }
}

}  // namespace canvas
