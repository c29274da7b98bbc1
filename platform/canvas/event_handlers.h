// platform/canvas/event_handlers.h
#pragma once
// Event handler contracts a component implements, and the delivery helpers:
// Execute calls the handlers on one object, ExecuteHierarchy the first object up
// the hierarchy that has one. Only components active and enabled take part. A
// throw from a handler is logged and delivery goes on. Main thread only.

#include "platform/canvas/event_data.h"
#include "platform/engine/transform.h"

namespace canvas {

struct IPointerEnterHandler { virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData& e) = 0; };
struct IPointerExitHandler { virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData& e) = 0; };
struct IPointerDownHandler { virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
struct IPointerUpHandler { virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
struct IPointerClickHandler { virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
struct IInitializePotentialDragHandler {
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
struct IBeginDragHandler { virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
struct IDragHandler { virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
struct IEndDragHandler { virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };
struct IDropHandler { virtual ~IDropHandler() = default; virtual void OnDrop(PointerEventData& e) = 0; };
struct IScrollHandler { virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData& e) = 0; };
struct ISelectHandler { virtual ~ISelectHandler() = default; virtual void OnSelect(BaseEventData& e) = 0; };
struct IDeselectHandler { virtual ~IDeselectHandler() = default; virtual void OnDeselect(BaseEventData& e) = 0; };
struct ISubmitHandler { virtual ~ISubmitHandler() = default; virtual void OnSubmit(BaseEventData& e) = 0; };

namespace ExecuteEvents {

namespace detail {
// Calls `call` on each usable component of `go` that implements H; the count.
int ForEach(engine::GameObject* go, bool (*implements)(engine::Component&),
            void (*call)(engine::Component&, void* data), void* data);
bool Usable(engine::Component& c);
}  // namespace detail

template <class H>
bool Has(engine::Component& c) {
  return dynamic_cast<H*>(&c) != nullptr;
}

// Calls `fn(handler, data)` on every handler H on `go`; true when there was one.
template <class H, class D>
bool Execute(engine::GameObject* go, D& data, void (H::*fn)(D&)) {
  struct Ctx {
    D* data;
    void (H::*fn)(D&);
  } ctx{&data, fn};
  return detail::ForEach(go, &Has<H>,
                         [](engine::Component& c, void* p) {
                           auto* x = static_cast<Ctx*>(p);
                           (dynamic_cast<H*>(&c)->*(x->fn))(*x->data);
                         },
                         &ctx) > 0;
}

// The first object from `go` up whose components include a usable H, or null.
template <class H>
engine::GameObject* GetEventHandler(engine::GameObject* go) {
  for (engine::Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    if (detail::ForEach(t->gameObject(), &Has<H>, nullptr, nullptr) > 0) return t->gameObject();
  }
  return nullptr;
}

// Delivers to the first handler up the hierarchy; the object that took it, or null.
template <class H, class D>
engine::GameObject* ExecuteHierarchy(engine::GameObject* go, D& data, void (H::*fn)(D&)) {
  engine::GameObject* target = GetEventHandler<H>(go);
  if (target) Execute<H>(target, data, fn);
  return target;
}

}  // namespace ExecuteEvents

}  // namespace canvas
