// platform/tween/spec.h
#pragma once
// What a tween does, in native form. Script callers pass an option table instead
// (options.h), which is read into a Spec; native callers may fill one directly.
// Plain values; the callbacks run on the main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"
#include "platform/tween/ease.h"

namespace tween {

class Tween;

enum class Kind : int32_t {
  Move = 0,       // position (world, or local with `local`)
  Scale = 1,      // local scale
  Rotate = 2,     // Euler angles in degrees (world, or local with `local`)
  Color = 3,      // the colour a registered accessor reaches (color_access.h)
  ShakePosition = 4,  // local position jitters around where it was, fading out
  ShakeScale = 5,     // local scale likewise
  Value = 6,      // a number from `value.x` to `to`, for onUpdate to read
};

// To: from the value at the start of the run to the given one. From: from the given
// one to the value at Begin (the target jumps to the given value at once). By: to
// the start value plus the given one. Shakes ignore the mode.
enum class Mode : int32_t { To = 0, From = 1, By = 2 };

// Once: one run. Restart: each run starts over. PingPong: runs alternate direction.
enum class Loop : int32_t { Once = 0, Restart = 1, PingPong = 2 };

// Axis bits of Spec::axes: x y z w (for colours r g b a).
inline constexpr uint8_t kAxisX = 1, kAxisY = 2, kAxisZ = 4, kAxisW = 8;
inline constexpr uint8_t kAllAxes = 15;

// A function, or a method called by name through SendMessage on the receiver
// (the target's object unless Spec::receiver is set). Empty: no call.
struct Callback {
  std::function<void(Tween&)> function;
  std::string method;
  explicit operator bool() const { return function || !method.empty(); }
};

struct Spec {
  Kind kind = Kind::Move;
  Mode mode = Mode::To;
  // The given value; only the axes in `axes` change (the others follow the target).
  // Colours use x y z w as r g b a. A value tween runs from value.x to `to`.
  engine::Vector4 value;
  uint8_t axes = kAllAxes;
  float to = 0.0f;
  bool local = false;  // move and rotate: local values instead of world ones
  float duration = 1.0f;
  float delay = 0.0f;
  Ease ease = kDefaultEase;
  Loop loop = Loop::Once;
  int32_t loops = 0;  // runs before a looping tween completes; 0 = forever
  bool unscaledTime = false;
  std::string name;  // for lookups by name
  Callback onStart, onUpdate, onComplete;
  engine::Ref<engine::Object> receiver;  // scene object or component for method callbacks
};

}  // namespace tween
