#include "platform/toolkit/atlas.h"

#include <cmath>

namespace toolkit {

ENGINE_DEFINE_TYPE_WITH(Atlas, "Toolkit.Atlas", "Toolkit", nullptr)

engine::Rect PixelRectToUV(int32_t x, int32_t y, int32_t width, int32_t height, int32_t textureWidth,
                           int32_t textureHeight) {
  if (textureWidth <= 0 || textureHeight <= 0) return {};
  const float w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
  // In floats: y + height may not fit an int.
  return {static_cast<float>(x) / w, 1.0f - (static_cast<float>(y) + static_cast<float>(height)) / h,
          static_cast<float>(width) / w, static_cast<float>(height) / h};
}

engine::Ref<Atlas> Atlas::Create(std::string name) {
  engine::Ref<Atlas> atlas(new Atlas());
  atlas->set_name(std::move(name));
  return atlas;
}

void Atlas::set_spriteMaterial(engine::Ref<engine::Material> m) {
  if (m == material_) return;
  material_ = std::move(m);
  MarkAsChanged();
}

engine::Ref<engine::Texture> Atlas::texture() const {
  engine::Ref<engine::Material> m = spriteMaterial();
  return m.Live() ? m->mainTexture() : engine::Ref<engine::Texture>();
}

void Atlas::set_pixelSize(float s) {
  if (!std::isfinite(s) || s <= 0) s = 1.0f;
  if (s == pixelSize_) return;
  pixelSize_ = s;
  MarkAsChanged();
}

void Atlas::set_spriteList(std::vector<SpriteData> list) {
  sprites_ = std::move(list);
  MarkAsChanged();
}

const SpriteData* Atlas::GetSprite(std::string_view name) const {
  for (const SpriteData& s : spriteList()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::vector<std::string> Atlas::GetListOfSprites() const {
  std::vector<std::string> names;
  for (const SpriteData& s : spriteList()) names.push_back(s.name);
  return names;
}

void Atlas::MarkAsChanged() { ++version_; }

void Atlas::ReleaseHeld() {
  material_ = nullptr;
  Object::ReleaseHeld();
}

}  // namespace toolkit
