/*
 * Gathers the children to lay out, adds up what they need, and divides the rectangle among them in
 * a row or a column. The input steps store totals per axis (0 for width, 1 for height), and the
 * control steps read them back to share out the space, so the order input, control must hold on
 * each axis. The width input step collects the children for all the steps that follow. After the
 * height control step the group records its children and size, and later checks compare against
 * that record to ask for a new layout.
 */
#include "platform/canvas/layout_group.h"

#include <algorithm>

#include "platform/canvas/layout_utility.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"

namespace canvas {

using engine::Ref;
using engine::Vector2;

ENGINE_DEFINE_ABSTRACT_TYPE(LayoutGroup, "Engine.UI.LayoutGroup", "Engine.UIModule")
ENGINE_DEFINE_ABSTRACT_TYPE(HorizontalOrVerticalLayoutGroup, "Engine.UI.HorizontalOrVerticalLayoutGroup",
                            "Engine.UIModule")
ENGINE_DEFINE_TYPE(HorizontalLayoutGroup, "Engine.UI.HorizontalLayoutGroup", "Engine.UIModule")
ENGINE_DEFINE_TYPE(VerticalLayoutGroup, "Engine.UI.VerticalLayoutGroup", "Engine.UIModule")

ENGINE_REFLECT(LayoutGroup) {
  using engine::Visibility;
  r.Field("m_ChildAlignment", &LayoutGroup::childAlignment_, Visibility::Private);
  r.Property("childAlignment", &LayoutGroup::childAlignment, &LayoutGroup::set_childAlignment);
  // The sizes have getters only, because the input steps compute them.
  r.Property("minWidth", &LayoutGroup::minWidth);
  r.Property("preferredWidth", &LayoutGroup::preferredWidth);
  r.Property("flexibleWidth", &LayoutGroup::flexibleWidth);
  r.Property("minHeight", &LayoutGroup::minHeight);
  r.Property("preferredHeight", &LayoutGroup::preferredHeight);
  r.Property("flexibleHeight", &LayoutGroup::flexibleHeight);
}

ENGINE_REFLECT(HorizontalOrVerticalLayoutGroup) {
  using engine::Visibility;
  using G = HorizontalOrVerticalLayoutGroup;
  r.Field("m_Spacing", &G::spacing_, Visibility::Private);
  r.Field("m_ChildForceExpandWidth", &G::forceExpandWidth_, Visibility::Private);
  r.Field("m_ChildForceExpandHeight", &G::forceExpandHeight_, Visibility::Private);
  r.Field("m_ChildControlWidth", &G::controlWidth_, Visibility::Private);
  r.Field("m_ChildControlHeight", &G::controlHeight_, Visibility::Private);
  r.Property("spacing", &G::spacing, &G::set_spacing);
  r.Property("childForceExpandWidth", &G::childForceExpandWidth, &G::set_childForceExpandWidth);
  r.Property("childForceExpandHeight", &G::childForceExpandHeight, &G::set_childForceExpandHeight);
  r.Property("childControlWidth", &G::childControlWidth, &G::set_childControlWidth);
  r.Property("childControlHeight", &G::childControlHeight, &G::set_childControlHeight);
}

ENGINE_REFLECT(HorizontalLayoutGroup) {}
ENGINE_REFLECT(VerticalLayoutGroup) {}

namespace {

// One enabled component that says so is enough. A disabled Behaviour has no voice; a component
// that is not a Behaviour cannot be disabled and is always asked.
bool IgnoresLayout(const RectTransform& rt) {
  for (const Ref<engine::Component>& c : rt.gameObject()->components()) {
    auto* ignorer = dynamic_cast<const ILayoutIgnorer*>(c.Get());
    if (!ignorer) continue;
    auto* b = engine::Cast<engine::Behaviour>(c.Get());
    if ((!b || b->isActiveAndEnabled()) && ignorer->ignoreLayout()) return true;
  }
  return false;
}

}  // namespace

// SetDirty allows for null here; the layout steps are started from a RectTransform and rely on
// having one.
RectTransform* LayoutGroup::rectTransform() const { return engine::Cast<RectTransform>(transform()); }

std::vector<RectTransform*> LayoutGroup::CurrentChildren() const {
  std::vector<RectTransform*> children;
  for (engine::Transform* child : transform()->children()) {
    auto* rt = engine::Cast<RectTransform>(child);
    if (rt && rt->gameObject()->activeInHierarchy() && !IgnoresLayout(*rt)) children.push_back(rt);
  }
  return children;
}

// Replaces the list of the previous layout. Subclasses call this before their own sums, or they
// would measure the old children.
void LayoutGroup::CalculateLayoutInputHorizontal() {
  rectChildren_.clear();
  for (RectTransform* child : CurrentChildren()) rectChildren_.emplace_back(child);
}

// Children destroyed since the width step are skipped, so the result can be shorter than what was
// collected. It holds plain pointers and is built anew on each call; use it at once and do not
// store it.
std::vector<RectTransform*> LayoutGroup::rectChildren() const {
  std::vector<RectTransform*> live;
  live.reserve(rectChildren_.size());
  for (const Ref<RectTransform>& child : rectChildren_) {
    if (RectTransform* rt = child.Get()) live.push_back(rt);
  }
  return live;
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
  totalMin_[axis] = min;
  totalPreferred_[axis] = preferred;
  totalFlexible_[axis] = flexible;
}

// Reads the anchor's number as row times 3 plus column. Number 5 is column 2, row 1: 1 across and
// 0.5 down.
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  int a = static_cast<int>(childAlignment_);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  float required = requiredSpaceWithoutPadding +
                   static_cast<float>(axis == 0 ? padding_.horizontal() : padding_.vertical());
  float available = rectTransform()->rect().size()[axis];
  // Negative when the content is too large; it then overflows at the end when aligned to the
  // start, and on both sides when centred. Width 300, padding 10 left and 20 right and content 150
  // leave 120, so centred content starts at 10 + 60 = 70.
  float surplus = available - required;
  return static_cast<float>(axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos) const {
  PinToTopLeft(child);
  Vector2 anchored = child.anchoredPosition();
  float size = child.sizeDelta()[axis];
  // The anchored position is that of the pivot, and y grows upwards while pos counts down from the
  // top. For pos 20, size 50 and pivot 0.5 this gives x = 45 or y = -45.
  anchored[axis] = axis == 0 ? pos + size * child.pivot()[axis] : -pos - size * (1 - child.pivot()[axis]);
  if (anchored != child.anchoredPosition()) child.set_anchoredPosition(anchored);
}

void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const {
  PinToTopLeft(child);
  Vector2 sizeDelta = child.sizeDelta();
  sizeDelta[axis] = size;
  // The size is written before the position, because the overload called next reads it back to
  // find the pivot.
  if (sizeDelta != child.sizeDelta()) child.set_sizeDelta(sizeDelta);
  SetChildAlongAxis(child, axis, pos);
}

// With both anchors on the top-left corner, sizeDelta is the child's size and anchoredPosition its
// offset from that corner. The placing code depends on both.
void LayoutGroup::PinToTopLeft(RectTransform& child) {
  // Only what differs is written: a still layout leaves the transforms unchanged.
  if (child.anchorMin() != Vector2(0, 1)) child.set_anchorMin({0, 1});
  if (child.anchorMax() != Vector2(0, 1)) child.set_anchorMax({0, 1});
}

// Belongs at the end of the height control step. Recorded earlier, a size that this same layout
// still changes would look like a new change.
void LayoutGroup::NoteLaidOut() {
  seenChildren_ = rectChildren_;
  seenSize_ = rectTransform()->rect().size();
  seen_ = true;
}

void LayoutGroup::CheckForChanges() {
  if (!isActiveAndEnabled() || !seen_) return;
  std::vector<RectTransform*> now = CurrentChildren();
  // Comparing the counts first keeps the index below within seenChildren_. Handles are compared in
  // order, so swapping two children counts as a change as well.
  bool same = now.size() == seenChildren_.size() && rectTransform()->rect().size() == seenSize_;
  for (size_t i = 0; same && i < now.size(); ++i) same = seenChildren_[i] == Ref<RectTransform>(now[i]);
  if (!same) {
    seen_ = false;  // once per change, until it has laid out again
    SetDirty();
  }
}

void LayoutGroup::SetDirty() {
  if (RectTransform* rt = rectTransform()) LayoutRebuilder::MarkLayoutForRebuild(*rt);
}

// From here on the group is polled for changes, but CheckForChanges stays quiet until a first
// layout has been recorded.
void LayoutGroup::OnEnable() {
  detail::WatchLayout(*this);
  SetDirty();
}

void LayoutGroup::OnDisable() {
  detail::UnwatchLayout(*this);
  // Forgets the record, so a group enabled again is not compared with the state from before it was
  // disabled.
  seen_ = false;
  SetDirty();
}

// The watch list holds plain pointers, so the entry must go before the object does. Removing it
// twice does no harm.
void LayoutGroup::OnDestroy() { detail::UnwatchLayout(*this); }

void LayoutGroup::ReleaseHeld() {
  rectChildren_.clear();
  seenChildren_.clear();
  Behaviour::ReleaseHeld();
}

// --- rows and columns -------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child, int axis, float& min,
                                                    float& preferred, float& flexible) const {
  // A child whose size is not controlled reports its present size as both minimum and preferred,
  // so its cell never shrinks below it.
  if (!ControlsSize(axis)) {
    min = preferred = child.sizeDelta()[axis];
    flexible = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  }
  // Applies to uncontrolled children too: the cell grows and the child is aligned inside it.
  if (ForcesExpand(axis)) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  float padding = static_cast<float>(axis == 0 ? this->padding().horizontal() : this->padding().vertical());
  float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
  // True when the axis runs across the line: height in a row, width in a column. Across, the
  // largest child decides; along, the children add up.
  bool across = isVertical != (axis == 1);
  for (RectTransform* child : rectChildren()) {
    float min, preferred, flexible;
    GetChildSizes(*child, axis, min, preferred, flexible);
    if (across) {
      totalMin = std::max(min + padding, totalMin);
      totalPreferred = std::max(preferred + padding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + spacing_;
      totalPreferred += preferred + spacing_;
      totalFlexible += flexible;
    }
  }
  // Each child added one spacing, one too many. Padding 20, spacing 5 and minimums 30 and 40 give
  // 20 + 35 + 45 - 5 = 95. Without children there is none to take off.
  if (!across && !rectChildren().empty()) {
    totalMin -= spacing_;
    totalPreferred -= spacing_;
  }
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  float size = rectTransform()->rect().size()[axis];
  float padding = static_cast<float>(axis == 0 ? this->padding().horizontal() : this->padding().vertical());
  float alignment = GetAlignmentOnAxis(axis);
  bool across = isVertical != (axis == 1);
  bool control = ControlsSize(axis);
  if (across) {
    float inner = size - padding;
    for (RectTransform* child : rectChildren()) {
      float min, preferred, flexible;
      GetChildSizes(*child, axis, min, preferred, flexible);
      // With inner size 80, minimum 20 and preferred 50, a child gets 50, or 80 if it is flexible.
      float required = engine::Mathf::Clamp(inner, min, flexible > 0 ? size : preferred);
      float start = GetStartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(*child, axis, start, required);
      } else {
        float inCell = (required - child->sizeDelta()[axis]) * alignment;
        SetChildAlongAxis(*child, axis, start + inCell);
      }
    }
    return;
  }
  float pos = static_cast<float>(axis == 0 ? this->padding().left : this->padding().top);
  float flexibleShare = 0;
  float surplus = size - GetTotalPreferredSize(axis);
  if (surplus > 0) {
    if (GetTotalFlexibleSize(axis) == 0) {
      // GetStartOffset adds the padding itself, so it is taken out of the total here. Only a line
      // without flexible children is moved as a block; otherwise they use up the surplus.
      pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - padding);
    } else if (GetTotalFlexibleSize(axis) > 0) {
      // A surplus of 100 over a total flexibility of 2 gives 50 for each unit.
      flexibleShare = surplus / GetTotalFlexibleSize(axis);
    }
  }
  float towardsPreferred = 0;
  // Equal totals would divide by zero. With totals 100 and 200 and size 150 the factor is 0.5, so
  // a child between 40 and 80 gets 60. Below the total minimum it stops at 0, and the children
  // keep their minimums and overflow.
  if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis)) {
    towardsPreferred = engine::Mathf::Clamp01((size - GetTotalMinSize(axis)) /
                                              (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
  }
  for (RectTransform* child : rectChildren()) {
    float min, preferred, flexible;
    GetChildSizes(*child, axis, min, preferred, flexible);
    float childSize = engine::Mathf::Lerp(min, preferred, towardsPreferred) + flexible * flexibleShare;
    if (control) {
      SetChildAlongAxis(*child, axis, pos, childSize);
    } else {
      float inCell = (childSize - child->sizeDelta()[axis]) * alignment;
      SetChildAlongAxis(*child, axis, pos + inCell);
    }
    // Advances by the cell, not by the child's own size, which may differ when it is not
    // controlled.
    pos += childSize + spacing_;
  }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}
// By now the children's widths are set, so a child whose height depends on its width can answer
// correctly.
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() {
  SetChildrenAlongAxis(1, false);
  NoteLaidOut();
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() {
  SetChildrenAlongAxis(1, true);
  NoteLaidOut();
}

}  // namespace canvas
