// platform/canvas/canvas_update_registry.h
#pragma once
// The canvas update registry: elements marked for a layout or graphic rebuild are
// rebuilt once per frame, in the PreRender stage (or by a forced update):
//
//   layout stages Prelayout 0, Layout 1, PostLayout 2 (parents before children),
//   clipping, graphic stages PreRender 3 and LatePreRender 4, then LayoutComplete
//   and GraphicUpdateComplete of every element rebuilt.
//
// Marks made while the pass runs wait for the next pass, except graphic marks made
// by the layout stages, which this pass's graphic stages take. Destroyed elements
// and elements not active and enabled drop out. A throw from an element is logged
// per call and the pass goes on. Main thread only.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/enum_info.h"

namespace canvas {

enum class CanvasUpdate : int32_t {
  Prelayout = 0,
  Layout = 1,
  PostLayout = 2,
  PreRender = 3,
  LatePreRender = 4,
  MaxUpdateValue = 5,
};
ENGINE_DECLARE_ENUM(CanvasUpdate);

class ICanvasElement;

namespace detail {

// One queued element as the walks read it. An element that is its own component
// is held by address: its memory stays while its destroyed flag can be read, and
// it leaves the registry when it goes (~ICanvasElement). Any other element is used
// only while the component it names is live; the registry pins that one aside.
struct QueuedElement {
  ICanvasElement* element;  // null once it went during the pass
  engine::Component* owner;
};

// A queue's marks of the running round. The usual mark writes here inline; the
// storage grows out of line.
struct MarkQueue {
  uint64_t round = 1;  // moves on when a pass takes the marks
  QueuedElement* end = nullptr;    // past the last mark
  QueuedElement* limit = nullptr;  // past the storage
  QueuedElement* data = nullptr;
};
// Layout [0] and graphic [1]; built before any code runs, never destroyed.
extern constinit MarkQueue markQueues[2];

}  // namespace detail

// An element the registry rebuilds; implemented by components.
class ICanvasElement {
 public:
  // An element whose memory goes while the registry holds it leaves the registry.
  virtual ~ICanvasElement();
  virtual void Rebuild(CanvasUpdate executing) = 0;
  virtual void LayoutComplete() {}
  virtual void GraphicUpdateComplete() {}
  // The component behind the element (its liveness and activity decide).
  virtual engine::Component& elementComponent() = 0;

 protected:
  // Said by a class whose Rebuild acts only in the PreRender stage and whose
  // GraphicUpdateComplete does nothing (both final there): a graphic pass calls it
  // once instead of walking it three times.
  void set_rebuildsInPreRenderOnly() { preRenderOnly_ = true; }
  // Called one element ahead of a graphic rebuild, before its component is
  // found live: asks for the memory the rebuild will read (prefetches only, from
  // the element's own fields; nothing changes).
  virtual void PrefetchRebuild() const {}

 private:
  friend struct RegistryQueues;
  friend class CanvasUpdateRegistry;
  // Per queue (layout, graphic), the round of that queue that holds it: a queue
  // taken by a pass starts a new round, so its elements count as unqueued without
  // being visited.
  uint64_t queuedIn_[2] = {0, 0};
  // Its component once found to be itself (so later marks ask no more).
  engine::Component* self_ = nullptr;
  bool preRenderOnly_ = false;
  // It is its own component, and a behaviour (its activity is read inline).
  bool behaviourOwner_ = false;
};

class CanvasUpdateRegistry {
 public:
  // False when the element is already queued.
  static bool TryRegisterCanvasElementForLayoutRebuild(ICanvasElement& element) { return Mark(0, element); }
  static bool TryRegisterCanvasElementForGraphicRebuild(ICanvasElement& element) { return Mark(1, element); }
  static void RegisterCanvasElementForLayoutRebuild(ICanvasElement& element) {
    (void)TryRegisterCanvasElementForLayoutRebuild(element);
  }
  static void RegisterCanvasElementForGraphicRebuild(ICanvasElement& element) {
    (void)TryRegisterCanvasElementForGraphicRebuild(element);
  }
  static void UnRegisterCanvasElementForRebuild(ICanvasElement& element);

  static bool IsRebuildingLayout();
  static bool IsRebuildingGraphics();

  // Runs the whole pass now. Asked from inside a pass it does nothing (logged).
  static void PerformUpdate();

  // The clipping stage: called between the layout and the graphic stages.
  static int AddClippingPass(std::function<void()> pass);
  static void RemoveClippingPass(int id);

 private:
  // The usual mark (an element known to be its component, room left) is made
  // inline; the rest goes out of line.
  static bool Mark(int queue, ICanvasElement& element) {
    detail::MarkQueue& q = detail::markQueues[queue];
    uint64_t& in = element.queuedIn_[queue];
    if (in == q.round) return false;
    if (!element.self_ || q.end == q.limit) [[unlikely]] return MarkOutOfLine(queue, element);
    in = q.round;
    *q.end++ = detail::QueuedElement{&element, element.self_};
    return true;
  }
  static bool MarkOutOfLine(int queue, ICanvasElement& element);
};

}  // namespace canvas
