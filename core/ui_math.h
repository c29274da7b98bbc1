// core/ui_math.h
#pragma once
// UIMath: helpers shared by the canvas and toolkit code (scripts see the table
// "UIMath", core/lua/ui_math_lua.h):
//   springs      frame-rate independent: one step per elapsed millisecond (at most
//                1000, so a long frame cannot overshoot), each moving
//                clamp(strength * 0.001, 0, 1) of the remaining distance
//   bounds       the box of the graphics of a canvas subtree, in the space of a
//                transform of choice (CalculateUIRect)
//   rectangles   tolerant equality and the region (xMin, yMin, xMax, yMax) forms
//   colours      products of 32-bit colours with float channels, rounded half to
//                even, keeping the low 8 bits; the linear-to-gamma curve
// The springs, rectangles and colours are pure (any thread); bounds read the
// scene, main thread only.

#include "platform/canvas/rect_transform.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace orlith {

struct UIMath {
  // 1/255 in single precision.
  static constexpr float COLOR32_F = 0.003921569f;

  // The share of the distance covered in deltaTime (0..1): deltaTime is clamped to
  // at most 1 s and counted in whole milliseconds, halves to even; 0 steps give 0.
  static float SpringLerp(float strength, float deltaTime);
  // `from` moved towards `to` step by step as above; unchanged for 0 steps.
  static float SpringLerp(float from, float to, float strength, float deltaTime);
  // Linear by the share above (clamped to 0..1), per component; rotations turn by
  // it along the shorter arc.
  static engine::Vector2 SpringLerp(engine::Vector2 from, engine::Vector2 to, float strength, float deltaTime);
  static engine::Vector3 SpringLerp(engine::Vector3 from, engine::Vector3 to, float strength, float deltaTime);
  static engine::Quaternion SpringLerp(engine::Quaternion from, engine::Quaternion to, float strength,
                                       float deltaTime);

  // The walk behind the bounds: widens min and max (x, y) by the world corners of
  // every enabled graphic of content's subtree, each put through mtx's affine
  // part, and sets isSet when one counted. Skipped: a missing content, a node not
  // active in the hierarchy (unless considerInactive), a node with a disabled
  // canvas and all below it, children that are not rect transforms and theirs.
  // Below a node whose graphic counted: nothing when considerChildren is false or
  // the node has an enabled mask. Children go last to first, considerChildren on.
  static void CalculateUIRect(const canvas::RectTransform* content, const engine::Matrix4x4& mtx,
                              engine::Vector2& min, engine::Vector2& max, bool& isSet, bool considerInactive,
                              bool considerChildren);
  // The bounds of content's subtree in relativeTo's local space; (0, 0, 0, 0) when
  // nothing counted, relativeTo is missing or content is no rect transform.
  static engine::Rect CalculateUIRect(const engine::Transform* relativeTo, const engine::Transform* content,
                                      bool considerInactive, bool considerChildren = true);
  static engine::Rect CalculateUIRect(const engine::Transform* content, bool considerInactive,
                                      bool considerChildren = true);
  // considerInactive is content's own active flag being off: an inactive content
  // is measured, inactive nodes below an active one are not.
  static engine::Rect CalculateUIRect(const engine::Transform* relativeTo, const engine::Transform* content);
  static engine::Rect CalculateUIRect(const engine::Transform* content);

  // The sum of the squared differences of x, y, width and height below 9.999999e-9.
  static bool RectEquals(const engine::Rect& a, const engine::Rect& b);
  // (x, y, z - x, w - y) from a region (xMin, yMin, xMax, yMax), and back.
  static engine::Rect MinMaxRect(engine::Vector4 minMax);
  static engine::Vector4 RectRegion(const engine::Rect& rect);

  // Each channel round(c32 byte * c channel), the low 8 bits kept (300 gives 44,
  // -100 gives 156); not finite gives 0.
  static engine::Color32 Color32Multi(engine::Color32 c32, engine::Color c);
  // Alpha round(c.a * a) the same way; red, green and blue kept.
  static engine::Color32 Color32MultiAlpha(engine::Color32 c, float a);
  // Every channel, alpha too, through the sRGB encoding curve; the 32-bit form
  // reads each byte as byte * COLOR32_F and stores round(curve * 255).
  static engine::Color32 LinearToGammaSpace(engine::Color32 c);
  static engine::Color LinearToGammaSpace(engine::Color c);
};

}  // namespace orlith
