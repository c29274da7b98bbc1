/*
 * Turns the engine's pointer-down notification into at most one round of listener calls per frame.
 * The first S() call installs the hook that leads to OnGlobalPointerDown, which marks the frame
 * and then calls the listeners one by one.
 */
#include "core/ui_global_event.h"

#include "platform/engine/input.h"
#include "platform/engine/time.h"

namespace orlith {

namespace {

struct State {
  UIGlobalEvent::GlobalPointerDown listeners;
  int32_t lastPointerDownFrame = 0;
};

State& S() {
  static State* state = [] {
    // Set up on first use: every pointer-down delivery from now on also comes here.
    engine::Input::pointerDown().Add([](engine::Ref<engine::Object> pressed) {
      UIGlobalEvent::OnGlobalPointerDown(std::move(pressed));
    });
    return new State();
  }();
  return *state;
}

}  // namespace

UIGlobalEvent::GlobalPointerDown& UIGlobalEvent::onGlobalPointerDown() { return S().listeners; }

void UIGlobalEvent::AddOnGlobalPointerDown(const GlobalPointerDown& listener) {
  S().listeners = GlobalPointerDown::Combine(S().listeners, listener);
}

void UIGlobalEvent::RemoveOnGlobalPointerDown(const GlobalPointerDown& listener) {
  S().listeners = GlobalPointerDown::Remove(S().listeners, listener);
}

void UIGlobalEvent::OnGlobalPointerDown(engine::Ref<engine::Object> pressed) {
  State& s = S();
  int32_t frame = engine::Time::frameCount();
  if (s.lastPointerDownFrame == frame || !s.listeners) return;
  // Marked before the calls, so a press raised by a listener in the same frame returns above
  // instead of recursing.
  s.lastPointerDownFrame = frame;
  GlobalPointerDown calls = s.listeners;  // listeners may change the list meanwhile
  // Parts are called singly so that a destroyed target skips its own call and not the others.
  for (const CallbackBase& part : calls.Parts()) {
    if (part.TargetDestroyed()) continue;
    part.Invoke<void, engine::Ref<engine::Object>>(pressed);
  }
}

namespace detail {
void ResetUIGlobalEvent() {
  // Using S() here installs the hook if nothing has done so yet.
  State& s = S();
  s.listeners = UIGlobalEvent::GlobalPointerDown();
  s.lastPointerDownFrame = 0;
}
}  // namespace detail

}  // namespace orlith
