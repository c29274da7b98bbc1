// platform/toolkit/widget.h
#pragma once
// Widget: a rectangle of whole pixels that fills its own geometry. Size, pivot
// (0 top-left .. 8 bottom-right) and the pivot offset, depth (larger draws above
// within its panel), colour, and the material, main texture and shader that
// decide which draw call it joins. A change of look marks it changed (refilled
// at the next fill pass); a change that may move it to another draw call also
// re-batches it (Rebatch).
//
// A change of material, texture or shader re-batches the widget: its panel
// rebuilds its draw calls, which regroups widgets by their looks (the widget stays
// a member). The look (material, main texture, shader) is read when the widget
// joins a panel and at each Rebatch, so a subclass whose look follows other state
// calls Rebatch when that state changes. A widget joins the nearest panel above it when enabled and leaves when
// disabled or destroyed. Its fill (OnFill) appends to its geometry buffer and
// ends by calling InvokePostFill with the counts it started from (the fill
// convention), so the fill pass never calls the post-fill callbacks itself.
// Main thread only.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/math/color.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/rect_base.h"
#include "platform/toolkit/ui_geometry.h"

namespace toolkit {

class DrawCall;
class Panel;

// How the widgets declare the fields that asset links write by name ("mMat",
// "mTexture", ...): private and not serialised, so scene files and copies leave them
// alone.
inline constexpr engine::FieldOptions kLinkField{.visibility = engine::Visibility::Private, .serialized = false};

enum class Pivot : int32_t {
  TopLeft = 0, Top = 1, TopRight = 2,
  Left = 3, Center = 4, Right = 5,
  BottomLeft = 6, Bottom = 7, BottomRight = 8,
};
ENGINE_DECLARE_ENUM(Pivot);

class Widget;

// A widget's changed flag: reads and assigns as a bool. Setting it also tells the
// widget's panel, so a panel with no marked or moved widget passes over them all
// without looking at each, whoever set the flag.
class ChangedFlag {
 public:
  explicit ChangedFlag(Widget* owner) : owner_(owner) {}
  ChangedFlag(const ChangedFlag&) = delete;
  // Another widget's flag assigns its value, as a bool would.
  ChangedFlag& operator=(const ChangedFlag& other) { return *this = static_cast<bool>(other); }
  ChangedFlag& operator=(bool on) {
    on_ = on;
    if (on) TellPanel();
    return *this;
  }
  operator bool() const { return on_; }

 private:
  void TellPanel() const;
  Widget* owner_;
  bool on_ = true;
};

class Widget : public RectBase {
  ENGINE_SCRIPT(Widget, RectBase)

 public:
  using PostFill = std::function<void(Widget* widget, UIGeometry* geometry, int32_t firstVertex, int32_t firstIndex)>;

  // ---- size and place
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  // Kept at least minWidth / minHeight; a change marks the widget changed.
  void set_width(int32_t w);
  void set_height(int32_t h);
  virtual int32_t minWidth() const { return 2; }
  virtual int32_t minHeight() const { return 2; }
  engine::Vector2 localSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

  Pivot pivot() const { return pivot_; }
  // Keeps the corners where they are (the transform moves).
  void set_pivot(Pivot p);
  // The pivot alone: the transform stays where it is (copies take this form, as
  // their transform is copied already).
  void set_rawPivot(Pivot p);
  // 0..1 from the left and from the bottom.
  engine::Vector2 pivotOffset() const { return PivotOffset(pivot_); }
  static engine::Vector2 PivotOffset(Pivot p) {
    // A table: read at every fill.
    static constexpr float kOffsets[9][2] = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f},
                                             {1, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}};
    const auto i = static_cast<uint32_t>(p);
    if (i > 8) return {0.5f, 0.5f};
    return {kOffsets[i][0], kOffsets[i][1]};
  }

  // ---- depth
  int32_t depth() const { return depth_; }
  // Equal values do nothing; else the panel re-sorts its draw calls.
  void set_depth(int32_t d);
  // The tie-break after depth when a panel sorts its widgets (default 0).
  int32_t secondDepth() const { return secondDepth_; }
  void set_secondDepth(int32_t d);
  // One above the largest widget depth under `go` (itself included); 0 without any.
  static int32_t GetNextDepth(const engine::GameObject* go);

  // ---- look
  engine::Color color() const { return color_; }
  void set_color(engine::Color c);
  float alpha() const override { return color_.a; }
  void set_alpha(float a) override;
  // The colour with alpha times the final alpha of the rects above: what fills write.
  engine::Color32 drawingColor() const;

  // The explicit material ("mMat"); subclasses may give another (atlas, font).
  virtual engine::Ref<engine::Material> material() const { return mMat; }
  virtual void set_material(engine::Ref<engine::Material> m);
  virtual engine::Ref<engine::Texture> mainTexture() const;
  virtual void set_mainTexture(engine::Ref<engine::Texture> t);
  virtual engine::Ref<engine::Shader> shader() const;
  virtual void set_shader(engine::Ref<engine::Shader> s);
  // What the widget's draw call draws with: its material, unless a subclass has a
  // default one for widgets without material and shader.
  virtual engine::Ref<engine::Material> drawMaterial() const { return material(); }

  // (left, bottom, right, top) of what is drawn, in local space: the pivot rectangle
  // narrowed by the draw region.
  virtual engine::Vector4 drawingDimensions() const;
  // The sprite border (left, bottom, right, top) in pixels; none for plain widgets.
  virtual engine::Vector4 border() const { return {}; }
  // The part of the rectangle that is drawn, as fractions (left, bottom, right, top),
  // each clamped to 0..1 when applied; default the whole (0, 0, 1, 1).
  engine::Vector4 drawRegion() const { return drawRegion_; }
  void set_drawRegion(engine::Vector4 region);
  // dims narrowed by a region as drawingDimensions does, for widgets that compute
  // their own rectangle first.
  static engine::Vector4 ApplyDrawRegion(engine::Vector4 dims, engine::Vector4 region) {
    // The whole rectangle, the common case, without a call: first by its bits (two
    // words), then by value (-0 counts as 0).
    // The bits of (0, 0) and (1, 1) as two words: compared inline, where a byte
    // comparison of the four floats was a library call at every fill.
    static_assert(sizeof(engine::Vector4) == 2 * sizeof(uint64_t));
    uint64_t words[2];
    std::memcpy(words, &region, sizeof words);
    if (words[0] == 0 && words[1] == 0x3f8000003f800000ull) return dims;
    if (region.x == 0 && region.y == 0 && region.z == 1 && region.w == 1) return dims;
    return NarrowToRegion(dims, region);
  }
  const Corners& localCorners() const override;
  void SetRect(float x, float y, float width, float height) override;

  // ---- rebuilds
  ChangedFlag mChanged{this};
  // Refilled at the next fill pass (marks made during a pass wait for the next).
  virtual void MarkAsChanged();
  // When false the fill pass only re-transforms the geometry already there.
  bool fillGeometry = true;
  // Marks this widget, and with `includeChildren` every widget below, changed.
  void Invalidate(bool includeChildren);
  // Rounds the position to whole pixels; sprites also take their natural size.
  virtual void MakePixelPerfect();

  UIGeometry& geometry() { return mGeom; }
  const UIGeometry& geometry() const { return mGeom; }
  // Appends this widget's geometry. Widgets override; the base draws nothing.
  virtual void OnFill(UIGeometry& geometry) { (void)geometry; }
  // Before each refill (rich widgets hand over their rich parameters).
  virtual void UpdateRichParam(UIGeometry& geometry) { (void)geometry; }
  // The fill pass's refill of a changed widget: UpdateRichParam, the local lists
  // emptied (the panel-space list keeps its length), OnFill. A class may do the
  // same in one step of its own where it knows what its fill writes; it sets
  // ownRefill_ too, as the pass runs these three itself (no call) for the rest.
  virtual void Refill(UIGeometry& geometry) {
    UpdateRichParam(geometry);
    geometry.ClearLocal();
    OnFill(geometry);
  }

  // ---- post-fill callbacks, in add order
  int AddPostFill(PostFill callback);
  void RemovePostFill(int id);
  // Calls each callback (a throw is logged per call and the rest still run).
  void InvokePostFill(UIGeometry& geometry, int32_t firstVertex, int32_t firstIndex);

  // ---- panel membership
  Panel* panel() const;
  // Joins the nearest panel above (creating one on the root object when none).
  Panel* CreatePanel();
  // Leaves the panel; its draw calls are rebuilt.
  void RemoveFromPanel();
  // Re-finds the panel after the widget moved in the hierarchy.
  void ParentHasChanged();
  // The draw call this widget was batched into at the last rebuild (null when
  // none); valid until the panel rebuilds.
  DrawCall* drawCall() const { return drawCall_; }

  // Marks the widget changed and has its panel batch its draw calls anew (what a
  // change of material, texture or shader needs).
  void Rebatch();
  // Only the batching part of Rebatch: the look is read again at the next
  // draw-call build (no refill).
  void InvalidateLook();
  // For a widget alone in its draw call: writes its material, main texture and
  // shader into the call and into its batching look, so the change shows at once
  // without a rebuild and a later rebuild (another widget's) keeps it. False, with
  // nothing written, when there is no such call.
  bool SetLookInPlace();

  // Runs at every enable after the first Start, and at that Start.
  virtual void OnInit() {}

  // Bounds of the widgets under `content` in `relativeTo`'s space (corners of
  // each); zero bounds when there are none.
  static engine::Bounds CalculateRelativeWidgetBounds(const engine::Transform* relativeTo,
                                                      const engine::Transform* content,
                                                      bool considerInactive = false);

  engine::Ref<engine::Material> mMat;

 protected:
  // Out of line: the panel handle needs the full Panel type.
  Widget();
  ~Widget() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Start() override;
  void Update() override;

  // Fills: start the convention (note counts), end it (post-fill).
  struct FillStart {
    int32_t vertex;
    int32_t index;
  };
  // The widget's rectangle placed by its pivot, before the draw region.
  engine::Vector4 pivotRect() const {
    const engine::Vector2 po = pivotOffset();
    const auto w = static_cast<float>(width_), h = static_cast<float>(height_);
    const float x0 = -po.x * w, y0 = -po.y * h;
    return {x0, y0, x0 + w, y0 + h};
  }
  FillStart BeginFill(UIGeometry& g) const { return {g.currentVertCount(), g.currentIndicesCount()}; }
  bool hasPostFill() const { return !postFill_.empty(); }
  // Set by a class whose Refill is its own.
  bool ownRefill_ = false;
  // Moves at every change of the size, pivot, draw region or colour (their setters;
  // a subclass's setters of what its fill reads may move it too): one count for a
  // fill that keeps what it made from them.
  uint64_t inputCount() const { return inputCount_; }
  void InputsChanged() { ++inputCount_; }
  void EndFill(UIGeometry& g, FillStart s) {
    if (!postFill_.empty()) InvokePostFill(g, s.vertex, s.index);  // most widgets have none
  }

  UIGeometry mGeom;
  int32_t width_ = 100;
  int32_t height_ = 100;

 private:
  friend class Panel;
  friend class ChangedFlag;
  static engine::Vector4 NarrowToRegion(engine::Vector4 d, engine::Vector4 r);
  struct PostFillEntry {
    int id;
    PostFill fn;
  };

  Pivot pivot_ = Pivot::Center;
  int32_t depth_ = 0;
  int32_t secondDepth_ = 0;
  engine::Color color_ = engine::Color::white;
  // The last colour turned into bytes by drawingColor and its bytes: most fills ask
  // for the same colour again.
  mutable engine::Color drawnColorIn_ = engine::Color::white;
  mutable engine::Color32 drawnColorOut_{255, 255, 255, 255};
  // The final alpha of the rects above as last worked out, with the alpha round
  // and this transform's change count it stands for.
  mutable float parentAlpha_ = 1;
  mutable uint64_t parentAlphaRound_ = 0;
  mutable uint64_t parentAlphaMoves_ = 0;
  engine::Vector4 drawRegion_{0, 0, 1, 1};
  engine::Ref<engine::Texture> mainTexture_;
  engine::Ref<engine::Shader> shader_;
  std::vector<PostFillEntry> postFill_;
  int nextPostFill_ = 1;
  engine::Ref<Panel> panel_;
  DrawCall* drawCall_ = nullptr;
  // Where the last build wrote this widget in drawCall_ (first vertex and index,
  // their counts), so a refill or move of the same counts rewrites that range alone.
  // Not patchable: a build that wrote it otherwise (a custom writer), or none.
  bool patchable_ = false;
  uint32_t drawVertex_ = 0, drawIndex_ = 0, drawVerts_ = 0, drawIndices_ = 0;
  bool started_ = false;
  bool changedNextPass_ = false;  // a mark made while a fill pass runs
  // The fill pass's view of the transform: re-transform when the count moves.
  uint64_t seenChangeCount_ = ~0ull;
  uint64_t seenPanelChangeCount_ = ~0ull;
  engine::Matrix4x4 toPanel_ = engine::Matrix4x4::identity;  // as of the last move
  // The batching key as of the last join or Rebatch.
  engine::Ref<engine::Material> lookMaterial_;
  engine::Ref<engine::Texture> lookTexture_;
  engine::Ref<engine::Shader> lookShader_;
  bool lookStale_ = true;
  uint64_t inputCount_ = 0;
  mutable Corners localCorners_{};
};

}  // namespace toolkit
