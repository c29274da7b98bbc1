// tests/game/battle_atlas.h
#pragma once
// An atlas of the battle widgets' tests: its sprites over one small texture whose
// pixels a function gives, drawn pixel for pixel (point filtering). Main thread.

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/toolkit/atlas.h"

namespace orlith::test {

struct BattleAtlas {
  engine::Ref<engine::Texture2D> texture;
  engine::Ref<toolkit::Atlas> atlas;
};

inline toolkit::SpriteData AtlasSprite(std::string name, int32_t x, int32_t width, int32_t height) {
  toolkit::SpriteData s;
  s.name = std::move(name);
  s.x = x;
  s.width = width;
  s.height = height;
  return s;
}

inline BattleAtlas MakeBattleAtlas(int32_t width, int32_t height, const std::function<engine::Color(int, int)>& pixel,
                                   std::vector<toolkit::SpriteData> sprites) {
  BattleAtlas made;
  made.texture = engine::Texture2D::Create(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) made.texture->SetPixel(x, y, pixel(x, y));
  }
  made.texture->set_filterMode(engine::FilterMode::Point);
  made.texture->Apply();
  auto material = engine::Material::Create();
  material->set_mainTexture(engine::Ref<engine::Texture>(made.texture.Get()));
  made.atlas = toolkit::Atlas::Create("battle");
  made.atlas->set_spriteMaterial(material);
  made.atlas->set_spriteList(std::move(sprites));
  return made;
}

}  // namespace orlith::test
