/*
 * Turns side anchors into rectangle edges and keeps the links between a rect and the rects above
 * and below it. Each Update reads the current edges in the parent's space, replaces those whose
 * side has a usable target, and passes the result to the subclass's SetRect. World corners, sides
 * and both region forms derive from the subclass's localCorners. Child lists are joined on enable
 * and pruned when read, so a list may briefly hold a rect that has moved elsewhere.
 */
#include "platform/toolkit/rect_base.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"

namespace toolkit {

using engine::Transform;
using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_ABSTRACT_TYPE(RectBase, "Toolkit.RectBase", "Toolkit")

bool RectBase::isAnchored() const {
  // A destroyed target counts as none, so a rect whose targets have all died behaves as unanchored
  // and MoveAnchoredBy shifts its transform again.
  return leftAnchor.target.Live() || rightAnchor.target.Live() || bottomAnchor.target.Live() ||
         topAnchor.target.Live();
}

// Stores the anchors without moving the rect; the next UpdateAnchors applies them. With a target
// spanning 100 to 300, left 10 and right -10 give edges 110 and 290.
void RectBase::SetAnchor(Transform* t, int32_t left, int32_t bottom, int32_t right, int32_t top) {
  if (!canBeAnchored()) return;
  leftAnchor.Set(t, 0, left);
  bottomAnchor.Set(t, 0, bottom);
  rightAnchor.Set(t, 1, right);
  topAnchor.Set(t, 1, top);
}

void RectBase::MoveAnchoredBy(Vector2 delta) {
  if (!isAnchored()) {
    transform()->set_localPosition(transform()->localPosition() + Vector3(delta.x, delta.y, 0));
    return;
  }
  // Offsets are whole pixels, so the delta is rounded for each side: 2.7 shifts by 3 and 0.3 by
  // nothing. Sides without a live target keep their stored offset.
  auto shift = [](AnchorPoint& a, float d) {
    if (a.target.Live()) a.absolute = SaturatingAdd(a.absolute, engine::Mathf::RoundToInt(d));
  };
  shift(leftAnchor, delta.x);
  shift(rightAnchor, delta.x);
  shift(bottomAnchor, delta.y);
  shift(topAnchor, delta.y);
  UpdateAnchors();
}

namespace {

// The target's span along one axis in `space` (the anchored rect's parent):
// its sides when it is a rect, else its position as a point.
void TargetSpan(const Transform& target, const Transform* space, bool horizontal, float& lo, float& hi) {
  if (auto rect = target.gameObject()->GetComponent<RectBase>()) {
    const RectBase::Corners& s = rect->GetSides(space);
    // GetSides orders its points left, top, right, bottom, so the horizontal span runs from 0 to 2
    // and the vertical one from 3 to 1.
    lo = horizontal ? s[0].x : s[3].y;
    hi = horizontal ? s[2].x : s[1].y;
    return;
  }
  Vector3 p = space ? space->InverseTransformPoint(target.position()) : target.position();
  // A point has no extent, so the anchor's relative value has no effect on such a target.
  lo = hi = horizontal ? p.x : p.y;
}

}  // namespace

std::array<float, 4> RectBase::ParentEdges() const {
  const Corners& corners = localCorners();
  // Goes through the local transform, so scale counts: corners from -50 to 50 at position 50 with
  // scale 2 give edges -50 and 150.
  const engine::Matrix4x4 toParent = engine::Matrix4x4::TRS(
      transform()->localPosition(), transform()->localRotation(), transform()->localScale());
  Vector3 bl = toParent.MultiplyPoint3x4(corners[0]);
  Vector3 tr = toParent.MultiplyPoint3x4(corners[2]);
  return {bl.x, bl.y, tr.x, tr.y};
}

namespace {

// The point a side's anchor hangs from in `space`, or false when it has no usable
// target (none, dead, or the rect itself).
bool AnchorBase(const RectBase::AnchorPoint& a, const Transform* self, const Transform* space, bool horizontal,
                float& base) {
  // A rect anchored to itself would add its offset to its own edge at every Update and drift away.
  if (!a.target.Live() || a.target.Get() == self) return false;
  float lo = 0, hi = 0;
  TargetSpan(*a.target, space, horizontal, lo, hi);
  base = lo + (hi - lo) * a.relative;
  return true;
}

}  // namespace

void RectBase::UpdateAnchors() {
  if (!canBeAnchored() || !isAnchored()) return;
  const Transform* space = transform()->parent();
  // The current edges, kept for sides without a target.
  std::array<float, 4> edges = ParentEdges();
  const AnchorPoint* anchors[4] = {&leftAnchor, &bottomAnchor, &rightAnchor, &topAnchor};
  // The anchors follow the order of ParentEdges (left, bottom, right, top), so even indices are
  // horizontal. Both arrays must keep that order.
  for (int i = 0; i < 4; ++i) {
    float base = 0;
    if (AnchorBase(*anchors[i], transform(), space, i % 2 == 0, base)) {
      edges[i] = base + static_cast<float>(anchors[i]->absolute);
    }
  }
  // SetRect takes a corner and a size: edges 10, 20, 110, 70 become (10, 20, 100, 50).
  SetRect(edges[0], edges[1], edges[2] - edges[0], edges[3] - edges[1]);
}

// Inverts UpdateAnchors for the offsets: an edge at 112.4 over a base of 100 stores 12, so the
// next update may shift the side by up to half a pixel. Sides without a usable target keep their
// old offset.
void RectBase::ResetAnchors() {
  if (!isAnchored()) return;
  const Transform* space = transform()->parent();
  const std::array<float, 4> edges = ParentEdges();
  AnchorPoint* anchors[4] = {&leftAnchor, &bottomAnchor, &rightAnchor, &topAnchor};
  for (int i = 0; i < 4; ++i) {
    float base = 0;
    if (AnchorBase(*anchors[i], transform(), space, i % 2 == 0, base)) {
      anchors[i]->absolute = engine::Mathf::RoundToInt(edges[i] - base);
    }
  }
}

void RectBase::Update() {
  if (canBeAnchored()) UpdateAnchors();
}

// Needs a parent transform, which parentRect has checked before it calls this. Disabled rects
// count too, since the walk does not look at the enabled state.
RectBase* RectBase::FindParentRect() const {
  Transform* up = transform()->parent();
  const engine::GameObject* upObject = up->gameObject();
  // Walks the component lists in place: no handle copies on this per-fill path.
  for (Transform* t = up; t; t = t->parent()) {
    for (const engine::Ref<engine::Component>& c : t->gameObject()->components()) {
      if (auto* rect = engine::Cast<RectBase>(c.Get())) {
        // An answer from higher up is not kept: parentRect checks just the parent object and its
        // component version, and would miss a rect added or a move made further up.
        if (t == up) {
          upRect_ = engine::Ref<RectBase>(rect);
          upObject_ = upObject;
          upComponents_ = upObject->componentsVersion();
        }
        return rect;
      }
    }
  }
  return nullptr;
}

void RectBase::OnEnable() { JoinParentRect(); }

void RectBase::OnDestroyObject() {
  // Its alpha leaves the chains of the rects below.
  AlphaChanged();
  engine::ScriptBehaviour::OnDestroyObject();
}

void RectBase::JoinParentRect() {
  RectBase* up = parentRect();
  auto self = [this](const engine::Ref<RectBase>& r) { return r.Raw() == this; };
  // Disabled and enabled again: it keeps its place.
  if (up && listedIn_.Raw() == up && std::ranges::any_of(up->childRects_, self)) return;
  // Leaving the old list first keeps the rect from being listed twice. This also handles a rect
  // that childRects pruned while listedIn_ still names that parent: nothing is erased and it joins
  // again at the end.
  if (RectBase* old = listedIn_.Live() ? listedIn_.Get() : nullptr) {
    std::erase_if(old->childRects_, self);
  }
  listedIn_ = engine::Ref<RectBase>(up);
  if (up) up->childRects_.emplace_back(this);
}

void RectBase::ReleaseHeld() {
  childRects_.clear();
  listedIn_ = {};
  upRect_ = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

// Pruning leaves the removed child's listedIn_ as it was, which is why JoinParentRect searches the
// list as well as comparing parents.
const std::vector<engine::Ref<RectBase>>& RectBase::childRects() const {
  std::erase_if(childRects_, [this](const engine::Ref<RectBase>& r) { return !r.Live() || r->parentRect() != this; });
  return childRects_;
}

// Recurses to the topmost rect on each call: alphas 0.5, 0.8 and 0.5 along the chain give 0.2.
float RectBase::finalAlpha() const {
  RectBase* up = parentRect();
  return alpha() * (up ? up->finalAlpha() : 1.0f);
}

const RectBase::Corners& RectBase::worldCorners() const {
  const Corners& local = localCorners();
  const engine::Matrix4x4& m = transform()->localToWorldMatrix();
  for (size_t i = 0; i < 4; ++i) worldCorners_[i] = m.MultiplyPoint3x4(local[i]);
  return worldCorners_;
}

std::vector<Vector3> RectBase::localCornerList() const {
  const Corners& c = localCorners();
  return {c.begin(), c.end()};
}

std::vector<Vector3> RectBase::worldCornerList() const {
  const Corners& c = worldCorners();
  return {c.begin(), c.end()};
}

// Corners (0,0), (0,50), (100,50), (100,0) give left (0,25), top (50,50), right (100,25) and
// bottom (50,0).
const RectBase::Corners& RectBase::GetSides(const Transform* relativeTo) const {
  Corners w = worldCorners();
  for (size_t i = 0; i < 4; ++i) {
    Vector3 mid = (w[i] + w[(i + 1) % 4]) * 0.5f;  // BL-TL left, TL-TR top, TR-BR right, BR-BL bottom
    sides_[i] = relativeTo ? relativeTo->InverseTransformPoint(mid) : mid;
  }
  return sides_;
}

engine::Rect RectBase::localRegion() const {
  const Corners& c = localCorners();
  return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// Adds the own-space centre to the position without applying rotation or scale. Position (50,20)
// with local region (-10,-5,100,50) gives centre (90,40).
RectBase::AnchorRegion RectBase::anchorRegion() const {
  engine::Rect r = localRegion();
  const Vector3 p = transform()->localPosition();
  return {{p.x + r.x + r.width * 0.5f, p.y + r.y + r.height * 0.5f}, r.width, r.height};
}

// Goes back from centre to corner: centre (90,40) with size 100 by 50 calls SetRect at (40,15).
void RectBase::set_anchorRegion(const AnchorRegion& region) {
  SetRect(region.centre.x - region.width * 0.5f, region.centre.y - region.height * 0.5f, region.width,
          region.height);
}

int32_t SaturatingAdd(int32_t a, int32_t b) {
  // The sum is made in 64 bits because signed 32-bit overflow is undefined; 2147483647 + 1 stays
  // 2147483647.
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

std::string GetHierarchy(const engine::GameObject* go) {
  if (!go) return {};
  std::vector<const std::string*> names;
  // Names are gathered from the leaf up as pointers, then joined in reverse so that the root comes
  // first.
  for (const Transform* t = go->transform(); t; t = t->parent()) names.push_back(&t->gameObject()->name());
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

}  // namespace toolkit
