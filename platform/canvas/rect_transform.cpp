#include "platform/canvas/rect_transform.h"

#include <utility>
#include <vector>

#include "platform/engine/reflection.h"

namespace canvas {

using engine::Rect;
using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_TYPE(RectTransform, "Engine.RectTransform", "Engine.CoreModule")

// The private fields are the stored form (template copies take them); the
// properties are what code and scripts set, keeping anchored positions.
ENGINE_REFLECT(RectTransform) {
  using engine::Visibility;
  r.Field("m_AnchorMin", &RectTransform::anchorMin_, Visibility::Private);
  r.Field("m_AnchorMax", &RectTransform::anchorMax_, Visibility::Private);
  r.Field("m_Pivot", &RectTransform::pivot_, Visibility::Private);
  r.Field("m_SizeDelta", &RectTransform::sizeDelta_, Visibility::Private);
  r.Property("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin);
  r.Property("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax);
  r.Property("pivot", &RectTransform::pivot, &RectTransform::set_pivot);
  r.Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta);
  r.Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition);
  r.Property("rect", &RectTransform::rect);
}

namespace {

Rect ParentRect(const engine::Transform* parent) {
  const auto* p = engine::Cast<RectTransform>(parent);
  return p ? p->rect() : Rect();
}

// Self first, then every RectTransform whose rectangle is laid out against one
// already collected.
void CollectLaidOut(RectTransform& t, std::vector<std::pair<RectTransform*, Vector2>>& out) {
  out.emplace_back(&t, t.anchoredPosition());
  for (engine::Transform* child : t.children()) {
    if (auto* rt = engine::Cast<RectTransform>(child)) CollectLaidOut(*rt, out);
  }
}

}  // namespace

Rect RectTransform::rect() const {
  Rect parent = ParentRect(this->parent());
  Vector2 size = parent.size() * (anchorMax_ - anchorMin_) + sizeDelta_;
  return Rect(-(pivot_ * size), size);
}

Vector2 RectTransform::AnchorReference() const {
  Rect parent = ParentRect(this->parent());
  Vector2 between = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return parent.position() + parent.size() * between;
}

Vector2 RectTransform::anchoredPosition() const {
  Vector3 p = localPosition();
  return Vector2(p.x, p.y) - AnchorReference();
}

void RectTransform::PlaceAt(Vector2 anchored) {
  Vector2 at = AnchorReference() + anchored;
  Vector3 p = localPosition();
  if (p.x == at.x && p.y == at.y) return;
  set_localPosition(Vector3(at.x, at.y, p.z));
}

void RectTransform::set_anchoredPosition(Vector2 v) { PlaceAt(v); }

template <class F>
void RectTransform::KeepAnchored(F&& change) {
  std::vector<std::pair<RectTransform*, Vector2>> kept;
  CollectLaidOut(*this, kept);
  change();
  for (auto& [t, anchored] : kept) t->PlaceAt(anchored);
}

void RectTransform::set_anchorMin(Vector2 v) {
  KeepAnchored([&] { anchorMin_ = v; });
}

void RectTransform::set_anchorMax(Vector2 v) {
  KeepAnchored([&] { anchorMax_ = v; });
}

void RectTransform::set_pivot(Vector2 v) {
  KeepAnchored([&] { pivot_ = v; });
}

void RectTransform::set_sizeDelta(Vector2 v) {
  KeepAnchored([&] { sizeDelta_ = v; });
}

}  // namespace canvas
