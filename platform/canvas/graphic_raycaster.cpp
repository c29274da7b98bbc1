/*
 * Casts a screen point against the enabled raycasters and returns the graphics it hits, topmost
 * first. Enabling and disabling keep one shared list of raycasters; RaycastAll copies it, lets
 * those on a root canvas walk their tree through Collect, and sorts the joined hits once at the
 * end. Collect hands the enabled canvas it is under down the recursion, and Accepted has the last
 * word on each graphic whose rectangle holds the point.
 */
#include "platform/canvas/graphic_raycaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/reflection.h"

namespace canvas {

using engine::Ref;

ENGINE_DEFINE_TYPE(GraphicRaycaster, "Engine.UI.GraphicRaycaster", "Engine.UIModule")

namespace {

std::vector<GraphicRaycaster*>& Raycasters() {
  static std::vector<GraphicRaycaster*> all;
  return all;
}

bool Accepted(Graphic& g, engine::Vector2 p, const engine::Camera* cam) {
  if (!g.IsRaycastLocationValid(p, cam)) return false;
  bool groupsCount = true;  // groups above one that ignores its parents do not
  for (engine::Transform* t = g.transform(); t; t = t->parent()) {
    std::vector<Ref<engine::Component>> components;
    t->gameObject()->GetComponents(engine::Component::StaticType(), components);
    // Applied only after the whole object has been visited, so a second group on the same object
    // still counts while groups higher up do not. Filters that are not groups are asked all the
    // way to the root.
    bool groupsStop = false;
    for (const auto& c : components) {
      auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.Get());
      if (!filter || c.Get() == &g) continue;
      auto* b = engine::Cast<engine::Behaviour>(c.Get());
      if (b && !b->isActiveAndEnabled()) continue;
      if (auto* group = engine::Cast<CanvasGroup>(c.Get())) {
        if (!groupsCount) continue;
        groupsStop = groupsStop || group->ignoreParentGroups();
      }
      if (!filter->IsRaycastLocationValid(p, cam)) return false;
    }
    groupsCount = groupsCount && !groupsStop;
  }
  return true;
}

// Appends a parent's hits before its children's, which gives the hierarchy order that the stable
// sort later keeps for ties.
void Collect(engine::Transform& t, Canvas& canvas, engine::Vector2 p, std::vector<RaycastResult>& out) {
  if (!t.gameObject()->activeInHierarchy()) return;
  Canvas* here = &canvas;
  std::vector<Ref<Canvas>> canvases;
  t.gameObject()->GetComponents(canvases);
  for (const auto& c : canvases) {
    if (c->isActiveAndEnabled()) here = c.Get();
  }
  std::vector<Ref<Graphic>> graphics;
  t.gameObject()->GetComponents(graphics);
  for (const Ref<Graphic>& g : graphics) {
    if (!g->isActiveAndEnabled() || !g->raycastTarget() || g->depth() < 0) continue;
    RectTransform* rt = g->rectTransform();
    if (!rt) continue;
    bool overlay = here->EffectiveRenderMode() == RenderMode::ScreenSpaceOverlay;
    engine::Camera* cam = overlay ? nullptr : here->EffectiveCamera();
    // A null camera stands for an overlay from here on, so a canvas that needs a camera and has
    // none yields no hits.
    if (!overlay && !cam) continue;
    if (!RectTransformUtility::RectangleContainsScreenPoint(*rt, p, cam)) continue;
    if (!Accepted(*g, p, cam)) continue;
    RaycastResult r;
    r.gameObject = Ref<engine::GameObject>(g->gameObject());
    r.camera = cam ? Ref<engine::Camera>(cam) : Ref<engine::Camera>();
    r.overlay = overlay;
    // A NaN depth would break the ordering: it sorts below every camera.
    float camDepth = cam ? cam->depth() : 0;
    r.cameraDepth = std::isnan(camDepth) ? -std::numeric_limits<float>::infinity() : camDepth;
    r.sortingOrder = here->sortingOrder();
    r.depth = g->depth();
    r.screenPosition = p;
    out.push_back(std::move(r));
  }
  for (engine::Transform* child : t.children()) Collect(*child, *here, p, out);
}

}  // namespace

bool GraphicRaycaster::Above(const RaycastResult& a, const RaycastResult& b) {
  if (a.overlay != b.overlay) return a.overlay;
  // Overlay hits all carry camera depth 0, so between two of them the sorting order decides first.
  if (a.cameraDepth != b.cameraDepth) return a.cameraDepth > b.cameraDepth;
  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
  return a.depth > b.depth;
}

void GraphicRaycaster::Raycast(engine::Vector2 screenPoint, std::vector<RaycastResult>& out) {
  Canvas* canvas = Canvas::Of(transform());
  if (!canvas || !canvas->isRootCanvas()) return;  // a nested canvas is cast with its root's tree
  Collect(*canvas->transform(), *canvas, screenPoint, out);
}

std::vector<RaycastResult> GraphicRaycaster::RaycastAll(engine::Vector2 screenPoint) {
  std::vector<RaycastResult> out;
  // The casts run over a copy, because a filter's code may enable or disable raycasters and change
  // the shared list; one disabled or destroyed meanwhile is skipped.
  std::vector<Ref<GraphicRaycaster>> casters;
  for (GraphicRaycaster* r : Raycasters()) casters.emplace_back(r);
  for (const auto& r : casters) {
    if (r.Live() && r->isActiveAndEnabled()) r->Raycast(screenPoint, out);
  }
  std::stable_sort(out.begin(), out.end(), &GraphicRaycaster::Above);
  return out;
}

void GraphicRaycaster::OnEnable() { Raycasters().push_back(this); }
// The list holds raw pointers, so a raycaster has to leave it here before it goes away.
void GraphicRaycaster::OnDisable() { std::erase(Raycasters(), this); }

}  // namespace canvas
