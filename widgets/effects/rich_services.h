// widgets/effects/rich_services.h
#pragma once
// RichWidgetServices: what the toolkit's rich widgets (its sprites and texture
// widgets, and the effect widgets here) reach above their layer: the two shared
// rich materials of the canvas graphics, so that toolkit widgets and canvas
// graphics draw with one shader and batch alike, and the run-time texture packer.
//
// Each widget gets one pack holder, owned by the widget for its life: Add and
// Remove meet the same holder, and the packer's weak handle dies with the widget
// (the widget is the holder's engine object). The holder forwards packable,
// texture and OnPackTexture, turning Matrix2D into the toolkit's nine floats.
// Install() puts the services in place (repeating it does nothing new).
// Main thread only.

#include "core/matrix2d.h"
#include "platform/toolkit/rich_widget.h"

namespace orlith {

class RichWidgetServices final : public toolkit::RichServices {
 public:
  // The one instance, installed into the toolkit.
  static void Install();

  bool AddToPacker(toolkit::RichWidget& w) override;
  void RemoveFromPacker(toolkit::RichWidget& w) override;
  engine::Ref<engine::Texture> firstPackTexture() override;
  engine::Ref<engine::Material> defaultMaterial() override;
  engine::Ref<engine::Material> additiveMaterial() override;
  bool IsDefaultMaterial(const engine::Material* m) override;
  engine::Ref<engine::Shader> defaultShader() override;
  // The box of the rectangle's four mapped corners: a turned page entry has no
  // negative extent.
  engine::Rect MultiplyRect(const toolkit::PackMatrix& m, engine::Rect r) override;

  static Matrix2D ToMatrix2D(const toolkit::PackMatrix& m);
  static toolkit::PackMatrix ToPackMatrix(const Matrix2D& m);
};

}  // namespace orlith
