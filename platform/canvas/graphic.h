// platform/canvas/graphic.h
#pragma once
// Graphic: the base of everything a canvas draws. It holds a colour, a material
// ("m_Material"; none draws with the shared default on "Orlith/UI/Default") and a
// raycast-target flag, and turns itself into a mesh for its CanvasRenderer when
// the update registry rebuilds it:
//
//   vertices dirty  OnPopulateMesh fills the shared worker VertexHelper (default: a
//                   quad of the pixel-adjusted rect), every enabled mesh modifier on
//                   the object modifies it in component order, and the renderer
//                   takes the result;
//   material dirty  the renderer takes materialForRendering() and mainTexture().
//
// A flag clears when its update starts, so a mark made during the update waits for
// the next pass. A throw while populating or modifying is logged; the graphic is
// empty until its next rebuild. A rectangle whose size changes marks the vertices
// dirty (seen by the canvas layer each frame, without touching hasChanged). Main
// thread only.

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/canvas_update_registry.h"
#include "platform/canvas/vertex_helper.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"

namespace canvas {

class Canvas;
class RectTransform;

// A component that edits a graphic's vertices after it populates them.
class IMeshModifier {
 public:
  virtual ~IMeshModifier() = default;
  virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class Graphic : public engine::Behaviour, public ICanvasElement {
  ENGINE_OBJECT(Graphic, engine::Behaviour)

 public:
  // The shared material of graphics without their own.
  static engine::Ref<engine::Material> defaultGraphicMaterial();

  engine::Color color() const { return color_; }
  void set_color(engine::Color c);
  bool raycastTarget() const { return raycastTarget_; }
  void set_raycastTarget(bool t) { raycastTarget_ = t; }

  // The texture graphics draw when they have none of their own: the built-in white
  // one unless replaced (a start-up setting may put black in its place). An unset
  // or destroyed replacement counts as none.
  static engine::Ref<engine::Texture> defaultWhiteTexture();
  static void set_defaultWhiteTexture(engine::Ref<engine::Texture> texture);

  // Its own material, else the default one.
  engine::Ref<engine::Material> material() const;
  // A kind that takes no material of its own may ignore this or raise
  // engine::NotImplementedError.
  virtual void set_material(engine::Ref<engine::Material> material);
  virtual engine::Ref<engine::Material> defaultMaterial() const { return defaultGraphicMaterial(); }
  virtual engine::Ref<engine::Material> materialForRendering() const { return material(); }
  // The default white texture unless a subclass draws another.
  virtual engine::Ref<engine::Texture> mainTexture() const;

  // The place in its canvas's drawing order (-1 before it is first drawn).
  int32_t depth() const;
  RectTransform* rectTransform() const {
    const engine::GameObject* go = gameObject();
    if (go && rectTransformAt_ == go->componentsVersion()) return rectTransform_;
    return FindRectTransform();
  }
  Canvas* canvas() const;
  // Its renderer; added on first use.
  CanvasRenderer* canvasRenderer() { return renderer_.Live() ? renderer_.Raw() : FindRenderer(); }
  engine::Rect GetPixelAdjustedRect() const;
  // A point on whole units, so glyphs and images land on the texel grid.
  static engine::Vector2 PixelAdjustPoint(engine::Vector2 point);

  // The rectangle takes the size of what the graphic shows; nothing by default.
  virtual void SetNativeSize() {}
  // Told by the per-frame canvas walk when the canvas found above the graphic is
  // another than the one found last (none included).
  virtual void OnCanvasHierarchyChanged() {}
  // The walk's check; `found` is the canvas it found above the graphic.
  void NoteCanvas(Canvas* found);

  bool verticesDirty() const { return vertsDirty_; }
  bool materialDirty() const { return materialDirty_; }
  void SetAllDirty();
  void SetLayoutDirty();
  // Inline: a changed widget marks its graphic on every change.
  void SetVerticesDirty() {
    if (!isActiveAndEnabled()) return;
    vertsDirty_ = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(*this);
  }
  void SetMaterialDirty();

  // The next SetAllDirty leaves out the layout or material mark (each hint is used
  // once): a subclass sets them when a change cannot alter those.
  void set_skipLayoutUpdate(bool skip) { skipLayout_ = skip; }
  void set_skipMaterialUpdate(bool skip) { skipMaterial_ = skip; }

  // Whether a raycast at the screen point hits this graphic once its rectangle
  // holds it (an image may refuse transparent texels).
  virtual bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const {
    return true;
  }

  // The canvas layer's check that the rectangle kept its size.
  void CheckDimensions();

  // Reflection is about to write a stored field past the properties: the kept
  // one-quad answer is asked again at the next rebuild.
  void OnFieldsWritten() { ForgetRectQuad(); }

  // Acts in the PreRender stage only, and nothing follows it: the registry walks a
  // graphic once per pass. A subclass changes its vertices and material through
  // UpdateGeometry and UpdateMaterial.
  void Rebuild(CanvasUpdate update) final;
  void GraphicUpdateComplete() final {}
  engine::Component& elementComponent() override { return *this; }

 protected:
  Graphic() { set_rebuildsInPreRenderOnly(); }
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

  virtual void UpdateGeometry();
  // UpdateGeometry's steps with another vertex list and populate step: the list is
  // cleared, `populate` runs for a rectangle of non-negative size, the modifiers
  // follow, a throw is logged (and empties the list), and the result goes to the
  // renderer. GetPixelAdjustedRect reads the rectangle once for the whole rebuild.
  template <class Populate>
  void RebuildGeometry(VertexHelper& vh, Populate&& populate) {
    using Step = std::remove_reference_t<Populate>;
    RebuildGeometry(vh, [](void* step, VertexHelper& v) { (*static_cast<Step*>(step))(v); },
                    const_cast<void*>(static_cast<const void*>(&populate)));
  }
  virtual void UpdateMaterial();
  virtual void OnPopulateMesh(VertexHelper& vh);
  // True when OnPopulateMesh adds just the rectangle's quad, in the graphic's
  // colour, showing `quad.uv`, for any rectangle of non-negative size: the rebuild
  // then writes that quad straight into the renderer's mesh, with no vertex list
  // and no hand-over. A class answers for objects of exactly its own class only (a
  // subclass may populate otherwise); none does by default. The answer is kept
  // until ForgetRectQuad, or while `quad.sprite` (the sprite the uv was read from,
  // if any) lives on the same texture at the same size.
  struct RectQuad {
    engine::Rect uv;
    const engine::Sprite* sprite = nullptr;
  };
  virtual bool PopulatesRectQuad(RectQuad& quad) const { return false; }
  // A change that may alter that answer (called by the class's setters).
  void ForgetRectQuad() { quadAt_ = 0; }
  // Every enabled mesh modifier on the object, in component order.
  void RunMeshModifiers(VertexHelper& vh);
  // Called after a layout mark has gone to the layout rebuilder.
  virtual void OnLayoutDirty() {}

  // The vertex list every graphic populates, one at a time.
  static VertexHelper& workerVertexHelper();
  // color() as bytes, converted again only when the colour changed.
  engine::Color32 color32() const {
    if (!colorConverted()) [[unlikely]] ConvertColor();
    return color32_;
  }
  // Bit for bit: Color's == is approximate.
  bool colorConverted() const {
    static_assert(sizeof color_ == 16);
    uint64_t was[2], now[2];
    std::memcpy(was, &convertedColor_, sizeof was);
    std::memcpy(now, &color_, sizeof now);
    return ((was[0] ^ now[0]) | (was[1] ^ now[1])) == 0;
  }

 private:
  // The rebuild's body; the template hands it the populate step.
  void RebuildGeometry(VertexHelper& vh, void (*populate)(void*, VertexHelper&), void* step);
  CanvasRenderer* FindRenderer();
  // The rect transform found again, after the component list changed.
  RectTransform* FindRectTransform() const;
  void ConvertColor() const;
  // The vertex rebuild of a graphic that populates one rectangle quad and has no
  // mesh modifier: the quad written once, into the renderer's mesh. False (nothing
  // done) where the general rebuild is needed.
  bool WriteRectQuadIntoRenderer();
  // Its steps once the quad's place is known.
  void PutRectQuad(const engine::Rect& r, engine::Mesh& mesh, engine::Mesh::QuadChannels quad, engine::Color32 color);
  // UpdateGeometry past the kept direct quad: the direct quad asked in full, else
  // the vertex list.
  [[gnu::noinline]] void UpdateGeometryInFull();
  // Whether the kept one-quad answer still holds: the component list as it was
  // (the renderer, rect transform and no modifier as found) and the uv's sprite
  // unchanged. FindRectQuad asks everything again and keeps what it can.
  bool RectQuadStands(const engine::GameObject& go) const;
  bool FindRectQuad();
  // The renderer, the rect transform and the game object, asked for ahead of a rebuild.
  void PrefetchRebuild() const override;

  // What a rebuild of the direct quad reads and writes comes first, together: each
  // graphic's rebuild starts from cold memory.
  bool vertsDirty_ = false;
  bool materialDirty_ = false;
  bool hasPopulatedRect_ = false;
  bool populating_ = false;  // inside UpdateGeometry: the rect is populatedRect_
  bool raycastTarget_ = true;
  bool skipLayout_ = false;
  bool skipMaterial_ = false;
  mutable engine::Color32 color32_ = engine::Color32(engine::Color::white);
  engine::Ref<CanvasRenderer> renderer_;
  // The rect transform as found at a version of the object's component list (the
  // transform is replaced only with the list).
  mutable RectTransform* rectTransform_ = nullptr;
  // The kept one-quad answer: the component list version it was found at (0:
  // none), its uv, and the sprite, texture and texture size the uv was read from.
  uint64_t quadAt_ = 0;
  engine::Rect quadUv_;
  const engine::Sprite* quadSprite_ = nullptr;
  const engine::Texture2D* quadTexture_ = nullptr;
  int32_t quadTextureWidth_ = 0;
  int32_t quadTextureHeight_ = 0;
  engine::Rect populatedRect_;
  engine::Color color_ = engine::Color::white;
  // The last conversion: the colour field is also written directly (scene files).
  mutable engine::Color convertedColor_ = engine::Color::white;
  // Where the last quad written into the renderer's mesh went (the mesh and its
  // position, colour and uv arrays), asked for ahead of the next rebuild; read by
  // prefetches only, so a stale one is harmless.
  const void* quadArrays_[4] = {};
  mutable uint64_t rectTransformAt_ = 0;
  // The object's component list version at which it held no mesh modifier (0: not
  // known), so a rebuild skips the search until the list changes.
  uint64_t noModifiersAt_ = 0;
  engine::Ref<engine::Material> material_;
  engine::Ref<engine::Object> lastCanvas_;  // pinned, so a new canvas never reuses its address
};

}  // namespace canvas
