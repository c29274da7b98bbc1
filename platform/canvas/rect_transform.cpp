#include "platform/canvas/rect_transform.h"

#include <cmath>
#include <deque>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/math/ray.h"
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
  r.Property("offsetMin", &RectTransform::offsetMin, &RectTransform::set_offsetMin);
  r.Property("offsetMax", &RectTransform::offsetMax, &RectTransform::set_offsetMax);
}

namespace {

// The exact class is tried before the type registry's test: rectangles are read
// on every rebuild, up the parents.
const RectTransform* AsRect(const engine::Transform* t) {
  if (t && typeid(*t) == typeid(RectTransform)) return static_cast<const RectTransform*>(t);
  return engine::Cast<RectTransform>(t);
}

Rect ParentRect(const engine::Transform* parent) {
  const RectTransform* p = AsRect(parent);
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

// The list of laid-out transforms a size or anchor change collects, lent from
// lists kept per nesting depth (placing a child may resize another transform), so
// a script resizing a widget every frame allocates nothing once they have grown.
struct LentLaidOut {
  using List = std::vector<std::pair<RectTransform*, Vector2>>;
  struct Lists {
    std::deque<List> byDepth;  // a deque: a deeper list added keeps the lent ones in place
    size_t depth = 0;
  };
  static Lists& Kept() {
    thread_local Lists lists;
    return lists;
  }
  List& list;
  LentLaidOut() : list(Take()) {}
  ~LentLaidOut() {
    list.clear();
    --Kept().depth;
  }
  LentLaidOut(const LentLaidOut&) = delete;
  LentLaidOut& operator=(const LentLaidOut&) = delete;

 private:
  static List& Take() {
    Lists& lists = Kept();
    if (lists.depth == lists.byDepth.size()) lists.byDepth.emplace_back();
    return lists.byDepth[lists.depth++];
  }
};

}  // namespace

Rect RectTransform::WorkOutRect() const {
  // Written out per axis (the same operations as the vector forms).
  Rect parent = ParentRect(this->parent());
  float w = parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x;
  float h = parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y;
  rect_ = Rect(-(pivot_.x * w), -(pivot_.y * h), w, h);
  rectAt_ = changeCount();
  rectWrites_ = fieldWrites_;
  return rect_;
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
  LentLaidOut lent;
  std::vector<std::pair<RectTransform*, Vector2>>& kept = lent.list;
  CollectLaidOut(*this, kept);
  const Vector2 before[] = {anchorMin_, anchorMax_, pivot_, sizeDelta_};
  change();
  const Vector2 after[] = {anchorMin_, anchorMax_, pivot_, sizeDelta_};
  // The rect is part of the transform: whoever compares change counts must see it
  // move, and so must everything below (stretched children change with it).
  bool moved = false;
  for (int i = 0; i < 4; ++i) moved = moved || before[i].x != after[i].x || before[i].y != after[i].y;
  if (moved) engine::detail::TransformAccess::MarkChanged(*this);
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

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - sizeDelta_ * pivot_; }

Vector2 RectTransform::offsetMax() const {
  return anchoredPosition() + sizeDelta_ * (Vector2(1, 1) - pivot_);
}

void RectTransform::set_offsetMin(Vector2 v) {
  Vector2 offset = v - offsetMin();
  Vector2 anchored = anchoredPosition() + offset * (Vector2(1, 1) - pivot_);
  set_sizeDelta(sizeDelta_ - offset);
  set_anchoredPosition(anchored);
}

void RectTransform::set_offsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  Vector2 anchored = anchoredPosition() + offset * pivot_;
  set_sizeDelta(sizeDelta_ + offset);
  set_anchoredPosition(anchored);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
  Rect r = rect();
  return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0), Vector3(r.xMax(), r.yMax(), 0),
          Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  std::array<Vector3, 4> corners = GetLocalCorners();
  for (Vector3& c : corners) c = TransformPoint(c);
  return corners;
}

namespace RectTransformUtility {

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const engine::Camera* camera,
                                        Vector2& localPoint) {
  Vector3 screen(screenPoint.x, screenPoint.y, 0);
  Vector3 normal = rect.rotation() * Vector3::back;
  Vector3 onPlane = rect.position();
  Vector3 origin = screen, direction = Vector3::forward;
  if (camera) {
    engine::Ray ray = camera->ScreenPointToRay(screen);
    origin = ray.origin();
    direction = ray.direction();
  }
  float facing = Vector3::Dot(direction, normal);
  if (!(std::fabs(facing) > 1e-6f)) return false;
  float enter = Vector3::Dot(onPlane - origin, normal) / facing;
  // The overlay's screen point is a line through the plane; a camera sees ahead only.
  if (!std::isfinite(enter) || (camera && enter < 0)) return false;
  Vector3 local = rect.InverseTransformPoint(origin + direction * enter);
  localPoint = Vector2(local.x, local.y);
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const engine::Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  Rect r = rect.rect();
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

}  // namespace RectTransformUtility

}  // namespace canvas
