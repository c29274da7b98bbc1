/*
 * Supplies spring smoothing, bounds of canvas subtrees, rectangle conversions and colour products,
 * largely by forwarding to the engine's math. The float spring and the recursive bounds walk carry
 * their own logic. The walk widens one min/max pair, passed by reference through the tree; the
 * overloads that return a rectangle choose the space and the inactive rule, seed that pair and
 * convert the result. Nothing is kept between calls.
 */
#include "core/ui_math.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/mask.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color_math.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/spring.h"

namespace orlith {

using engine::Vector2;

float UIMath::SpringLerp(float strength, float deltaTime) { return engine::Spring::Factor(strength, deltaTime); }

float UIMath::SpringLerp(float from, float to, float strength, float deltaTime) {
  // Moved step by step rather than by the total factor: each millisecond takes its
  // share of the distance that is left, as scripts have always seen it.
  int n = engine::Spring::Steps(deltaTime);
  // Strength 10 gives k = 0.01: going from 0 to 100, the first step reaches 1 and the second 1 +
  // 0.01 * 99 = 1.99. From strength 1000 up, k is 1 and the first step covers the whole distance;
  // a negative strength gives 0 and no movement.
  float k = engine::Mathf::Clamp01(strength * 0.001f);
  for (int i = 0; i < n; ++i) from = from + k * (to - from);
  return from;
}

Vector2 UIMath::SpringLerp(Vector2 from, Vector2 to, float strength, float deltaTime) {
  return engine::Spring::Lerp(from, to, strength, deltaTime);
}

engine::Vector3 UIMath::SpringLerp(engine::Vector3 from, engine::Vector3 to, float strength, float deltaTime) {
  return engine::Spring::Lerp(from, to, strength, deltaTime);
}

engine::Quaternion UIMath::SpringLerp(engine::Quaternion from, engine::Quaternion to, float strength,
                                      float deltaTime) {
  return engine::Quaternion::Slerp(from, to, engine::Spring::Factor(strength, deltaTime));
}

void UIMath::CalculateUIRect(const canvas::RectTransform* content, const engine::Matrix4x4& mtx, Vector2& min,
                             Vector2& max, bool& isSet, bool considerInactive, bool considerChildren) {
  if (!content) return;
  const engine::GameObject* go = content->gameObject();
  if (!considerInactive && !go->activeInHierarchy()) return;
  // Tested before the graphic, so a disabled canvas also hides the graphic on its own node. A node
  // without a canvas passes on.
  if (engine::Ref<canvas::Canvas> c = go->GetComponent<canvas::Canvas>(); c.Live() && !c->enabled()) return;
  if (engine::Ref<canvas::Graphic> g = go->GetComponent<canvas::Graphic>(); g.Live() && g->enabled()) {
    // Every corner is folded in because mtx may rotate the rectangle; two opposite corners alone
    // could then give too small a box.
    for (const engine::Vector3& corner : content->GetWorldCorners()) {
      const engine::Vector3 p = mtx.MultiplyPoint3x4(corner);
      min = {engine::Mathf::Min(min.x, p.x), engine::Mathf::Min(min.y, p.y)};
      max = {engine::Mathf::Max(max.x, p.x), engine::Mathf::Max(max.y, p.y)};
    }
    isSet = true;
    if (!considerChildren) return;
    // An enabled mask ends the walk here with the node's own corners already counted, so larger
    // content below it does not widen the box. Without a counted graphic on the node, the mask is
    // not looked at.
    if (engine::Ref<canvas::Mask> m = go->GetComponent<canvas::Mask>(); m.Live() && m->enabled()) return;
  }
  const std::vector<engine::Transform*>& children = content->children();
  for (size_t i = children.size(); i-- > 0;) {
    // Passing true means the caller's considerChildren applies to the top node alone: if that node
    // has no counted graphic, its subtree is measured in full even when the flag was false.
    CalculateUIRect(engine::Cast<canvas::RectTransform>(children[i]), mtx, min, max, isSet, considerInactive, true);
  }
}

engine::Rect UIMath::CalculateUIRect(const engine::Transform* relativeTo, const engine::Transform* content,
                                     bool considerInactive, bool considerChildren) {
  const canvas::RectTransform* rt = engine::Cast<canvas::RectTransform>(content);
  if (!relativeTo || !rt) return {};
  constexpr float kFar = 3.4028235e38f;
  // The box starts inside out, min far above max, so the first corner sets both: a corner at (3,
  // 5) makes min and max (3, 5).
  Vector2 min{kFar, kFar}, max{-kFar, -kFar};
  bool isSet = false;
  CalculateUIRect(rt, relativeTo->worldToLocalMatrix(), min, max, isSet, considerInactive, considerChildren);
  // Without this test an empty subtree would return the inside-out starting box as a rectangle.
  if (!isSet) return {};
  return engine::Rect::MinMaxRect(min.x, min.y, max.x, max.y);
}

engine::Rect UIMath::CalculateUIRect(const engine::Transform* content, bool considerInactive, bool considerChildren) {
  // Using content as its own reference gives the bounds in its local space, so its own position,
  // rotation and scale do not show in them.
  return CalculateUIRect(content, content, considerInactive, considerChildren);
}

engine::Rect UIMath::CalculateUIRect(const engine::Transform* relativeTo, const engine::Transform* content) {
  // Reads content's own flag, while the walk tests the whole hierarchy: an active content below an
  // inactive parent therefore yields the empty rectangle.
  return CalculateUIRect(relativeTo, content, content && !content->gameObject()->activeSelf(), true);
}

engine::Rect UIMath::CalculateUIRect(const engine::Transform* content) { return CalculateUIRect(content, content); }

bool UIMath::RectEquals(const engine::Rect& a, const engine::Rect& b) { return engine::Rect::ApproximatelyEqual(a, b); }

engine::Rect UIMath::MinMaxRect(engine::Vector4 minMax) {
  // The region (10, 20, 110, 70) becomes x 10, y 20, width 100, height 50; RectRegion turns that
  // back into the same four numbers.
  return engine::Rect::MinMaxRect(minMax.x, minMax.y, minMax.z, minMax.w);
}

engine::Vector4 UIMath::RectRegion(const engine::Rect& rect) {
  return {rect.xMin(), rect.yMin(), rect.xMax(), rect.yMax()};
}

engine::Color32 UIMath::Color32Multi(engine::Color32 c32, engine::Color c) { return engine::Color32Multi(c32, c); }

engine::Color32 UIMath::Color32MultiAlpha(engine::Color32 c, float a) { return engine::Color32MultiAlpha(c, a); }

engine::Color32 UIMath::LinearToGammaSpace(engine::Color32 c) {
  // A byte of 128 reads as about 0.502, the curve lifts it to about 0.737, and the product with
  // 255 rounds to 188.
  auto curve = [](uint8_t channel) { return engine::Mathf::LinearToGammaSpace(channel * COLOR32_F); };
  // round(curve * 255) is the byte product of white and the curved channels.
  return engine::Color32Multi(engine::Color32(255, 255, 255, 255),
                              engine::Color(curve(c.r), curve(c.g), curve(c.b), curve(c.a)));
}

engine::Color UIMath::LinearToGammaSpace(engine::Color c) {
  using engine::Mathf::LinearToGammaSpace;
  return {LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), LinearToGammaSpace(c.a)};
}

}  // namespace orlith
