// tests/widgets/effects/effects_fixture.h
#pragma once
// The widgets fixture on a 64 x 64 screen with the effect widgets installed (the
// real rich services), and an atlas over an 8 x 8 texture of four 4 x 4 quadrants:
// red bottom-left, green bottom-right, blue top-left, white top-right. Records:
// "all" the whole texture, "left" its left half (red under blue), "red" and
// "white" one quadrant each. The services are taken away again after each test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/packing/pack_texture.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/log.h"
#include "platform/engine/screen.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/rich_widget.h"
#include "tests/widgets/layout/widgets_fixture.h"
#include "ui/graphics/rich_graphic.h"
#include "widgets/widgets_startup.h"

namespace orlith::testing {

inline toolkit::SpriteData Record(const std::string& name, int x, int y, int w, int h) {
  toolkit::SpriteData s;
  s.name = name;
  s.x = x, s.y = y, s.width = w, s.height = h;
  return s;
}

// Rows from the bottom, as textures hold them.
inline engine::Ref<engine::Texture2D> Quadrants() {
  engine::Ref<engine::Texture2D> t = engine::Texture2D::Create(8, 8, engine::TextureFormat::RGBA32, false);
  t->set_filterMode(engine::FilterMode::Point);
  std::vector<engine::Color32> px(64);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool right = x >= 4, top = y >= 4;
      px[static_cast<size_t>(y * 8 + x)] = top ? (right ? engine::Color32(255, 255, 255, 255)
                                                        : engine::Color32(0, 0, 255, 255))
                                               : (right ? engine::Color32(0, 255, 0, 255)
                                                        : engine::Color32(255, 0, 0, 255));
    }
  }
  t->SetPixels32(px);
  t->Apply();
  return t;
}

// The atlas over `texture` through a plain material.
inline engine::Ref<toolkit::Atlas> QuadrantAtlas(const engine::Ref<engine::Texture2D>& texture) {
  engine::Ref<engine::Material> material = engine::Material::Create();
  material->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
  engine::Ref<toolkit::Atlas> atlas = toolkit::Atlas::Create("quadrants");
  atlas->set_spriteMaterial(material);
  atlas->set_spriteList({Record("all", 0, 0, 8, 8), Record("left", 0, 0, 4, 8), Record("red", 0, 4, 4, 4),
                         Record("white", 4, 0, 4, 4)});
  return atlas;
}

// The messages logged on the main thread while it lives.
class LogLines {
 public:
  LogLines()
      : id_(engine::Log::AddMainThreadHandler(
            [this](std::string_view m, std::string_view, engine::LogType) { lines.emplace_back(m); })) {}
  ~LogLines() { engine::Log::RemoveHandler(id_); }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;
  size_t Count(std::string_view text) const {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  std::vector<std::string> lines;

 private:
  int id_;
};

class EffectsFixture : public WidgetsFixture {
 protected:
  void SetUp() override {
    WidgetsFixture::SetUp();
    engine::Screen::SetSize(64, 64);
    InstallWidgets();
    texture = Quadrants();
    atlas = QuadrantAtlas(texture);
    material = atlas->spriteMaterial();
    panel = MakePanel();
  }
  void TearDown() override {
    toolkit::InstallRichServices(nullptr);
    PackTexture::ResetForTests();
    RichGraphic::ResetForTests();
    WidgetsFixture::TearDown();
  }

  template <class W>
  W* MakeSprite(engine::Vector2 at, int w, int h, const std::string& sprite = "all") {
    W* s = MakeWidget<W>(panel->transform(), at, w, h);
    s->set_atlas(atlas);
    s->set_spriteName(sprite);
    return s;
  }

  engine::Ref<engine::Texture2D> texture;
  engine::Ref<engine::Material> material;
  engine::Ref<toolkit::Atlas> atlas;
  toolkit::Panel* panel = nullptr;
};

}  // namespace orlith::testing
