// widgets/effects/fragment.h
#pragma once
// NUIFragment: a widget drawing polygons cut out of another widget's geometry
// (WidgetEffect::Triangle), with that widget's material, texture and shader, so it
// batches and draws like its source; Set moves the polygons about the fragment's
// own centre. NUIFragEffect: hides a target widget's own drawing by discarding what
// its fill has just written (a post-fill callback, removed again on destroy).
// Main thread only.

#include <optional>
#include <vector>

#include "platform/toolkit/widget.h"
#include "widgets/effects/widget_effect.h"

namespace orlith {

class NUIFragment final : public toolkit::Widget {
  ENGINE_OBJECT(NUIFragment, toolkit::Widget)

 public:
  engine::Ref<toolkit::Widget> mWidget;
  std::optional<std::vector<WidgetEffect::Triangle>> triangle;
  engine::Vector2 min, max;

  // A child "fragment" of the widget's object at the widget's depth; none without
  // a live widget.
  static NUIFragment* Generate(toolkit::Widget* widget, std::optional<std::vector<WidgetEffect::Triangle>> triangle);
  void Set(toolkit::Widget* widget, std::optional<std::vector<WidgetEffect::Triangle>> triangle);

  engine::Ref<engine::Material> material() const override;
  engine::Ref<engine::Material> drawMaterial() const override;
  engine::Ref<engine::Texture> mainTexture() const override;
  engine::Ref<engine::Shader> shader() const override;
  void set_shader(engine::Ref<engine::Shader> s) override;
  void MakePixelPerfect() override;
  void OnFill(toolkit::UIGeometry& g) override;
};

class NUIFragEffect final : public toolkit::Widget {
  ENGINE_OBJECT(NUIFragEffect, toolkit::Widget)

 public:
  engine::Ref<toolkit::Widget> mTarget;
  bool destroyWidget = false;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  int postFillId_ = 0;
};

}  // namespace orlith
