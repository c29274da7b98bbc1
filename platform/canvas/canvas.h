// platform/canvas/canvas.h
#pragma once
// Canvas: the root of a tree of canvas graphics, saying how the tree reaches the
// screen. An overlay canvas (the default) draws in screen pixels after every
// camera; a camera canvas is laid over its world camera's view at planeDistance;
// a world canvas stands in the scene and is seen through its world camera. A root
// canvas of the first two modes is laid out by the canvas layer each frame: its
// rectangle is the screen size over the scale factor. A canvas inside another
// sorts with its root unless it overrides the sorting. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/enum_info.h"

namespace canvas {

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
ENGINE_DECLARE_ENUM(RenderMode);

// Vertex channels handed to shaders beyond position, colour and uv0 (bits).
enum class AdditionalCanvasShaderChannels : int32_t {
  None = 0,
  TexCoord1 = 1,
  TexCoord2 = 2,
  TexCoord3 = 4,
  Normal = 8,
  Tangent = 16,
};
ENGINE_DECLARE_ENUM(AdditionalCanvasShaderChannels);

class RectTransform;

class Canvas : public engine::Behaviour {
  ENGINE_OBJECT(Canvas, engine::Behaviour)

 public:
  Canvas() = default;

  RenderMode renderMode() const { return renderMode_; }
  void set_renderMode(RenderMode mode) { renderMode_ = mode; }
  // The camera of camera and world canvases (none: drawn as an overlay).
  engine::Ref<engine::Camera> worldCamera() const { return worldCamera_; }
  void set_worldCamera(engine::Ref<engine::Camera> camera) { worldCamera_ = std::move(camera); }
  float planeDistance() const { return planeDistance_; }
  void set_planeDistance(float d) { planeDistance_ = d; }

  // A nested canvas takes its root's sorting order unless it overrides it.
  int32_t sortingOrder() const;
  void set_sortingOrder(int32_t order) { sortingOrder_ = order; }
  bool overrideSorting() const { return overrideSorting_; }
  void set_overrideSorting(bool o) { overrideSorting_ = o; }

  float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
  void set_referencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }
  // Screen pixels per canvas unit of a root screen canvas; not finite or not
  // above 0 counts as 1.
  float scaleFactor() const;
  void set_scaleFactor(float v) { scaleFactor_ = v; }

  int32_t additionalShaderChannels() const { return shaderChannels_; }
  void set_additionalShaderChannels(int32_t bits) { shaderChannels_ = bits; }
  bool HasShaderChannel(AdditionalCanvasShaderChannels channel) const {
    return (shaderChannels_ & static_cast<int32_t>(channel)) != 0;
  }

  // No enabled canvas above this one on an active object.
  bool isRootCanvas() const;
  // The outermost enabled canvas of this one's tree (this one when it is the root).
  Canvas* rootCanvas();
  // The root's render mode and camera decide how the tree is drawn.
  RenderMode EffectiveRenderMode();
  // The camera that sees the tree: none for an overlay (or a camera-less root).
  engine::Camera* EffectiveCamera();
  // The pixels the tree draws into, read on its root: the screen for an overlay
  // (or a camera canvas without a camera), else the camera's pixel rect.
  engine::Rect pixelRect();

  // The enabled canvas nearest above `t` (itself included), or null.
  static Canvas* Of(engine::Transform* t);
  // The shared material for sprites whose alpha lives in a second texture (the
  // renderer's alpha texture); made on first use and kept for the run.
  static engine::Ref<engine::Material> GetETC1SupportedCanvasMaterial();
  // Enabled canvases on active objects, in enable order.
  static const std::vector<Canvas*>& ActiveCanvases();
  // Lays a root screen canvas over the screen (or its camera's view).
  void LayOutRoot();

  // Runs the update registry's whole pass now (layouts, then graphics).
  static void ForceUpdateCanvases();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  engine::Ref<engine::Camera> worldCamera_;
  float planeDistance_ = 100.0f;
  int32_t sortingOrder_ = 0;
  bool overrideSorting_ = false;
  float referencePixelsPerUnit_ = 100.0f;
  float scaleFactor_ = 1.0f;
  int32_t shaderChannels_ = 0;
};

}  // namespace canvas
