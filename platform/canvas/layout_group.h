// platform/canvas/layout_group.h
#pragma once
// LayoutGroup: the base of the components that lay out their object's children.
// It lays out the active RectTransform children that do not ignore layout, in
// hierarchy order, inside its rectangle less the padding; where they leave room,
// childAlignment places them. It is also a layout element: its sizes are what its
// children need. Children are pinned to its top-left corner and sized and placed
// from there. A change of its settings, of its rectangle or of its set of children
// marks it for layout. Main thread only.
//
// HorizontalLayoutGroup and VerticalLayoutGroup put the children in a row or a
// column, spacing apart. Along the row the space goes first to every child's
// minimum, then towards the preferred sizes, then what is left to the flexible
// ones (force expand counts every child at least 1 flexible); across it each child
// takes the inner size within its minimum and (preferred, or the whole size when
// flexible). Without control of a size a child keeps it and is aligned in its cell.

#include <cstdint>
#include <vector>

#include "platform/canvas/layout_anchor.h"
#include "platform/canvas/layout_element.h"
#include "platform/canvas/layout_rebuilder.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/vector.h"

namespace canvas {

struct RectOffset {
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  int32_t horizontal() const { return left + right; }
  int32_t vertical() const { return top + bottom; }
  bool operator==(const RectOffset&) const = default;
};

class LayoutGroup : public engine::Behaviour, public ILayoutElement, public ILayoutGroup, public detail::LayoutWatch {
  ENGINE_OBJECT(LayoutGroup, engine::Behaviour)

 public:
  RectOffset padding() const { return padding_; }
  void set_padding(RectOffset p) { Set(padding_, p); }
  TextAnchor childAlignment() const { return childAlignment_; }
  void set_childAlignment(TextAnchor a) { Set(childAlignment_, a); }

  // Collects the children it lays out; subclasses then compute the widths.
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override = 0;
  float minWidth() const override { return totalMin_[0]; }
  float preferredWidth() const override { return totalPreferred_[0]; }
  float flexibleWidth() const override { return totalFlexible_[0]; }
  float minHeight() const override { return totalMin_[1]; }
  float preferredHeight() const override { return totalPreferred_[1]; }
  float flexibleHeight() const override { return totalFlexible_[1]; }
  int32_t layoutPriority() const override { return 0; }

  // The children of the last input pass that are still there, in order.
  std::vector<RectTransform*> rectChildren() const;
  RectTransform* rectTransform() const;

  void CheckForChanges() override;

 protected:
  LayoutGroup() = default;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void ReleaseHeld() override;

  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    SetDirty();
  }
  void SetDirty();

  float GetTotalMinSize(int axis) const { return totalMin_[axis]; }
  float GetTotalPreferredSize(int axis) const { return totalPreferred_[axis]; }
  float GetTotalFlexibleSize(int axis) const { return totalFlexible_[axis]; }
  void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
  // 0 at the start of the axis (left, top), 0.5 centred, 1 at the end.
  float GetAlignmentOnAxis(int axis) const;
  // Where content of `requiredSpaceWithoutPadding` starts along the axis.
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  // Pins the child to the top-left corner and puts it `pos` from there along the
  // axis (down for the height), optionally sizing it.
  void SetChildAlongAxis(RectTransform& child, int axis, float pos) const;
  void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) const;
  static void PinToTopLeft(RectTransform& child);
  // Records what this layout saw, so CheckForChanges reports only later changes.
  void NoteLaidOut();

 private:
  std::vector<RectTransform*> CurrentChildren() const;

  RectOffset padding_;
  TextAnchor childAlignment_ = TextAnchor::UpperLeft;
  float totalMin_[2] = {0, 0};
  float totalPreferred_[2] = {0, 0};
  float totalFlexible_[2] = {0, 0};
  // Handles: a controller may be reached by a pass that did not collect its children.
  std::vector<engine::Ref<RectTransform>> rectChildren_;
  std::vector<engine::Ref<RectTransform>> seenChildren_;
  engine::Vector2 seenSize_;
  bool seen_ = false;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  ENGINE_OBJECT(HorizontalOrVerticalLayoutGroup, LayoutGroup)

 public:
  float spacing() const { return spacing_; }
  void set_spacing(float s) { Set(spacing_, s); }
  bool childForceExpandWidth() const { return forceExpandWidth_; }
  void set_childForceExpandWidth(bool b) { Set(forceExpandWidth_, b); }
  bool childForceExpandHeight() const { return forceExpandHeight_; }
  void set_childForceExpandHeight(bool b) { Set(forceExpandHeight_, b); }
  bool childControlWidth() const { return controlWidth_; }
  void set_childControlWidth(bool b) { Set(controlWidth_, b); }
  bool childControlHeight() const { return controlHeight_; }
  void set_childControlHeight(bool b) { Set(controlHeight_, b); }

 protected:
  HorizontalOrVerticalLayoutGroup() = default;
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void GetChildSizes(const RectTransform& child, int axis, float& min, float& preferred, float& flexible) const;

  bool ControlsSize(int axis) const { return axis == 0 ? controlWidth_ : controlHeight_; }
  bool ForcesExpand(int axis) const { return axis == 0 ? forceExpandWidth_ : forceExpandHeight_; }

  float spacing_ = 0;
  bool forceExpandWidth_ = true, forceExpandHeight_ = true;
  bool controlWidth_ = true, controlHeight_ = true;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  ENGINE_OBJECT(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)

 public:
  HorizontalLayoutGroup() = default;
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  ENGINE_OBJECT(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)

 public:
  VerticalLayoutGroup() = default;
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

}  // namespace canvas
