/*
 * Keeps the reported screen values in one static struct that the setters write and the getters
 * read. Setters only store: no event is raised and no display is touched. Reflection exposes the
 * values as read-only except orientation, which scripts may also set.
 */
#include "platform/engine/screen.h"

#include <algorithm>

#include "platform/engine/enum_info.h"
#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_ENUM(ScreenOrientation, "Engine.ScreenOrientation", "Engine.CoreModule",
                   {"Unknown", ScreenOrientation::Unknown}, {"Portrait", ScreenOrientation::Portrait},
                   {"PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown},
                   {"LandscapeLeft", ScreenOrientation::LandscapeLeft},
                   {"LandscapeRight", ScreenOrientation::LandscapeRight},
                   {"AutoRotation", ScreenOrientation::AutoRotation})

ENGINE_REFLECT_PLAIN(Screen, "Engine.Screen", "Engine.CoreModule") {
  r.StaticProperty("width", &Screen::width);
  r.StaticProperty("height", &Screen::height);
  r.StaticProperty("dpi", &Screen::dpi);
  r.StaticProperty("safeArea", &Screen::safeArea);
  r.StaticProperty("orientation", &Screen::orientation, &Screen::set_orientation);
}

namespace {

struct ScreenState {
  int32_t width = 1280, height = 720;
  float dpi = 96;
  // While false, `safeArea` below is ignored and the area is worked out from the current size.
  bool safeAreaSet = false;
  Rect safeArea;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
};

ScreenState& S() {
  static ScreenState state;
  return state;
}

}  // namespace

int32_t Screen::width() { return S().width; }
int32_t Screen::height() { return S().height; }
void Screen::SetSize(int32_t width, int32_t height) {
  // Each side is clamped on its own, so SetSize(0, 600) gives 1 x 600.
  S().width = std::max(width, 1);
  S().height = std::max(height, 1);
}

float Screen::dpi() { return S().dpi; }
void Screen::set_dpi(float dpi) { S().dpi = dpi; }

Rect Screen::safeArea() {
  const ScreenState& s = S();
  if (s.safeAreaSet) return s.safeArea;
  // Computed on each call, so an unset area follows a resize: after SetSize(800, 600) it is (0, 0,
  // 800, 600).
  return Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
}
void Screen::set_safeArea(const Rect& area) {
  S().safeArea = area;
  S().safeAreaSet = true;
}
void Screen::ClearSafeArea() { S().safeAreaSet = false; }

ScreenOrientation Screen::orientation() { return S().orientation; }
void Screen::set_orientation(ScreenOrientation orientation) { S().orientation = orientation; }

// Assigning a fresh state restores every default at once, including the cleared safe area flag.
void Screen::Reset() { S() = ScreenState(); }

}  // namespace engine
