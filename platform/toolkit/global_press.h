// platform/toolkit/global_press.h
#pragma once
// Every press and release the event camera sees, with the pressed object (none when
// the press hit nothing). Floating content listens here to learn of presses outside it.
// Main thread only.
//
// A handler may remove itself, or another, while the notification runs (engine::Event's
// rule). A handler that throws is logged and the others still run.

#include "platform/engine/event.h"

namespace engine {
class GameObject;
}

namespace toolkit {

using GlobalPressEvent = engine::Event<engine::GameObject*, bool>;

GlobalPressEvent& OnGlobalPress();

// Raised by the event camera; tests raise it to stand in for a touch.
void RaiseGlobalPress(engine::GameObject* pressed, bool isPressed);

}  // namespace toolkit
