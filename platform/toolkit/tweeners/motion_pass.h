// platform/toolkit/tweeners/motion_pass.h
#pragma once
// The toolkit's motion pass, run once per frame right after the Update pass (so
// after every rectangle applied its anchors): first the tweeners, then the
// springs, then the scroll views' momentum, each in the order they were enabled.
// Components join while enabled and leave when disabled; one that joins during the
// pass takes its first step next frame. A throw from a step is logged and the pass
// goes on. Main thread only.

#include <cstdint>

#include "platform/engine/behaviour.h"

namespace toolkit {

// Frame time that ignores the time scale, for motion that must go on while the
// game is paused (time scale 0).
struct RealTime {
  static float deltaTime();
  static double time();
};

namespace detail {

enum class MotionKind : uint8_t { Tweener = 0, Spring = 1, Momentum = 2 };

using MotionStepFn = void (*)(engine::Behaviour& who);

void JoinMotion(MotionKind kind, engine::Behaviour* who, MotionStepFn step);
void LeaveMotion(MotionKind kind, const engine::Behaviour* who);
// Runs the pass now (the frame hook calls it).
void RunMotionPass();

}  // namespace detail
}  // namespace toolkit
