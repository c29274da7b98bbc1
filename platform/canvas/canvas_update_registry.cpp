#include "platform/canvas/canvas_update_registry.h"

#include <algorithm>
#include <exception>
#include <span>
#include <string>
#include <utility>

#include "platform/canvas/detail/prefetch.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"

namespace canvas {

ENGINE_DEFINE_ENUM(CanvasUpdate, "Engine.UI.CanvasUpdate", "Engine.UIModule",
                   {"Prelayout", CanvasUpdate::Prelayout}, {"Layout", CanvasUpdate::Layout},
                   {"PostLayout", CanvasUpdate::PostLayout}, {"PreRender", CanvasUpdate::PreRender},
                   {"LatePreRender", CanvasUpdate::LatePreRender},
                   {"MaxUpdateValue", CanvasUpdate::MaxUpdateValue})

namespace detail {
constinit MarkQueue markQueues[2];
}  // namespace detail

namespace {

using Entry = detail::QueuedElement;

// The owner of a mark whose element is not its own component, held while queued.
using Pin = engine::Ref<engine::Component>;

struct Queue {
  constexpr explicit Queue(uint8_t s) : slot(s) {}
  uint8_t slot;  // the element's queuedIn_ slot and the queue's marks
  detail::MarkQueue spare{};  // the last pass's storage, reused (its round unused)
  std::vector<Pin> pins;      // of the marks of this round
  std::vector<Pin> takenPins;  // of the marks the running pass walks
  detail::MarkQueue* taken = nullptr;  // what the running pass walks
  detail::MarkQueue& marks() const { return detail::markQueues[slot]; }
};

struct Registry {
  Queue layout{0}, graphic{1};
  bool performing = false;
  bool layoutStages = false;
  bool graphicStages = false;
  std::vector<std::pair<int, size_t>> order;  // the layout walk's, reused
  std::vector<std::pair<int, std::function<void()>>> clippers;
  // The passes a running update calls (a pass may add or remove passes), reused.
  std::vector<std::pair<int, std::function<void()>>> clipperWalk;
  int nextClipper = 1;
};

// Never destroyed: elements that go at exit may still leave it. Built before any
// code runs, so a mark asks no guard.
union Kept {
  Registry r;
  constexpr Kept() : r() {}
  ~Kept() {}
};
constinit Kept gRegistry;

Registry& R() { return gRegistry.r; }

}  // namespace

struct RegistryQueues {
  // Room for more marks; the storage is plain (the entries hold no references).
  static void Grow(detail::MarkQueue& q) {
    const size_t size = static_cast<size_t>(q.end - q.data);
    const size_t capacity = q.data ? 2 * static_cast<size_t>(q.limit - q.data) : 64;
    auto* data = new Entry[capacity];
    std::copy(q.data, q.end, data);
    delete[] q.data;
    q.data = data;
    q.end = data + size;
    q.limit = data + capacity;
  }
  // Its component not found yet: found now, and pinned unless it is the element.
  static engine::Component& FindOwner(Queue& queue, ICanvasElement& element) {
    engine::Component& owner = element.elementComponent();
    if (dynamic_cast<const void*>(&element) == dynamic_cast<const void*>(&owner)) {
      element.self_ = &owner;
      element.behaviourOwner_ = engine::Cast<engine::Behaviour>(&owner) != nullptr;
    } else {
      queue.pins.emplace_back(&owner);
    }
    return owner;
  }
  // The mark's rest, after the inline test found it not queued this round.
  static bool Add(Queue& queue, ICanvasElement& element) {
    detail::MarkQueue& q = queue.marks();
    element.queuedIn_[queue.slot] = q.round;
    engine::Component* owner = element.self_ ? element.self_ : &FindOwner(queue, element);
    if (q.end == q.limit) Grow(q);
    *q.end++ = Entry{&element, owner};
    return true;
  }

  static void Drop(Queue& queue, ICanvasElement& element) {
    detail::MarkQueue& q = queue.marks();
    if (element.queuedIn_[queue.slot] != q.round) return;
    element.queuedIn_[queue.slot] = 0;
    q.end = std::remove_if(q.data, q.end, [&](const Entry& e) { return e.element == &element; });
  }

  // The element's memory goes: out of the queues, and out of the lists a running
  // pass walks (left in place as null, so the walks keep their places).
  static void Forget(ICanvasElement& element) {
    for (Queue* queue : {&R().layout, &R().graphic}) {
      Drop(*queue, element);
      if (!queue->taken) continue;
      for (Entry& e : std::span(queue->taken->data, queue->taken->end)) {
        if (e.element == &element) e.element = nullptr;
      }
    }
  }
  static void Prefetch(const Entry& e) {
    detail::PrefetchLines(e.owner, 128);
    detail::PrefetchLines(e.element, 1);
  }
  // An element in the list is there (one that goes is nulled); its prefetches
  // read its own fields only, so a pinned one may be asked before its component
  // is found live.
  static void PrefetchRebuild(const Entry& e) {
    if (e.element) e.element->PrefetchRebuild();
  }
  // Of a live entry. A behaviour's activity is read inline.
  static bool ActiveAndEnabled(const Entry& e) {
    return e.element->behaviourOwner_ ? static_cast<const engine::Behaviour*>(e.owner)->isActiveAndEnabled()
                                      : e.owner->isActiveAndEnabled();
  }
  // Whether a graphic pass calls it once (in PreRender): read from the element,
  // which the walk asked for ahead.
  static bool PreRenderOnly(const Entry& e) { return e.element && e.element->preRenderOnly_; }
  static bool Held(const ICanvasElement& element) {
    return element.queuedIn_[0] == detail::markQueues[0].round ||
           element.queuedIn_[1] == detail::markQueues[1].round || R().performing;
  }

  // The queue's entries; marks made from here on start a fresh queue (a new
  // round, which no element holds yet). The list keeps its length through the
  // pass: marks go to the fresh queue, elements that go are nulled in place.
  static std::span<Entry> Take(Queue& queue) {
    detail::MarkQueue& q = queue.marks();
    ++q.round;
    detail::MarkQueue& spare = queue.spare;
    std::swap(q.data, spare.data);
    std::swap(q.limit, spare.limit);
    spare.end = std::exchange(q.end, q.data);
    queue.takenPins.swap(queue.pins);
    queue.taken = &queue.spare;
    return {spare.data, spare.end};
  }

  // The walks are over: the storage stays for the next pass; the pins go last,
  // as an owner let go of may take its element with it (which reaches only the
  // fresh queue).
  static void Return(Queue& queue) {
    queue.taken = nullptr;
    queue.spare.end = queue.spare.data;
    queue.takenPins.clear();
  }
};

ICanvasElement::~ICanvasElement() {
  if (RegistryQueues::Held(*this)) RegistryQueues::Forget(*this);
}

namespace {

void Drop(Queue& queue, ICanvasElement& element) { RegistryQueues::Drop(queue, element); }

bool Alive(const Entry& e) { return e.element && !e.owner->destroyed(); }
bool Usable(const Entry& e) { return Alive(e) && RegistryQueues::ActiveAndEnabled(e); }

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

bool CanvasUpdateRegistry::MarkOutOfLine(int queue, ICanvasElement& element) {
  return RegistryQueues::Add(queue == 0 ? R().layout : R().graphic, element);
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
  const std::span<const Entry> layout = RegistryQueues::Take(r.layout);
  std::vector<std::pair<int, size_t>>& order = r.order;  // parents first, ties in mark order
  order.clear();
  for (size_t i = 0; i < layout.size(); ++i) {
    if (Usable(layout[i])) order.emplace_back(ParentCount(layout[i]), i);
  }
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

  r.clipperWalk.assign(r.clippers.begin(), r.clippers.end());
  for (auto& [id, pass] : r.clipperWalk) Guarded(pass, "a clipping pass");

  const std::span<const Entry> graphic = RegistryQueues::Take(r.graphic);
  r.graphicStages = true;
  // Whether the later walks have anyone to call: mostly graphics, which they pass by.
  bool later = false;
  const size_t n = graphic.size();
  for (size_t i = 0; i < n; ++i) {
    // Two steps ahead: the object after next, then what the next one reads from it.
    if (i + 2 < n) RegistryQueues::Prefetch(graphic[i + 2]);
    if (i + 1 < n) RegistryQueues::PrefetchRebuild(graphic[i + 1]);
    const Entry& e = graphic[i];
    later |= !RegistryQueues::PreRenderOnly(e);
    if (Usable(e)) Guarded([&] { e.element->Rebuild(CanvasUpdate::PreRender); }, "a graphic rebuild");
  }
  if (later) {
    for (const Entry& e : graphic) {
      if (Usable(e) && !RegistryQueues::PreRenderOnly(e)) {
        Guarded([&] { e.element->Rebuild(CanvasUpdate::LatePreRender); }, "a graphic rebuild");
      }
    }
  }
  r.graphicStages = false;

  for (const auto& [depth, i] : order) {
    const Entry& e = layout[i];
    if (Alive(e)) Guarded([&] { e.element->LayoutComplete(); }, "LayoutComplete");
  }
  if (later) {
    for (const Entry& e : graphic) {
      if (Alive(e) && !RegistryQueues::PreRenderOnly(e)) Guarded([&] { e.element->GraphicUpdateComplete(); }, "GraphicUpdateComplete");
    }
  }
  RegistryQueues::Return(r.layout);
  RegistryQueues::Return(r.graphic);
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
