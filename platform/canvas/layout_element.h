// platform/canvas/layout_element.h
#pragma once
// The layout contracts and the layout element component.
//
//   ILayoutElement     says how big it would like to be: minimum, preferred and
//                      flexible width and height (negative: no say), computed in
//                      the two input passes (horizontal first, children before
//                      parents), and a priority that decides between several on
//                      one object;
//   ILayoutController  sets sizes in the two control passes (parents first): a
//                      self controller its own rectangle, a layout group its
//                      children's;
//   ILayoutIgnorer     takes its object out of its parent group's layout.
//
// LayoutElement overrides what the other elements on its object say, per value
// (priority 1 by default). Main thread only.

#include <cstdint>

#include "platform/engine/behaviour.h"

namespace canvas {

class RectTransform;

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() = 0;
  virtual void CalculateLayoutInputVertical() = 0;
  virtual float minWidth() const = 0;
  virtual float preferredWidth() const = 0;
  virtual float flexibleWidth() const = 0;
  virtual float minHeight() const = 0;
  virtual float preferredHeight() const = 0;
  virtual float flexibleHeight() const = 0;
  virtual int32_t layoutPriority() const = 0;
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};

// Lays out its object's children.
class ILayoutGroup : public ILayoutController {};
// Sizes its own object.
class ILayoutSelfController : public ILayoutController {};

class ILayoutIgnorer {
 public:
  virtual ~ILayoutIgnorer() = default;
  virtual bool ignoreLayout() const = 0;
};

class LayoutElement : public engine::Behaviour, public ILayoutElement, public ILayoutIgnorer {
  ENGINE_OBJECT(LayoutElement, engine::Behaviour)

 public:
  LayoutElement() = default;

  bool ignoreLayout() const override { return ignoreLayout_; }
  void set_ignoreLayout(bool ignore);

  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return minWidth_; }
  void set_minWidth(float v) { Set(minWidth_, v); }
  float minHeight() const override { return minHeight_; }
  void set_minHeight(float v) { Set(minHeight_, v); }
  float preferredWidth() const override { return preferredWidth_; }
  void set_preferredWidth(float v) { Set(preferredWidth_, v); }
  float preferredHeight() const override { return preferredHeight_; }
  void set_preferredHeight(float v) { Set(preferredHeight_, v); }
  float flexibleWidth() const override { return flexibleWidth_; }
  void set_flexibleWidth(float v) { Set(flexibleWidth_, v); }
  float flexibleHeight() const override { return flexibleHeight_; }
  void set_flexibleHeight(float v) { Set(flexibleHeight_, v); }
  int32_t layoutPriority() const override { return layoutPriority_; }
  void set_layoutPriority(int32_t p);

 protected:
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }

 private:
  void Set(float& field, float v);
  void SetDirty();

  bool ignoreLayout_ = false;
  float minWidth_ = -1, minHeight_ = -1;
  float preferredWidth_ = -1, preferredHeight_ = -1;
  float flexibleWidth_ = -1, flexibleHeight_ = -1;
  int32_t layoutPriority_ = 1;
};

}  // namespace canvas
