// platform/toolkit/panel.h
#pragma once
// Panel: collects the widgets below it and turns them into draw calls. Panels
// draw by depth (larger above; equal depths keep the order they were enabled
// in), widgets inside a panel by widget depth (ties keep the order they joined).
// A panel may clip: hard or soft, to its base clip region (centre x, centre y,
// width, height) moved by the clip offset, with a softness in pixels for soft
// clipping. Clipping never cuts geometry: the draw item carries the region.
//
// The fill pass runs once per frame after the canvas pass (Player stage
// LatePreRender), panels by depth:
//   a changed widget: UpdateRichParam, Clear, OnFill, ApplyTransform; then the
//   flag clears. A moved widget (its transform's or its panel's change count
//   moved) is only re-transformed. Marks and membership changes made during the
//   pass wait for its end (marks: the next frame). A throw from a fill is logged
//   for that widget, which then draws nothing; a fill above 65000 vertices is
//   logged and dropped. Then the draw calls of panels that changed are rebuilt
//   and every draw call becomes a draw item of the frame.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/enum_info.h"
#include "platform/toolkit/draw_call.h"
#include "platform/toolkit/rect_base.h"

namespace toolkit {

class Widget;

enum class Clipping : int32_t { None = 0, HardClip = 1, SoftClip = 2 };
ENGINE_DECLARE_ENUM(Clipping);

class Panel : public RectBase {
  ENGINE_SCRIPT(Panel, RectBase)

 public:
  using ClipMove = std::function<void(Panel* panel)>;
  static constexpr int32_t kMaxVertices = 65000;

  // Enabled panels in drawing order (by depth, stable).
  static std::vector<Panel*> list();
  // The nearest enabled panel on `t` or above it; null when none.
  static Panel* Find(const engine::Transform* t);
  // As Find; with createIfMissing a panel is added to the root object when none.
  static Panel* Find(engine::Transform* t, bool createIfMissing);

  int32_t depth() const { return depth_; }
  void set_depth(int32_t d);
  float alpha() const override { return alpha_; }
  // A change refills every widget (final alpha is baked into vertex colours).
  void set_alpha(float a) override;

  Clipping clipping() const { return clipping_; }
  void set_clipping(Clipping c);
  engine::Vector4 baseClipRegion() const { return baseClipRegion_; }
  void set_baseClipRegion(engine::Vector4 r);
  engine::Vector2 clipOffset() const { return clipOffset_; }
  void set_clipOffset(engine::Vector2 o);
  // (centre + offset, width, height).
  engine::Vector4 finalClipRegion() const;
  engine::Vector2 clipSoftness() const { return clipSoftness_; }
  void set_clipSoftness(engine::Vector2 s);
  // Called on each effective change of the clip offset or the base region.
  int AddClipMove(ClipMove fn);
  void RemoveClipMove(int id);
  // Handlers still registered.
  int32_t clipMoveListeners() const;

  int32_t startingRenderQueue = 3000;
  int32_t sortingOrder() const { return sortingOrder_; }
  void set_sortingOrder(int32_t s);
  bool generateNormals() const { return generateNormals_; }
  void set_generateNormals(bool on);
  // Asks widgets for the second uv stream (uv regions) and their rounding.
  bool generateUV2() const { return generateUV2_; }
  void set_generateUV2(bool on);
  // Draws through this camera; none: the screen overlay (world units are pixels).
  engine::Ref<engine::Camera> camera;

  // With clipping the clip region's corners; else the view's (screen or camera).
  const Corners& localCorners() const override;
  // Clipping: the clip size; else the screen's size.
  engine::Vector2 viewSize() const;
  // Sets the base clip region (x, y of the bottom-left corner in the parent's space).
  void SetRect(float x, float y, float width, float height) override;

  // Widgets in their drawing order as of the last rebuild.
  const std::vector<engine::Ref<Widget>>& widgets() const { return widgets_; }
  const std::vector<std::unique_ptr<DrawCall>>& drawCalls() const { return drawCalls_; }
  int32_t drawCallCount() const { return drawCallCount_; }
  // Sorts and batches again at the next pass.
  void RebuildAllDrawCalls() { rebuild_ = true; }
  // Marks every member widget changed.
  void MarkAllChanged();

  void AddWidget(Widget* w);
  void RemoveWidget(Widget* w);

  // The whole fill pass now (the frame hook runs it; nested calls are refused).
  // Without `submit` the draw calls are rebuilt but not handed to the frame.
  static void UpdateAll(bool submit = true);
  // Inline: every mark asks.
  static bool isFilling() { return filling_; }

 protected:
  Panel() = default;
  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline bool filling_ = false;
  friend class Widget;
  friend class ChangedFlag;
  void FillWidgets();
  // The draw call whose range a refilled or moved widget may rewrite in place;
  // null when the calls must be built again (its counts or the call changed).
  // Inlined into the pass's loop, which asks for every refilled or moved widget.
  [[gnu::always_inline]] inline DrawCall* PatchTarget(const Widget& w, bool moved) const;
  bool CallsAsBuilt() const;
  void BuildDrawCalls();
  void ReleaseWidgets();
  void ClipMoved();

  int32_t depth_ = 0;
  float alpha_ = 1;
  Clipping clipping_ = Clipping::None;
  engine::Vector4 baseClipRegion_{0, 0, 300, 200};
  engine::Vector2 clipOffset_;
  engine::Vector2 clipSoftness_{4, 4};
  int32_t sortingOrder_ = 0;
  bool generateNormals_ = false;
  bool generateUV2_ = false;
  struct ClipMoveEntry {
    int id;
    ClipMove fn;
  };
  std::vector<ClipMoveEntry> clipMove_;
  int nextClipMove_ = 1;
  std::vector<engine::Ref<Widget>> widgets_;
  std::vector<std::unique_ptr<DrawCall>> drawCalls_;  // first drawCallCount_ in use
  int32_t drawCallCount_ = 0;
  bool rebuild_ = true;
  // What lets the fill pass skip every member: none marked since the last pass
  // (ChangedFlag), no transform in the panel's subtree changed (the tree change
  // count as read then), and every member below the panel, where its moves reach
  // that count (checked at each rebuild).
  bool marked_ = true;
  uint64_t seenTreeCount_ = ~0ull;
  bool membersBelow_ = false;
  uint64_t enableOrder_ = 0;
  mutable Corners localCorners_{};
};

}  // namespace toolkit
