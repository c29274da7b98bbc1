// platform/engine/screen.h
#pragma once
// The screen as the engine reports it: size in pixels, dots per inch, the safe area
// and the screen orientation. Headless, the client and tests set them; changes are
// seen at once (whoever reacts to them polls once per frame). Main thread only.

#include <cstdint>

#include "platform/engine/math/rect.h"

namespace engine {

class EnumInfo;
class Type;

// The engine's screen orientation codes.
enum class ScreenOrientation : int32_t {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5,
};
const EnumInfo& EngineEnumInfo(ScreenOrientation*);  // a registered enum (enum_info.h)

class Screen {
 public:
  static int32_t width();
  static int32_t height();
  // Sizes below 1 are taken as 1.
  static void SetSize(int32_t width, int32_t height);

  static float dpi();
  static void set_dpi(float dpi);

  // The part of the screen free of notches and rounded corners, in pixels (origin
  // bottom-left). The whole screen unless set; a set area stays across resizes
  // until ClearSafeArea.
  static Rect safeArea();
  static void set_safeArea(const Rect& area);
  static void ClearSafeArea();

  static ScreenOrientation orientation();
  static void set_orientation(ScreenOrientation orientation);

  // 1280 x 720 at 96 dpi, whole-screen safe area, landscape left.
  static void Reset();

  // The registered type of the script-facing declaration (reflection.h).
  static const Type& StaticType();
};

}  // namespace engine
