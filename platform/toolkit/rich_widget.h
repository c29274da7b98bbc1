// platform/toolkit/rich_widget.h
#pragma once
// RichWidget: the base of the toolkit's sprite widgets that draw with the rich
// shader's extras: grey level, corner rounding, uv wrap mode, an additive blend
// and packing of the widget's texture into a shared pack texture. Before each
// refill UpdateRichParam hands these to the widget's geometry.
//
// The shared rich materials and the texture packer live above this layer; they
// reach it through RichServices once installed. Until then a rich widget is
// neutral: never packed, its material the explicit one, and only the short
// parameter form is written (its slot 0 and grey level). Main thread only.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/engine/enum_info.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/render/rich_encoding.h"
#include "platform/toolkit/widget.h"

namespace engine::rich {
ENGINE_DECLARE_ENUM(UVWrap);
}  // namespace engine::rich

namespace toolkit {

class RichWidget;

using UVWrapMode = engine::rich::UVWrap;
// A 2-D transform of nine floats (the pack matrix), row by row.
using PackMatrix = std::array<float, 9>;

// What the layer above supplies: the shared rich materials and the packer.
class RichServices {
 public:
  virtual ~RichServices() = default;
  // True when the widget is packed now.
  virtual bool AddToPacker(RichWidget& w) = 0;
  virtual void RemoveFromPacker(RichWidget& w) = 0;
  // The first pack texture: every packed widget reports it as its main texture.
  virtual engine::Ref<engine::Texture> firstPackTexture() = 0;
  // The shared default rich material: what a widget without material and shader
  // draws with (it carries the pack pages).
  virtual engine::Ref<engine::Material> defaultMaterial() = 0;
  virtual engine::Ref<engine::Material> additiveMaterial() = 0;
  // True for the shared default and additive rich materials.
  virtual bool IsDefaultMaterial(const engine::Material* m) = 0;
  // The shader of the shared default rich material.
  virtual engine::Ref<engine::Shader> defaultShader() = 0;
  // A uv rectangle through the pack matrix.
  virtual engine::Rect MultiplyRect(const PackMatrix& m, engine::Rect r) = 0;
};

// Installs the services (null: neutral again). Not owned; it must outlive its use.
void InstallRichServices(RichServices* services);
namespace detail {
// What InstallRichServices installed: read inline by the fills' short path.
inline RichServices* installedRichServices = nullptr;
}  // namespace detail
inline RichServices* richServices() { return detail::installedRichServices; }

class RichWidget : public Widget {
  ENGINE_OBJECT(RichWidget, Widget)

 public:
  // Pack pages with a shader slot (slots 1..4); a widget on a later page draws its
  // own texture from slot 0.
  static constexpr int32_t kPackSlots = 4;

  // What the services keep per widget for the packer; the widget owns it for life,
  // so the packer's Remove meets the holder its Add registered.
  class PackHolder {
   public:
    virtual ~PackHolder() = default;
  };
  PackHolder* packHolder() const { return packHolder_.get(); }
  void set_packHolder(std::unique_ptr<PackHolder> holder) { packHolder_ = std::move(holder); }

  bool mAddtive = false;
  UVWrapMode mUVWrapMode = UVWrapMode::None;
  float mGray = 0;
  float mRound = 0;
  bool mPackable = false;
  int32_t mPackTexID = -1;
  PackMatrix mPackMatrix{};

  bool addtive() const { return mAddtive; }
  void set_addtive(bool on);
  UVWrapMode uvWrapMode() const { return mUVWrapMode; }
  void set_uvWrapMode(UVWrapMode mode);
  bool uvRepeat() const { return mUVWrapMode == UVWrapMode::Repeat; }
  void set_uvRepeat(bool on) { set_uvWrapMode(on ? UVWrapMode::Repeat : UVWrapMode::Clamp); }
  float gray() const { return mGray; }
  void set_gray(float g);
  float round() const { return mRound; }
  void set_round(float r);
  bool hasPacked() const { return mPackTexID >= 0 && mPackTexID < kPackSlots && isDefaultMaterial(); }
  bool isDefaultMaterial() const;

  virtual bool packable() const { return mPackable; }
  virtual void set_packable(bool on);
  // The texture this widget draws (none in the base).
  virtual engine::Ref<engine::Texture> texture() const { return {}; }
  // Throws engine::NotImplementedError unless a subclass supports it.
  virtual void set_texture(engine::Ref<engine::Texture> t);
  // The same page and matrix (NaN elements counting equal) change nothing.
  virtual void OnPackTexture(int32_t texId, const PackMatrix& m2d);
  // Re-batches the widget under its new main texture and refills it.
  virtual void OnPackChanged();
  virtual engine::Rect GetUVRegion() const { return {0, 0, 1, 1}; }
  void UpdateRichParam(UIGeometry& geometry) override;
  // RichWidget::UpdateRichParam without a call where no services are installed
  // (never packed: the short form of slot 0 and the grey level).
  void HandOverRichParam(UIGeometry& geometry) {
    if (!richServices()) {
      geometry.SetRichParam(0, mGray);
      return;
    }
    RichWidget::UpdateRichParam(geometry);
  }

  engine::Ref<engine::Material> material() const override;
  // The material; without one, and without a shader other than the default rich
  // one, the shared default rich material once services exist.
  engine::Ref<engine::Material> drawMaterial() const override;
  engine::Ref<engine::Texture> mainTexture() const override;

 protected:
  RichWidget() = default;
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::unique_ptr<PackHolder> packHolder_;
};

}  // namespace toolkit
