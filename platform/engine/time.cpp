/*
 * Answers the script-visible clock from one shared TimeState. Apart from realtimeNow, which asks
 * the tick source, the getters return stored values, so they stay the same until that state is
 * written. The setters here reach two fields, fixedDeltaTime and timeScale.
 */
#include "platform/engine/time.h"

#include <atomic>

#include "platform/engine/reflection.h"
#include "platform/engine/ticks.h"

namespace engine {

ENGINE_REFLECT_PLAIN(Time, "Engine.Time", "Engine.CoreModule") {
  r.StaticProperty("realtimeSinceStartup", &Time::realtimeSinceStartup);
  r.StaticProperty("realtimeNow", &Time::realtimeNow);
  r.StaticProperty("time", &Time::time);
  r.StaticProperty("deltaTime", &Time::deltaTime);
  r.StaticProperty("unscaledTime", &Time::unscaledTime);
  r.StaticProperty("unscaledDeltaTime", &Time::unscaledDeltaTime);
  r.StaticProperty("fixedDeltaTime", &Time::fixedDeltaTime, &Time::set_fixedDeltaTime);
  r.StaticProperty("fixedTime", &Time::fixedTime);
  r.StaticProperty("timeScale", &Time::timeScale, &Time::set_timeScale);
  r.StaticProperty("frameCount", &Time::frameCount);
  r.StaticProperty("inFixedTimeStep", &Time::inFixedTimeStep);
}

namespace detail {
// Built on first use, so code that runs during static initialisation can call it too.
TimeState& MutableTime() {
  static TimeState state;
  return state;
}
}  // namespace detail

namespace {
const detail::TimeState& T() { return detail::MutableTime(); }
}  // namespace

double Time::realtimeSinceStartup() {
  std::atomic_thread_fence(std::memory_order_acquire);
  return T().realtime;
}
double Time::realtimeNow() {
  // The difference is taken in whole ticks before the conversion, so a large start count costs no
  // precision: 15,000,000 ticks after the start reads as 1.5.
  return static_cast<double>(MonotonicTicks() - T().startTicks) / static_cast<double>(kTicksPerSecond);
}
// Times are summed up as double and narrowed to float here, at the last moment.
float Time::time() { return static_cast<float>(T().inFixedStep ? T().fixedTime : T().time); }
float Time::deltaTime() { return T().inFixedStep ? T().fixedDeltaTime : T().deltaTime; }
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
void Time::set_fixedDeltaTime(float seconds) {
  // Zero, negative and NaN steps fail this test and leave the old step in place.
  if (seconds > 0) detail::MutableTime().fixedDeltaTime = seconds;
}
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
float Time::timeScale() { return T().timeScale; }
// A negative scale is stored as 0, so scaled time can stop but not run backwards.
void Time::set_timeScale(float scale) { detail::MutableTime().timeScale = scale < 0 ? 0 : scale; }
int32_t Time::frameCount() { return T().frameCount; }
bool Time::inFixedTimeStep() { return T().inFixedStep; }

}  // namespace engine
