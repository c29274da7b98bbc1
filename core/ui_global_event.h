// core/ui_global_event.h
#pragma once
// UIGlobalEvent: one class-wide notice of every pointer press that the UI event
// layers deliver anywhere, at most once per frame, carrying the object recorded as
// pressed (none when there is none). It hooks into the engine's global pointer-down
// notification the first time the list is used, and stays hooked for the run. A
// press while nobody listens does not use up the frame. Listeners run in the order
// added; one whose target is a destroyed engine object is skipped; a throw ends
// that press's calls and reaches the engine's notification. Main thread only.

#include "core/callback.h"
#include "platform/engine/object.h"

namespace orlith {

class UIGlobalEvent {
 public:
  using GlobalPointerDown = Callback<void(engine::Ref<engine::Object>)>;

  // The listeners (a combined callback); add and remove with Combine and Remove,
  // or through the two helpers below.
  static GlobalPointerDown& onGlobalPointerDown();
  static void AddOnGlobalPointerDown(const GlobalPointerDown& listener);
  static void RemoveOnGlobalPointerDown(const GlobalPointerDown& listener);

  // The hook the engine's notification calls for each press it delivers.
  static void OnGlobalPointerDown(engine::Ref<engine::Object> pressed);
};

namespace detail {
// For tests: no listeners and no frame marked (the hook stays).
void ResetUIGlobalEvent();
}  // namespace detail

}  // namespace orlith
