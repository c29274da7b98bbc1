/*
 * Holds the keyboard, pointer, touch and text state that the rest of the engine polls. The feeding
 * calls only queue events, or append typed text to a buffer; BeginFrame then applies them in
 * arrival order, so polled keys, pointer and touches stay the same from one BeginFrame to the
 * next. Device orientation and Reset bypass the queue and act at once. Mouse buttons are stored as
 * key codes in the same bit sets as the keyboard. The single state has no lock, so feeding and
 * polling must not run on different threads at the same time.
 */
#include "platform/engine/input.h"

#include <algorithm>
#include <bitset>

#include "platform/engine/enum_info.h"
#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_ENUM(KeyCode, "Engine.KeyCode", "Engine.CoreModule",
                   {"None", KeyCode::None}, {"Backspace", KeyCode::Backspace}, {"Tab", KeyCode::Tab},
                   {"Return", KeyCode::Return}, {"Escape", KeyCode::Escape}, {"Space", KeyCode::Space},
                   {"Alpha0", KeyCode::Alpha0}, {"Alpha1", KeyCode::Alpha1}, {"Alpha2", KeyCode::Alpha2},
                   {"Alpha3", KeyCode::Alpha3}, {"Alpha4", KeyCode::Alpha4}, {"Alpha5", KeyCode::Alpha5},
                   {"Alpha6", KeyCode::Alpha6}, {"Alpha7", KeyCode::Alpha7}, {"Alpha8", KeyCode::Alpha8},
                   {"Alpha9", KeyCode::Alpha9}, {"A", KeyCode::A}, {"B", KeyCode::B}, {"C", KeyCode::C},
                   {"D", KeyCode::D}, {"E", KeyCode::E}, {"F", KeyCode::F}, {"G", KeyCode::G},
                   {"H", KeyCode::H}, {"I", KeyCode::I}, {"J", KeyCode::J}, {"K", KeyCode::K},
                   {"L", KeyCode::L}, {"M", KeyCode::M}, {"N", KeyCode::N}, {"O", KeyCode::O},
                   {"P", KeyCode::P}, {"Q", KeyCode::Q}, {"R", KeyCode::R}, {"S", KeyCode::S},
                   {"T", KeyCode::T}, {"U", KeyCode::U}, {"V", KeyCode::V}, {"W", KeyCode::W},
                   {"X", KeyCode::X}, {"Y", KeyCode::Y}, {"Z", KeyCode::Z}, {"Delete", KeyCode::Delete},
                   {"UpArrow", KeyCode::UpArrow}, {"DownArrow", KeyCode::DownArrow},
                   {"RightArrow", KeyCode::RightArrow}, {"LeftArrow", KeyCode::LeftArrow},
                   {"Mouse0", KeyCode::Mouse0}, {"Mouse1", KeyCode::Mouse1}, {"Mouse2", KeyCode::Mouse2},
                   {"Mouse3", KeyCode::Mouse3}, {"Mouse4", KeyCode::Mouse4}, {"Mouse5", KeyCode::Mouse5},
                   {"Mouse6", KeyCode::Mouse6})

ENGINE_DEFINE_ENUM(DeviceOrientation, "Engine.DeviceOrientation", "Engine.CoreModule",
                   {"Unknown", DeviceOrientation::Unknown}, {"Portrait", DeviceOrientation::Portrait},
                   {"PortraitUpsideDown", DeviceOrientation::PortraitUpsideDown},
                   {"LandscapeLeft", DeviceOrientation::LandscapeLeft},
                   {"LandscapeRight", DeviceOrientation::LandscapeRight}, {"FaceUp", DeviceOrientation::FaceUp},
                   {"FaceDown", DeviceOrientation::FaceDown})

ENGINE_REFLECT_PLAIN(Input, "Engine.Input", "Engine.CoreModule") {
  // The names listed here are for polling; the calls that feed input are not registered.
  r.StaticMethod("GetKey", &Input::GetKey);
  r.StaticMethod("GetKeyDown", &Input::GetKeyDown);
  r.StaticMethod("GetKeyUp", &Input::GetKeyUp);
  r.StaticMethod("GetMouseButton", &Input::GetMouseButton);
  r.StaticMethod("GetMouseButtonDown", &Input::GetMouseButtonDown);
  r.StaticMethod("GetMouseButtonUp", &Input::GetMouseButtonUp);
  r.StaticProperty("mousePosition", &Input::mousePosition);
  r.StaticProperty("mouseScrollDelta", &Input::mouseScrollDelta);
  r.StaticProperty("touchCount", &Input::touchCount);
  r.StaticProperty("deviceOrientation", &Input::deviceOrientation);
}

namespace {

constexpr int kKeySlots = 512;

// One record serves all event kinds: presses and releases use `key`, moves and scrolls use `vec`,
// and touches use `vec`, `fingerId` and `phase`.
struct Pending {
  enum Kind { Press, Release, Move, Scroll, Finger } kind;
  int32_t key = 0;
  Vector2 vec;
  int32_t fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
};

struct InputState {
  // `held` lasts until a release, while `down` and `up` mark changes made by the latest
  // BeginFrame.
  std::bitset<kKeySlots> held, down, up;
  Vector3 mouse;
  Vector2 scroll;
  std::vector<Touch> touches;
  std::vector<Pending> pending;
  std::string text, pendingText;
  DeviceOrientation orientation = DeviceOrientation::Unknown;
};

InputState& S() {
  static InputState state;
  return state;
}

// Guards the bit sets, whose operator[] does not check its index. Key 0 is refused, which lets
// MouseKey use it for "no such button".
bool Valid(int32_t key) { return key > 0 && key < kKeySlots; }

int32_t MouseKey(int button) {
  return button >= 0 && button <= 6 ? static_cast<int32_t>(KeyCode::Mouse0) + button : 0;
}

void Queue(Pending p) { S().pending.push_back(p); }

// Merges a touch event into the list by finger id. An unknown id adds a touch with no movement,
// whatever its phase.
void ApplyFinger(InputState& s, const Pending& p) {
  auto it = std::find_if(s.touches.begin(), s.touches.end(),
                         [&](const Touch& t) { return t.fingerId == p.fingerId; });
  if (it == s.touches.end()) {
    s.touches.push_back({p.fingerId, p.vec, Vector2(0, 0), p.phase});
    return;
  }
  // Movement adds up over the frame: a finger at x 10 that goes to 14 and then 20 gets 4 + 6 = 10.
  // Position and phase are those of the last event.
  it->deltaPosition = Vector2(it->deltaPosition.x + p.vec.x - it->position.x,
                              it->deltaPosition.y + p.vec.y - it->position.y);
  it->position = p.vec;
  it->phase = p.phase;
}

}  // namespace

void Input::BeginFrame() {
  InputState& s = S();
  s.down.reset();
  s.up.reset();
  s.scroll = Vector2(0, 0);
  // Ended touches stay readable for one frame and go now. This must come before the loop below,
  // which overwrites their phase, and before new events, so that a reused finger id starts a new
  // touch.
  std::erase_if(s.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vector2(0, 0);
  }
  s.text.clear();
  // Takes the text typed since the last frame and leaves the cleared buffer for the next.
  s.text.swap(s.pendingText);
  std::vector<Pending> pending;
  // The queue is emptied before it is worked through, so events added later wait for the next
  // BeginFrame.
  pending.swap(s.pending);
  for (const Pending& p : pending) {
    switch (p.kind) {
      case Pending::Press:
        // A repeated press of a held key gives no second `down`. A press and release in the same
        // batch set both `down` and `up` and leave `held` false, so a quick click still shows as a
        // press. The key needs no check here because PressKey and ReleaseKey queue only valid
        // ones.
        if (!s.held[p.key]) {
          s.held[p.key] = true;
          s.down[p.key] = true;
        }
        break;
      case Pending::Release:
        if (s.held[p.key]) {
          s.held[p.key] = false;
          s.up[p.key] = true;
        }
        break;
      case Pending::Move:
        s.mouse = Vector3(p.vec.x, p.vec.y, 0);
        break;
      case Pending::Scroll:
        // Scroll steps add up within a frame, whereas for moves the last position wins.
        s.scroll = Vector2(s.scroll.x + p.vec.x, s.scroll.y + p.vec.y);
        break;
      case Pending::Finger:
        ApplyFinger(s, p);
        break;
    }
  }
}

// The reference is to the live buffer, so its content changes at the next BeginFrame; copy it to
// keep it longer.
const std::string& Input::inputString() { return S().text; }
void Input::TypeText(std::string_view utf8) { S().pendingText.append(utf8); }

// Drops held keys, touches and queued events without reporting any key as released. The
// orientation survives.
void Input::Reset() {
  DeviceOrientation orientation = S().orientation;
  S() = InputState();
  S().orientation = orientation;
}

bool Input::GetKey(KeyCode key) {
  int32_t k = static_cast<int32_t>(key);
  return Valid(k) && S().held[k];
}
bool Input::GetKeyDown(KeyCode key) {
  int32_t k = static_cast<int32_t>(key);
  return Valid(k) && S().down[k];
}
bool Input::GetKeyUp(KeyCode key) {
  int32_t k = static_cast<int32_t>(key);
  return Valid(k) && S().up[k];
}
bool Input::GetMouseButton(int button) { return GetKey(static_cast<KeyCode>(MouseKey(button))); }
bool Input::GetMouseButtonDown(int button) { return GetKeyDown(static_cast<KeyCode>(MouseKey(button))); }
bool Input::GetMouseButtonUp(int button) { return GetKeyUp(static_cast<KeyCode>(MouseKey(button))); }

Vector3 Input::mousePosition() { return S().mouse; }
Vector2 Input::mouseScrollDelta() { return S().scroll; }

int32_t Input::touchCount() { return static_cast<int32_t>(S().touches.size()); }
// The index is a place in the current list, not a finger id, and it can shift when ended touches
// are removed. Out of range gives a default Touch.
Touch Input::GetTouch(int32_t index) {
  const auto& touches = S().touches;
  if (index < 0 || index >= static_cast<int32_t>(touches.size())) return Touch{};
  return touches[index];
}

DeviceOrientation Input::deviceOrientation() { return S().orientation; }
void Input::set_deviceOrientation(DeviceOrientation orientation) { S().orientation = orientation; }

void Input::PressKey(KeyCode key) {
  if (Valid(static_cast<int32_t>(key))) Queue({Pending::Press, static_cast<int32_t>(key), {}, 0, {}});
}
void Input::ReleaseKey(KeyCode key) {
  if (Valid(static_cast<int32_t>(key))) Queue({Pending::Release, static_cast<int32_t>(key), {}, 0, {}});
}
// A button outside 0 to 6 becomes key 0, which PressKey ignores.
void Input::PressMouseButton(int button) { PressKey(static_cast<KeyCode>(MouseKey(button))); }
void Input::ReleaseMouseButton(int button) { ReleaseKey(static_cast<KeyCode>(MouseKey(button))); }
void Input::MovePointer(Vector2 position) { Queue({Pending::Move, 0, position, 0, {}}); }
void Input::Scroll(Vector2 delta) { Queue({Pending::Scroll, 0, delta, 0, {}}); }
void Input::AddTouch(int32_t fingerId, Vector2 position, TouchPhase phase) {
  Queue({Pending::Finger, 0, position, fingerId, phase});
}

// The event lives outside InputState, so its subscribers survive Reset.
Event<Ref<Object>>& Input::pointerDown() {
  static Event<Ref<Object>> event;
  return event;
}

// Raised at once inside this call, not queued for BeginFrame.
void Input::DispatchPointerDown(Ref<Object> pressed) { pointerDown().Raise(std::move(pressed)); }

}  // namespace engine
