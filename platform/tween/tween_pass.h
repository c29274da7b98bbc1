// platform/tween/tween_pass.h
#pragma once
// The tween pass: every tween steps once per frame in the Player's LateAfterUpdate
// stage, after every Update and every AfterUpdate hook, so the toolkit's motion pass
// (tweeners, springs, momentum) has run before any tween moves what it also moves.
// Tweens step in the order they were created (as the Update pass would run them),
// only while enabled on an active object and once their Start has run, so a tween
// made during a frame's Update or passes first steps in the next frame. A throw from
// a step is logged and the pass goes on. Main thread only.

namespace tween {

class Tween;

namespace detail {

void JoinTweenPass(Tween* tween);
// Runs the pass now (the frame hook calls it).
void RunTweenPass();

}  // namespace detail
}  // namespace tween
