// platform/engine/math/color_math.h
#pragma once
// Colour products of the canvas and toolkit code, in one place so the widget
// geometry and the script-facing helpers round alike: each product of a byte and a
// float channel is rounded to the nearest integer (halves to even) and only its low
// 8 bits are kept, as the stored byte. Non-finite products give 0. Pure functions,
// any thread.

#include "platform/engine/math/color.h"

namespace engine {

// Each channel of `c32` times the matching channel of `c`.
Color32 Color32Multi(Color32 c32, Color c);
// `c` with its alpha byte times `a`; red, green and blue kept. Callers clamp `a`.
Color32 Color32MultiAlpha(Color32 c, float a);

}  // namespace engine
