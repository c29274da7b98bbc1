/*
 * Finds the topmost layout affected by a change, queues it with the canvas update registry, and
 * runs its four passes when called back. One rebuilder per root is kept and reused. Layout watches
 * are polled separately and can queue a root in the same way. The passes finish the widths before
 * the heights, and resized graphics are checked in a later stage.
 */
#include "platform/canvas/layout_rebuilder.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "platform/canvas/graphic.h"
#include "platform/canvas/layout_element.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace canvas {

using engine::Ref;

namespace {

bool Enabled(const engine::Component& c) {
  auto* b = engine::Cast<engine::Behaviour>(&c);
  return !b || b->isActiveAndEnabled();
}

template <class I>
std::vector<I*> EnabledOf(const engine::Transform& t) {
  // A snapshot in component order; an empty handle fails the cast and is skipped.
  std::vector<I*> found;
  for (const Ref<engine::Component>& c : t.gameObject()->components()) {
    if (auto* i = dynamic_cast<I*>(c.Get()); i && Enabled(*c)) found.push_back(i);
  }
  return found;
}

// An exception from one component is logged and goes no further, so the rest of the pass still
// runs.
template <class F>
void Guarded(F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  } catch (...) {
    engine::Log::Error("LayoutRebuilder: a layout call threw a non-standard exception");
  }
}

bool HasGroup(const engine::Transform* t) { return t && !EnabledOf<ILayoutGroup>(*t).empty(); }

// Children first, then the elements here.
template <class F>
void Calculate(RectTransform& rect, const F& input) {
  // A group sums up its children's sizes, so they must be computed before its own.
  std::vector<ILayoutElement*> elements = EnabledOf<ILayoutElement>(rect);
  if (elements.empty() && !HasGroup(&rect)) return;  // no layout below here concerns this root
  // Walks a copy, so a call that changes the hierarchy does not upset the loop.
  for (engine::Transform* child : std::vector<engine::Transform*>(rect.children())) {
    if (auto* crt = engine::Cast<RectTransform>(child)) Calculate(*crt, input);
  }
  for (ILayoutElement* e : elements) Guarded([&] { input(*e); });
}

// Controllers here (self controllers first), then the children.
template <class F>
void Control(RectTransform& rect, const F& set) {
  std::vector<ILayoutController*> controllers = EnabledOf<ILayoutController>(rect);
  if (controllers.empty()) return;  // a controller further down is a root of its own
  for (ILayoutController* c : controllers) {
    // Self controllers go first because a group divides its own rectangle, which they may still
    // change.
    if (dynamic_cast<ILayoutSelfController*>(c)) Guarded([&] { set(*c); });
  }
  for (ILayoutController* c : controllers) {
    if (!dynamic_cast<ILayoutSelfController*>(c)) Guarded([&] { set(*c); });
  }
  for (engine::Transform* child : std::vector<engine::Transform*>(rect.children())) {
    if (auto* crt = engine::Cast<RectTransform>(child)) Control(*crt, set);
  }
}

// Graphics the layout resized take new vertices in this pass's graphic stages.
void MarkResizedGraphics(engine::Transform& t) {
  if (!t.gameObject()->activeInHierarchy()) return;
  std::vector<Ref<Graphic>> graphics;
  t.gameObject()->GetComponents(graphics);
  for (const Ref<Graphic>& g : graphics) {
    if (g->isActiveAndEnabled()) g->CheckDimensions();
  }
  // Goes through the whole subtree, unlike Control: a stretched child changes size with its parent
  // even where no controller sits.
  for (engine::Transform* child : t.children()) MarkResizedGraphics(*child);
}

// Heights may depend on widths, so the second input pass must wait until the first control pass
// has set them.
void LayOut(RectTransform& root) {
  Calculate(root, [](ILayoutElement& e) { e.CalculateLayoutInputHorizontal(); });
  Control(root, [](ILayoutController& c) { c.SetLayoutHorizontal(); });
  Calculate(root, [](ILayoutElement& e) { e.CalculateLayoutInputVertical(); });
  Control(root, [](ILayoutController& c) { c.SetLayoutVertical(); });
}

// One queued root; kept for the root's life, so its address stays what the
// registry holds.
class Rebuilder : public ICanvasElement {
 public:
  explicit Rebuilder(RectTransform& root) : root_(&root) {}
  void Rebuild(CanvasUpdate executing) override {
    // The root may have been destroyed between queuing and this call.
    if (!root_.Live()) return;
    if (executing == CanvasUpdate::Layout) LayOut(*root_);
    if (executing == CanvasUpdate::PostLayout) MarkResizedGraphics(*root_);
  }
  engine::Component& elementComponent() override { return *root_; }
  const Ref<RectTransform>& root() const { return root_; }

 private:
  Ref<RectTransform> root_;
};

// Held by pointer, so growth of the vector does not move a rebuilder whose address the registry
// has.
std::vector<std::unique_ptr<Rebuilder>>& Rebuilders() {
  static std::vector<std::unique_ptr<Rebuilder>> all;
  return all;
}

// Not owned: a watch must remove itself before it is destroyed.
std::vector<detail::LayoutWatch*>& Watches() {
  static std::vector<detail::LayoutWatch*> all;
  return all;
}

}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform& rect) {
  RectTransform* root = &rect;
  // Climbs only while the direct parent has an enabled group. If A and B are groups and C lies in
  // B, which lies in A, a change of C queues A; a plain object between A and B would stop the
  // climb at B.
  for (auto* up = engine::Cast<RectTransform>(root->parent()); up && HasGroup(up);
       up = engine::Cast<RectTransform>(up->parent())) {
    root = up;
  }
  // Neither a group above nor a controller here: there is nothing to lay out.
  if (root == &rect && EnabledOf<ILayoutController>(rect).empty()) return;

  auto& all = Rebuilders();
  // Roots that are gone leave the registry before their rebuilder goes.
  std::erase_if(all, [](const std::unique_ptr<Rebuilder>& r) {
    if (r->root().Live()) return false;
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(*r);
    return true;
  });
  Ref<RectTransform> ref(root);
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& r) { return r->root() == ref; });
  if (it == all.end()) {
    all.push_back(std::make_unique<Rebuilder>(*root));
    it = all.end() - 1;
  }
  CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(**it);
}

// Runs at once on this very object: no climb to a parent group, no graphics check, and a queued
// rebuild stays queued.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) { LayOut(rect); }

void LayoutRebuilder::MarkResizedLayouts() {
  std::vector<detail::LayoutWatch*> watches = Watches();  // a check may mark, never unwatch
  for (detail::LayoutWatch* w : watches) {
    // Looks each watch up in the live list before calling it, so one removed during the loop is
    // not touched.
    if (std::find(Watches().begin(), Watches().end(), w) != Watches().end()) Guarded([&] { w->CheckForChanges(); });
  }
}

namespace detail {

// A watch is listed once however often it is added, so one removal is enough.
void WatchLayout(LayoutWatch& watch) {
  if (std::find(Watches().begin(), Watches().end(), &watch) == Watches().end()) Watches().push_back(&watch);
}
void UnwatchLayout(LayoutWatch& watch) { std::erase(Watches(), &watch); }

}  // namespace detail

}  // namespace canvas
