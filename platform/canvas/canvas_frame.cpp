#include "platform/canvas/canvas_frame.h"

#include <memory>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/canvas_update_registry.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/game_object.h"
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

struct Walk {
  std::vector<engine::DrawItem>& out;
  int32_t depth = 0;

  void Visit(engine::Transform& t, Canvas& canvas) {
    if (!t.gameObject()->activeInHierarchy()) return;
    Canvas* here = &canvas;
    std::vector<Ref<Canvas>> canvases;
    t.gameObject()->GetComponents(canvases);
    for (const Ref<Canvas>& c : canvases) {
      if (c->isActiveAndEnabled()) here = c.Get();
    }
    std::vector<Ref<CanvasRenderer>> renderers;
    t.gameObject()->GetComponents(renderers);
    for (const Ref<CanvasRenderer>& r : renderers) Draw(*r, t, *here);
    for (engine::Transform* child : t.children()) Visit(*child, *here);
  }

  void Draw(CanvasRenderer& r, engine::Transform& t, Canvas& canvas) {
    r.set_absoluteDepth(-1);
    if (r.cull() || !r.hasGeometry()) return;
    engine::Camera* cam = canvas.EffectiveCamera();
    bool screen = canvas.EffectiveRenderMode() == RenderMode::ScreenSpaceOverlay;
    if (!screen && !cam) return;  // a world canvas is seen only through its camera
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
    item.alpha = r.GetAlpha();
    if (!screen && cam) item.camera = Ref<engine::Camera>(cam);
    item.sortingOrder = canvas.sortingOrder();
    out.push_back(std::move(item));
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
  walk.Visit(*root.transform(), root);
  return items;
}

void RunCanvasFrame() {
  for (const Ref<Canvas>& root : Roots()) {
    if (!root.Live()) continue;
    root->LayOutRoot();
    CheckDimensions(*root->transform());
  }
  CanvasUpdateRegistry::PerformUpdate();
  for (const Ref<Canvas>& root : Roots()) {
    if (!root.Live()) continue;
    for (engine::DrawItem& item : BuildDrawItems(*root)) engine::RenderFrame::Submit(std::move(item));
  }
}

}  // namespace canvas
