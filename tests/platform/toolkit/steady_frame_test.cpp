// A steady fill pass allocates nothing: once the geometry, draw-call lists and the
// pass's own lists have grown, frames that refill, move or recolour the same widgets
// reuse them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/font.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/sprites.h"
#include "tests/platform/toolkit/toolkit_fixture.h"
#include "tests/support/alloc_counter.h"

namespace toolkit {
namespace {

class SteadyFrameTest : public testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    auto texture = engine::Texture2D::Create(16, 16);
    auto material = engine::Material::Create();
    material->set_mainTexture(engine::Ref<engine::Texture>(texture.Get()));
    atlas = Atlas::Create("atlas");
    atlas->set_spriteMaterial(material);
    SpriteData plain, framed;
    plain.name = "plain";
    plain.width = plain.height = 8;
    framed.name = "framed";
    framed.x = 8, framed.width = framed.height = 8;
    framed.borderLeft = framed.borderRight = framed.borderTop = framed.borderBottom = 2;
    atlas->set_spriteList({plain, framed});
    panel = MakePanel();
    for (int i = 0; i < 24; ++i) {
      const engine::Vector2 at(static_cast<float>(i % 6) * 10, static_cast<float>(i / 6) * 8);
      Sprite* s = MakeWidget<Sprite>(panel->transform(), at, 9, 7, i);
      s->set_atlas(atlas);
      s->set_spriteName(i % 2 ? "framed" : "plain");
      if (i % 3 == 0) s->set_type(BasicSprite::Type::Sliced);
      sprites.push_back(s);
    }
    engine::Ref<engine::Font> font = engine::Font::GetBuiltin("Arial.ttf");
    ASSERT_TRUE(font.Live());
    label = MakeWidget<Label>(panel->transform(), {0, 40}, 120, 20, 30);
    label->set_trueTypeFont(font);
    label->set_text("Gold 12345");
  }

  // Public: the cases' steps reach them.
 public:
  engine::Ref<Atlas> atlas;
  Panel* panel = nullptr;
  std::vector<Sprite*> sprites;
  Label* label = nullptr;
};

TEST_F(SteadyFrameTest, RefillsMovesAndRecoloursAllocateNothing) {
  struct Case {
    const char* name;
    std::function<void(SteadyFrameTest&, int frame)> change;
  };
  const Case cases[] = {
      {"nothing changed", [](SteadyFrameTest&, int) {}},
      {"every sprite refilled",
       [](SteadyFrameTest& t, int) {
         for (Sprite* s : t.sprites) s->MarkAsChanged();
       }},
      {"every widget moved",
       [](SteadyFrameTest& t, int frame) {
         for (Sprite* s : t.sprites) s->transform()->set_localPosition({static_cast<float>(frame % 3), 0, 0});
         t.label->transform()->set_localPosition({0, static_cast<float>(40 + frame % 2), 0});
       }},
      {"the panel moved",
       [](SteadyFrameTest& t, int frame) {
         t.panel->transform()->set_localPosition({static_cast<float>(frame % 2), 0, 0});
       }},
      {"every sprite recoloured",
       [](SteadyFrameTest& t, int frame) {
         for (Sprite* s : t.sprites) s->set_alpha(frame % 2 ? 0.5f : 1.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int frame = 0;
    for (; frame < 3; ++frame) {  // the lists grow
      c.change(*this, frame);
      Panel::UpdateAll(false);
    }
    const int64_t before = orlith::test::Allocations();
    for (; frame < 8; ++frame) {
      c.change(*this, frame);
      Panel::UpdateAll(false);
    }
    EXPECT_EQ(orlith::test::Allocations() - before, 0);
    ASSERT_EQ(panel->drawCalls().size(), 2u);  // the atlas's call and the font's
  }
}

// A label whose text changes every frame lays out and fills in the storage it kept:
// wrapped, coloured and linked text, outlines, shadows, gradients and shrinking
// allocate nothing once its lists have grown.
TEST_F(SteadyFrameTest, RelaidOutLabelsAllocateNothing) {
  struct Case {
    const char* name;
    std::function<void(Label&)> look;
    bool wraps;
  };
  const Case cases[] = {
      {"plain", [](Label&) {}, true},
      {"outline of eight", [](Label& l) { l.set_effectStyle(Label::Effect::Outline8); }, true},
      {"shadow and gradient",
       [](Label& l) {
         l.set_effectStyle(Label::Effect::Shadow);
         l.set_applyGradient(true);
       },
       true},
      {"shrunk to fit",
       [](Label& l) {
         l.set_overflowMethod(Label::Overflow::ShrinkContent);
         l.set_height(10);
       },
       false},
  };
  // Short enough to be held in place by std::string: the steps allocate nothing.
  const char* const texts[2] = {"ab [f00000]c e", "[url=u]fg hi"};
  label->set_overflowMethod(Label::Overflow::ClampContent);
  label->set_width(30);
  label->set_height(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.look(*label);
    int frame = 0;
    for (; frame < 3; ++frame) {  // the lists grow
      label->set_text(texts[frame % 2]);
      Panel::UpdateAll(false);
    }
    const int64_t before = orlith::test::Allocations();
    for (; frame < 8; ++frame) {
      label->set_text(texts[frame % 2]);
      Panel::UpdateAll(false);
    }
    EXPECT_EQ(orlith::test::Allocations() - before, 0);
    EXPECT_EQ(label->processedText().find('\n') != std::string::npos, c.wraps);
    if (!c.wraps) {
      EXPECT_LT(label->finalFontSize(), label->fontSize());
    }
  }
}

}  // namespace
}  // namespace toolkit
