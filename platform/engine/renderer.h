// platform/engine/renderer.h
#pragma once
// Renderer: what a scene object is drawn with: its materials, a sorting order and
// a render queue. MeshRenderer draws the object's mesh, SpriteRenderer a sprite in
// a colour. Nothing is drawn by them yet; they hold the state that scene files,
// scripts and asset links set.
//
// Materials: the shared list ("m_Materials") is read as a copy and written as a
// whole list, so a change goes through set_sharedMaterials. `material` is the
// renderer's own copy of the first shared material, made on first use and put in
// its place; later reads give the same copy while it stays there. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/component.h"
#include "platform/engine/math/color.h"

namespace engine {

class Renderer : public Component {
  ENGINE_OBJECT(Renderer, Component)

 public:
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }

  int32_t sortingOrder() const { return sortingOrder_; }
  void set_sortingOrder(int32_t order) { sortingOrder_ = order; }
  // The set queue, else the first material's, else the geometry queue (2000).
  // A negative value goes back to the material's.
  int32_t renderQueue() const;
  void set_renderQueue(int32_t queue) { renderQueue_ = queue < 0 ? -1 : queue; }

  // A copy of the list.
  std::vector<Ref<Material>> sharedMaterials() const { return materials_; }
  void set_sharedMaterials(std::vector<Ref<Material>> materials) { materials_ = std::move(materials); }
  // The first of the list, or none.
  Ref<Material> sharedMaterial() const;
  // Replaces the first (an empty list gets one element).
  void set_sharedMaterial(Ref<Material> material);

  // The renderer's own copy of the first material (none when there is none).
  Ref<Material> material();
  void set_material(Ref<Material> material);

 protected:
  Renderer() = default;
  void ReleaseHeld() override;

 private:
  bool enabled_ = true;
  int32_t sortingOrder_ = 0;
  int32_t renderQueue_ = -1;
  std::vector<Ref<Material>> materials_;
  Ref<Material> own_;  // the copy `material` made
};

class MeshRenderer final : public Renderer {
  ENGINE_OBJECT(MeshRenderer, Renderer)
};

class SpriteRenderer final : public Renderer {
  ENGINE_OBJECT(SpriteRenderer, Renderer)

 public:
  const Ref<Sprite>& sprite() const { return sprite_; }
  void set_sprite(Ref<Sprite> sprite) { sprite_ = std::move(sprite); }
  Color color() const { return color_; }
  void set_color(Color color) { color_ = color; }

 protected:
  void ReleaseHeld() override;

 private:
  Ref<Sprite> sprite_;
  Color color_ = Color::white;
};

}  // namespace engine
