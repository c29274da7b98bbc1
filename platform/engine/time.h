// platform/engine/time.h
#pragma once
// The frame clock as everyone reads it. Player is the only writer: time moves only
// when a frame is stepped, so tests choose every delta (realtimeNow alone reads the
// tick source, which tests inject too). Main thread only, except
// realtimeSinceStartup, which any thread may read.

#include <cstdint>

namespace engine {

class Type;

class Time {
 public:
  // Seconds since start-up of the injected real clock; ignores time scale and pause.
  static double realtimeSinceStartup();
  // Seconds since the Player started, read from the tick source (ticks.h) at the
  // call: unlike every other value here it moves inside a frame, for rules that
  // time work done within one frame. Tests install a ManualTicks before the Player.
  static double realtimeNow();
  // Scaled time and delta of the current frame (inside a fixed step: the fixed ones).
  static float time();
  static float deltaTime();
  static float unscaledTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void set_fixedDeltaTime(float seconds);
  static float fixedTime();
  static float timeScale();
  static void set_timeScale(float scale);
  // Frames begun since start-up; 0 before the first frame.
  static int32_t frameCount();
  // True while the fixed steps of a frame run.
  static bool inFixedTimeStep();

  // The registered type of the script-facing declaration (reflection.h).
  static const Type& StaticType();
};

namespace detail {
// The state behind Time, written by Player.
struct TimeState {
  double realtime = 0;
  double time = 0, unscaledTime = 0, fixedTime = 0;
  float deltaTime = 0, unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  int32_t frameCount = 0;
  bool inFixedStep = false;
  int64_t startTicks = 0;  // monotonic ticks when the Player started
};
TimeState& MutableTime();
}  // namespace detail

}  // namespace engine
