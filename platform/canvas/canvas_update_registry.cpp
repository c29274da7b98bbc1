#include "platform/canvas/canvas_update_registry.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/transform.h"

namespace canvas {

ENGINE_DEFINE_ENUM(CanvasUpdate, "Engine.UI.CanvasUpdate", "Engine.UIModule",
                   {"Prelayout", CanvasUpdate::Prelayout}, {"Layout", CanvasUpdate::Layout},
                   {"PostLayout", CanvasUpdate::PostLayout}, {"PreRender", CanvasUpdate::PreRender},
                   {"LatePreRender", CanvasUpdate::LatePreRender},
                   {"MaxUpdateValue", CanvasUpdate::MaxUpdateValue})

namespace {

struct Entry {
  ICanvasElement* element;
  engine::Ref<engine::Component> owner;  // keeps the address; the element is used only while live
};

struct Queue {
  uint8_t bit;  // the element's queuedIn_ bit for this queue, so marking once is O(1)
  std::vector<Entry> entries;
  std::vector<Entry> spare;  // the last pass's storage, reused
};

struct Registry {
  Queue layout{1, {}, {}}, graphic{2, {}, {}};
  bool performing = false;
  bool layoutStages = false;
  bool graphicStages = false;
  std::vector<std::pair<int, std::function<void()>>> clippers;
  int nextClipper = 1;
};

Registry& R() {
  static Registry r;
  return r;
}

}  // namespace

struct RegistryQueues {
  static bool Add(Queue& queue, ICanvasElement& element) {
    if (element.queuedIn_ & queue.bit) return false;
    element.queuedIn_ |= queue.bit;
    queue.entries.push_back({&element, engine::Ref<engine::Component>(&element.elementComponent())});
    return true;
  }

  static void Drop(Queue& queue, ICanvasElement& element) {
    if (!(element.queuedIn_ & queue.bit)) return;
    element.queuedIn_ &= static_cast<uint8_t>(~queue.bit);
    std::erase_if(queue.entries, [&](const Entry& e) { return e.element == &element; });
  }

  // The queue's entries; marks made from here on start a fresh queue. The entries
  // keep their elements' memory, so the bits can be cleared through them.
  static std::vector<Entry> Take(Queue& queue) {
    for (const Entry& e : queue.entries) e.element->queuedIn_ &= static_cast<uint8_t>(~queue.bit);
    std::vector<Entry> taken = std::move(queue.spare);
    taken.clear();
    taken.swap(queue.entries);
    return taken;
  }

  // Gives a taken list's storage back for the next pass.
  static void Return(Queue& queue, std::vector<Entry>& taken) {
    taken.clear();
    queue.spare = std::move(taken);
  }
};

namespace {

bool Add(Queue& queue, ICanvasElement& element) { return RegistryQueues::Add(queue, element); }
void Drop(Queue& queue, ICanvasElement& element) { RegistryQueues::Drop(queue, element); }
std::vector<Entry> Take(Queue& queue) { return RegistryQueues::Take(queue); }

bool Usable(const Entry& e) { return e.owner.Live() && e.owner->isActiveAndEnabled(); }

int ParentCount(const Entry& e) {
  int n = 0;
  for (engine::Transform* t = e.owner->transform(); t && t->parent(); t = t->parent()) ++n;
  return n;
}

template <class F>
void Guarded(F&& call, const char* what) {
  try {
    call();
  } catch (const std::exception& ex) {
    engine::Log::Exception(ex);
  } catch (...) {
    engine::Log::Error(std::string("CanvasUpdateRegistry: ") + what + " threw a non-standard exception");
  }
}

}  // namespace

bool CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(ICanvasElement& element) {
  return Add(R().layout, element);
}

bool CanvasUpdateRegistry::TryRegisterCanvasElementForGraphicRebuild(ICanvasElement& element) {
  return Add(R().graphic, element);
}

void CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(ICanvasElement& element) {
  Drop(R().layout, element);
  Drop(R().graphic, element);
}

bool CanvasUpdateRegistry::IsRebuildingLayout() { return R().layoutStages; }
bool CanvasUpdateRegistry::IsRebuildingGraphics() { return R().graphicStages; }

void CanvasUpdateRegistry::PerformUpdate() {
  Registry& r = R();
  if (r.performing) {
    engine::Log::Error("CanvasUpdateRegistry: an update was asked for while one runs");
    return;
  }
  r.performing = true;

  // Marks made from here on go to the fresh queues and wait for the next pass.
  std::vector<Entry> layout = Take(r.layout);
  std::erase_if(layout, [](const Entry& e) { return !Usable(e); });
  std::vector<std::pair<int, size_t>> order;  // parents first, ties in mark order
  order.reserve(layout.size());
  for (size_t i = 0; i < layout.size(); ++i) order.emplace_back(ParentCount(layout[i]), i);
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  r.layoutStages = true;
  for (int stage = 0; stage <= static_cast<int>(CanvasUpdate::PostLayout); ++stage) {
    for (const auto& [depth, i] : order) {
      const Entry& e = layout[i];
      if (Usable(e)) Guarded([&] { e.element->Rebuild(static_cast<CanvasUpdate>(stage)); }, "a layout rebuild");
    }
  }
  r.layoutStages = false;

  auto clippers = r.clippers;
  for (auto& [id, pass] : clippers) Guarded(pass, "a clipping pass");

  std::vector<Entry> graphic = Take(r.graphic);
  r.graphicStages = true;
  for (int stage = static_cast<int>(CanvasUpdate::PreRender); stage <= static_cast<int>(CanvasUpdate::LatePreRender);
       ++stage) {
    for (const Entry& e : graphic) {
      if (Usable(e)) Guarded([&] { e.element->Rebuild(static_cast<CanvasUpdate>(stage)); }, "a graphic rebuild");
    }
  }
  r.graphicStages = false;

  for (const auto& [depth, i] : order) {
    const Entry& e = layout[i];
    if (e.owner.Live()) Guarded([&] { e.element->LayoutComplete(); }, "LayoutComplete");
  }
  for (const Entry& e : graphic) {
    if (e.owner.Live()) Guarded([&] { e.element->GraphicUpdateComplete(); }, "GraphicUpdateComplete");
  }
  RegistryQueues::Return(r.graphic, graphic);
  r.performing = false;
}

int CanvasUpdateRegistry::AddClippingPass(std::function<void()> pass) {
  Registry& r = R();
  int id = r.nextClipper++;
  r.clippers.emplace_back(id, std::move(pass));
  return id;
}

void CanvasUpdateRegistry::RemoveClippingPass(int id) {
  std::erase_if(R().clippers, [id](const auto& c) { return c.first == id; });
}

}  // namespace canvas
