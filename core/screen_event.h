// core/screen_event.h
#pragma once
// ScreenEvent: class-wide notices of changes of the screen size (with the safe-area
// margins), of the screen orientation and of the device orientation. A polling
// component, which exists only while someone listens, compares once per frame what
// the engine reports with what it saw last: on the start-up component's object when
// there is one, else on an object named "ScreenEvent". Within a frame a size change
// is reported before an orientation change, the screen's before the device's; each
// notice fires at most once per frame, after the new value is stored. The first
// listener of a notice takes the current value as its baseline, so nothing fires
// for the state it found.
//
// Listeners run in the order added; one whose target is a destroyed engine object
// is skipped. A listener that throws ends that frame's poll (the values stored
// before it stay stored, so the change is not reported again). Main thread only.

#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/input.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/screen.h"

namespace orlith {

class ScreenEvent final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ScreenEvent, engine::ScriptBehaviour)

 public:
  using Resize = Callback<void()>;
  using Rotation = Callback<void(engine::ScreenOrientation)>;
  using DeviceRotation = Callback<void(engine::DeviceOrientation)>;

  static void AddOnResize(const Resize& listener);
  static void RemoveOnResize(const Resize& listener);
  static void AddOnRotation(const Rotation& listener);
  static void RemoveOnRotation(const Rotation& listener);
  static void AddOnDeviceRotation(const DeviceRotation& listener);
  static void RemoveOnDeviceRotation(const DeviceRotation& listener);

  // The unsafe borders as fractions of the screen (x left, y bottom, z right, w
  // top), from the last size change seen while a resize listener existed.
  static engine::Vector4 safeEdge();
  static engine::ScreenOrientation lastScreenOrientation();
  static engine::DeviceOrientation lastDeviceOrientation();

  // Makes sure a polling component exists while anyone listens.
  static void CheckInstance();
  // The polling component, or null.
  static ScreenEvent* Instance();

 protected:
  void Update() override;
};

namespace detail {
// For tests: no listeners, no polling component, stored values back to 0.
void ResetScreenEvent();
}  // namespace detail

}  // namespace orlith
