/*
 * Exposes the renderers' private state by name through reflection and implements the material and
 * queue logic. The first slot of the shared list is the meeting point: sharedMaterial reads it,
 * set_sharedMaterial replaces it, and material() puts a private copy there and keeps that copy in
 * own_ to recognise it later.
 */
#include "platform/engine/renderer.h"

#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_ABSTRACT_TYPE(Renderer, "Engine.Renderer", "Engine.CoreModule")
ENGINE_DEFINE_TYPE(MeshRenderer, "Engine.MeshRenderer", "Engine.CoreModule")
ENGINE_DEFINE_TYPE(SpriteRenderer, "Engine.SpriteRenderer", "Engine.CoreModule")

// Protected, so scene files and lookups on the derived renderers see them.
ENGINE_REFLECT(Renderer) {
  r.Field("m_Enabled", &Renderer::enabled_, Visibility::Protected);
  r.Field("m_SortingOrder", &Renderer::sortingOrder_, Visibility::Protected);
  r.Field("m_RenderQueue", &Renderer::renderQueue_, Visibility::Protected);
  r.Field("m_Materials", &Renderer::materials_, Visibility::Protected);
  r.Property("enabled", &Renderer::enabled, &Renderer::set_enabled);
  r.Property("sortingOrder", &Renderer::sortingOrder, &Renderer::set_sortingOrder);
  r.Property("renderQueue", &Renderer::renderQueue, &Renderer::set_renderQueue);
  r.Property("sharedMaterials", &Renderer::sharedMaterials, &Renderer::set_sharedMaterials);
  r.Property("sharedMaterial", &Renderer::sharedMaterial, &Renderer::set_sharedMaterial);
}

ENGINE_REFLECT(SpriteRenderer) {
  r.Field("m_Sprite", &SpriteRenderer::sprite_, Visibility::NonPublic);
  r.Field("m_Color", &SpriteRenderer::color_, Visibility::NonPublic);
  r.Property("sprite", &SpriteRenderer::sprite, &SpriteRenderer::set_sprite);
  r.Property("color", &SpriteRenderer::color, &SpriteRenderer::set_color);
}

int32_t Renderer::renderQueue() const {
  // Accepts any negative as "not set", since m_RenderQueue is also reflected as a plain field,
  // past the setter that turns negatives into -1.
  if (renderQueue_ >= 0) return renderQueue_;
  // Just the first slot counts: with a dead first material and a live second one at 3000, the
  // result is 2000.
  if (!materials_.empty() && materials_[0].Live()) return materials_[0]->renderQueue();
  return 2000;
}

Ref<Material> Renderer::sharedMaterial() const {
  return materials_.empty() ? Ref<Material>() : materials_[0];
}

void Renderer::set_sharedMaterial(Ref<Material> material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
  } else {
    materials_[0] = std::move(material);
  }
}

// If set_sharedMaterial has since put another material in the first slot, own_ no longer matches
// it and a new copy is made.
Ref<Material> Renderer::material() {
  Ref<Material> first = sharedMaterial();
  if (!first.Live()) return {};
  // The copy stays ours while it is still in the first place.
  if (own_.Live() && first.Raw() == own_.Raw()) return own_;
  own_ = Material::Create(first.Get());
  own_->set_name(first->name() + " (Instance)");
  materials_[0] = own_;
  return own_;
}

void Renderer::set_material(Ref<Material> material) {
  // Recording it as own_ makes material() hand back this very material instead of copying it.
  own_ = material;
  set_sharedMaterial(std::move(material));
}

void Renderer::ReleaseHeld() {
  // Swapping with an empty vector gives up the storage as well as the references; clear() would
  // keep the capacity.
  std::vector<Ref<Material>>().swap(materials_);
  own_ = nullptr;
  Component::ReleaseHeld();
}

void SpriteRenderer::ReleaseHeld() {
  sprite_ = nullptr;
  Renderer::ReleaseHeld();
}

}  // namespace engine
