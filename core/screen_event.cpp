#include "core/screen_event.h"

#include <algorithm>

#include "core/main.h"
#include "core/engine_extend.h"
#include "platform/engine/game_object.h"

namespace orlith {

ENGINE_DEFINE_TYPE(ScreenEvent, "Orlith.ScreenEvent", "Orlith.Core")

namespace {

struct State {
  engine::Ref<ScreenEvent> instance;
  ScreenEvent::Resize onResize;
  ScreenEvent::Rotation onRotation;
  ScreenEvent::DeviceRotation onDeviceRotation;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  engine::ScreenOrientation lastScreen = engine::ScreenOrientation::Unknown;
  engine::DeviceOrientation lastDevice = engine::DeviceOrientation::Unknown;
  engine::Vector4 safeEdge;
};

State& S() {
  static State* state = new State();
  return *state;
}

// Calls each listener in order, skipping those whose target was destroyed. A copy
// of the list runs, so listeners may add and remove meanwhile.
template <class Sig, class... A>
void Raise(const Callback<Sig>& list, A... args) {
  Callback<Sig> calls = list;
  for (const CallbackBase& part : calls.Parts()) {
    if (part.TargetDestroyed()) continue;
    part.Invoke<void, A...>(args...);
  }
}

// The component goes; _Instance reads as none at once, so a listener added later in
// this frame gets a new one.
void Retire(ScreenEvent* cmp) {
  State& s = S();
  if (s.instance.Raw() == cmp) s.instance = nullptr;
  EngineExtend::DestructIfOnly(cmp);
}

}  // namespace

void ScreenEvent::AddOnResize(const Resize& listener) {
  State& s = S();
  if (listener && !s.onResize) {
    s.screenWidth = engine::Screen::width();
    s.screenHeight = engine::Screen::height();
  }
  s.onResize = Resize::Combine(s.onResize, listener);
  CheckInstance();
}

void ScreenEvent::RemoveOnResize(const Resize& listener) { S().onResize = Resize::Remove(S().onResize, listener); }

void ScreenEvent::AddOnRotation(const Rotation& listener) {
  State& s = S();
  if (listener && !s.onRotation) s.lastScreen = engine::Screen::orientation();
  s.onRotation = Rotation::Combine(s.onRotation, listener);
  CheckInstance();
}

void ScreenEvent::RemoveOnRotation(const Rotation& listener) {
  S().onRotation = Rotation::Remove(S().onRotation, listener);
}

void ScreenEvent::AddOnDeviceRotation(const DeviceRotation& listener) {
  State& s = S();
  if (listener && !s.onDeviceRotation) s.lastDevice = engine::Input::deviceOrientation();
  s.onDeviceRotation = DeviceRotation::Combine(s.onDeviceRotation, listener);
  CheckInstance();
}

void ScreenEvent::RemoveOnDeviceRotation(const DeviceRotation& listener) {
  S().onDeviceRotation = DeviceRotation::Remove(S().onDeviceRotation, listener);
}

engine::Vector4 ScreenEvent::safeEdge() { return S().safeEdge; }
engine::ScreenOrientation ScreenEvent::lastScreenOrientation() { return S().lastScreen; }
engine::DeviceOrientation ScreenEvent::lastDeviceOrientation() { return S().lastDevice; }
ScreenEvent* ScreenEvent::Instance() { return S().instance.Get(); }

void ScreenEvent::CheckInstance() {
  State& s = S();
  if (s.instance.Live()) return;
  if (!s.onResize && !s.onRotation && !s.onDeviceRotation) return;
  Main* main = Main::Instance();
  engine::Ref<engine::GameObject> host =
      main ? engine::Ref<engine::GameObject>(main->gameObject()) : engine::GameObject::Create("ScreenEvent");
  s.instance = host->AddComponent<ScreenEvent>();
}

void ScreenEvent::Update() {
  State& s = S();
  if (s.instance.Raw() != this) {
    EngineExtend::DestructIfOnly(this);
    return;
  }
  const bool resize = static_cast<bool>(s.onResize), rotation = static_cast<bool>(s.onRotation);
  if (resize) {
    int32_t w = engine::Screen::width(), h = engine::Screen::height();
    if (w != s.screenWidth || h != s.screenHeight) {
      s.screenWidth = w;
      s.screenHeight = h;
      engine::Rect safe = engine::Screen::safeArea();
      float fw = static_cast<float>(w), fh = static_cast<float>(h);
      s.safeEdge = engine::Vector4(safe.x / fw, safe.y / fh, std::max(fw - safe.x - safe.width, 0.0f) / fw,
                                   std::max(fh - safe.y - safe.height, 0.0f) / fh);
      Raise(s.onResize);
    }
  }
  if (rotation) {
    engine::ScreenOrientation o = engine::Screen::orientation();
    if (o != s.lastScreen) {
      s.lastScreen = o;
      Raise(s.onRotation, o);
    }
  }
  if (s.onDeviceRotation) {
    engine::DeviceOrientation o = engine::Input::deviceOrientation();
    if (o != s.lastDevice) {
      s.lastDevice = o;
      Raise(s.onDeviceRotation, o);
    }
    return;
  }
  if (resize || rotation) return;
  Retire(this);
}

namespace detail {
void ResetScreenEvent() {
  State& s = S();
  if (s.instance.Live()) engine::DestroyImmediate(s.instance);
  s = State();
}
}  // namespace detail

}  // namespace orlith
