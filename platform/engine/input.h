// platform/engine/input.h
#pragma once
// Keys, mouse buttons, the pointer, touches and the device orientation, as a frame
// sees them.
//
// The client and tests feed input through the Press/Release/Move/Scroll/AddTouch
// calls; what they feed waits until the next BeginFrame, which the Player calls
// first thing in every frame. BeginFrame turns the waiting input into this frame's
// state: a key pressed since the last frame is down this frame and held until
// released; a key released is up this frame. A press and a release between two
// frames give a down and an up in the same frame. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"

namespace engine {

class EnumInfo;

// The engine's key codes (printable keys use their ASCII codes).
enum class KeyCode : int32_t {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  UpArrow = 273,
  DownArrow = 274,
  RightArrow = 275,
  LeftArrow = 276,
  Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
};
const EnumInfo& EngineEnumInfo(KeyCode*);  // a registered enum (enum_info.h)

// The engine's device orientation codes.
enum class DeviceOrientation : int32_t {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  FaceUp = 5,
  FaceDown = 6,
};
const EnumInfo& EngineEnumInfo(DeviceOrientation*);

enum class TouchPhase : int32_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
  int32_t fingerId = 0;
  Vector2 position;       // pixels, origin bottom-left
  Vector2 deltaPosition;  // since the finger's previous frame
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // The Player's hook at the start of every frame, before anything else runs.
  static void BeginFrame();
  // Forgets keys, pointer, touches and anything waiting (a new Player starts
  // clean); the device orientation stays.
  static void Reset();

  static bool GetKey(KeyCode key);      // held
  static bool GetKeyDown(KeyCode key);  // went down this frame
  static bool GetKeyUp(KeyCode key);    // went up this frame
  // Buttons 0 (primary) to 6; others are never pressed.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  // Pixels, origin bottom-left, z = 0.
  static Vector3 mousePosition();
  // Scrolled this frame.
  static Vector2 mouseScrollDelta();
  // The text typed this frame (UTF-8): "\b" for each backspace, "\n" for each
  // return, in the order typed.
  static const std::string& inputString();

  static int32_t touchCount();
  // The touch at `index` this frame; a default Touch when out of range.
  static Touch GetTouch(int32_t index);

  static DeviceOrientation deviceOrientation();
  static void set_deviceOrientation(DeviceOrientation orientation);

  // Feeding input; each takes effect at the next BeginFrame.
  static void PressKey(KeyCode key);
  static void ReleaseKey(KeyCode key);
  static void PressMouseButton(int button);
  static void ReleaseMouseButton(int button);
  static void MovePointer(Vector2 position);
  static void Scroll(Vector2 delta);
  // Typed text, appended to the next frame's inputString.
  static void TypeText(std::string_view utf8);
  // A finger update: a new finger id starts a touch (give Began), a known one moves
  // or ends it. Fingers not updated stay as they were, as Stationary; Ended and
  // Canceled touches are gone the frame after.
  static void AddTouch(int32_t fingerId, Vector2 position, TouchPhase phase);

  // The global pointer-down notification: the pressed object (or none). The UI event
  // layers call DispatchPointerDown for every press they deliver, and every one
  // reaches the listeners; a listener that wants one per frame keeps its own guard.
  static Event<Ref<Object>>& pointerDown();
  static void DispatchPointerDown(Ref<Object> pressed);

  // The registered type of the script-facing declaration (reflection.h).
  static const Type& StaticType();
};

}  // namespace engine
