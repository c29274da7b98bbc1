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

namespace {

// An element that is its own component is held by address alone: its memory stays
// while its destroyed flag can be read, and it leaves the registry when it goes
// (~ICanvasElement), so marking it takes no reference count. Any other element is
// used only while the component it names is live, so that one is pinned.
struct Entry {
  ICanvasElement* element;  // null once it went during the pass
  engine::Component* owner;
  engine::Ref<engine::Component> pin;  // set only when the owner is another object
  bool preRenderOnly;                  // the element's, read here so later walks skip it untouched
  bool behaviour;                      // the owner is a behaviour: its activity is read inline
};

struct Queue {
  uint8_t slot;        // the element's queuedIn_ slot for this queue
  uint64_t round = 1;  // moves on when a pass takes the entries
  std::vector<Entry> entries;
  std::vector<Entry> spare;  // the last pass's storage, reused
  std::vector<Entry>* taken = nullptr;  // what the running pass walks
};

struct Registry {
  Queue layout{0, 1, {}, {}}, graphic{1, 1, {}, {}};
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
  // Kept small, the usual mark (an element already known to be its component)
  // goes on to the push without saving registers.
  static bool Add(Queue& queue, ICanvasElement& element) {
    uint64_t& in = element.queuedIn_[queue.slot];
    if (in == queue.round) return false;
    in = queue.round;
    return element.self_ ? Push(queue, element) : AddFirst(queue, element);
  }
  static Entry EntryOf(ICanvasElement& element) {
    return Entry{&element, element.self_, {}, element.preRenderOnly_, element.behaviourOwner_};
  }
  // With room left the push saves no registers: the growth is a call of its own.
  [[gnu::noinline]] static bool Push(Queue& queue, ICanvasElement& element) {
    std::vector<Entry>& entries = queue.entries;
    if (entries.size() == entries.capacity()) [[unlikely]] return Grow(queue, element);
    entries.push_back(EntryOf(element));
    return true;
  }
  [[gnu::noinline]] static bool Grow(Queue& queue, ICanvasElement& element) {
    queue.entries.push_back(EntryOf(element));
    return true;
  }
  // Its component not found yet: found now, and pinned unless it is the element.
  [[gnu::noinline]] static bool AddFirst(Queue& queue, ICanvasElement& element) {
    engine::Component& owner = element.elementComponent();
    element.behaviourOwner_ = engine::Cast<engine::Behaviour>(&owner) != nullptr;
    Entry& e = queue.entries.emplace_back(Entry{&element, &owner, {}, element.preRenderOnly_, element.behaviourOwner_});
    if (dynamic_cast<const void*>(&element) == dynamic_cast<const void*>(&owner)) {
      element.self_ = &owner;
    } else {
      e.pin = engine::Ref(&owner);
    }
    return true;
  }

  static void Drop(Queue& queue, ICanvasElement& element) {
    if (element.queuedIn_[queue.slot] != queue.round) return;
    element.queuedIn_[queue.slot] = 0;
    std::erase_if(queue.entries, [&](const Entry& e) { return e.element == &element; });
  }

  // The element's memory goes: out of the queues, and out of the lists a running
  // pass walks (left in place as null, so the walks keep their places).
  static void Forget(ICanvasElement& element) {
    for (Queue* queue : {&R().layout, &R().graphic}) {
      Drop(*queue, element);
      if (!queue->taken) continue;
      for (Entry& e : *queue->taken) {
        if (e.element == &element) e.element = nullptr;
      }
    }
  }
  static void Prefetch(const Entry& e) {
    detail::PrefetchLines(e.owner, 128);
    detail::PrefetchLines(e.element, 1);
  }
  // Only an element held by address is sure to be there: a pinned one is asked
  // nothing before its component is found live.
  static void PrefetchRebuild(const Entry& e) {
    if (e.element && !e.pin.Raw()) e.element->PrefetchRebuild();
  }
  static bool Held(const ICanvasElement& element) {
    const Registry& r = R();
    return element.queuedIn_[0] == r.layout.round || element.queuedIn_[1] == r.graphic.round || r.performing;
  }

  // The queue's entries; marks made from here on start a fresh queue (a new
  // round, which no element holds yet).
  static std::vector<Entry>& Take(Queue& queue) {
    ++queue.round;
    queue.spare.clear();
    queue.spare.swap(queue.entries);
    queue.taken = &queue.spare;
    return queue.spare;
  }

  // The walks are over: the entries let go of their elements, and the storage
  // stays for the next pass.
  static void Return(Queue& queue) {
    queue.taken->clear();
    queue.taken = nullptr;
  }
};

ICanvasElement::~ICanvasElement() {
  if (RegistryQueues::Held(*this)) RegistryQueues::Forget(*this);
}

namespace {

bool Add(Queue& queue, ICanvasElement& element) { return RegistryQueues::Add(queue, element); }
void Drop(Queue& queue, ICanvasElement& element) { RegistryQueues::Drop(queue, element); }

bool Alive(const Entry& e) { return e.element && !e.owner->destroyed(); }
bool ActiveAndEnabled(const Entry& e) {
  return e.behaviour ? static_cast<const engine::Behaviour*>(e.owner)->isActiveAndEnabled() : e.owner->isActiveAndEnabled();
}
bool Usable(const Entry& e) { return Alive(e) && ActiveAndEnabled(e); }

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
  std::vector<Entry>& layout = RegistryQueues::Take(r.layout);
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

  // The taken list keeps its length through the pass (marks go to the fresh queue,
  // elements that go are nulled in place): its storage and length are read once.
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
    later |= !e.preRenderOnly;
    if (Usable(e)) Guarded([&] { e.element->Rebuild(CanvasUpdate::PreRender); }, "a graphic rebuild");
  }
  if (later) {
    for (const Entry& e : graphic) {
      if (!e.preRenderOnly && Usable(e)) {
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
      if (!e.preRenderOnly && Alive(e)) Guarded([&] { e.element->GraphicUpdateComplete(); }, "GraphicUpdateComplete");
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
