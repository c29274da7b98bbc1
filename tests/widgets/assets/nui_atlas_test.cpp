// NUIAtlas: its toolkit face, pixel size, material and premultiplied alpha, name
// matching, the legacy conversion, the name index after sorting and rewriting, and
// replacement chains (two-atlas loops, longer cycles, changes reaching sprites).

#include "widgets/assets/nui_atlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/toolkit/sprites.h"
#include "tests/widgets/layout/widgets_fixture.h"

namespace orlith {
namespace {

using engine::Ref;
using toolkit::SpriteData;
using Strings = std::vector<std::string>;

class NUIAtlasTest : public testing::WidgetsFixture {
 protected:
  NUIAtlas* Make(const std::string& name, std::vector<SpriteData> records = {}) {
    Ref<engine::GameObject> go = engine::GameObject::Create(name);
    auto* a = go->AddComponent<NUIAtlas>().Get();
    a->set_name(name);
    a->mSprites = std::move(records);
    return a;
  }
  static std::vector<SpriteData> Named(const Strings& names) {
    std::vector<SpriteData> out;
    for (const std::string& n : names) out.push_back({.name = n, .width = static_cast<int32_t>(n.size())});
    return out;
  }
};

TEST_F(NUIAtlasTest, PixelSizeClampsAndNotifiesOnlyOnChange) {
  NUIAtlas* a = Make("a");
  struct Case {
    float set, stored;
    bool notifies;
  } cases[] = {{10, 4, true}, {0.1f, 0.25f, true}, {0.25f, 0.25f, false}, {2, 2, true}};
  for (const Case& c : cases) {
    const uint64_t before = a->face()->version();
    a->face()->set_pixelSize(c.set);
    EXPECT_EQ(a->pixelSize(), c.stored) << c.set;
    EXPECT_EQ(a->face()->version() != before, c.notifies) << c.set;
  }
}

TEST_F(NUIAtlasTest, FirstMaterialKeepsPremultipliedOffUntilSetAgain) {
  NUIAtlas* a = Make("a");
  Ref<engine::Material> pma = engine::Material::Create(engine::Shader::Find(engine::Shader::kToolkitPremultipliedName));
  const uint64_t before = a->face()->version();
  a->set_spriteMaterial(pma);
  EXPECT_EQ(a->face()->version(), before);  // the first material tells no one
  EXPECT_FALSE(a->face()->premultipliedAlpha());
  a->set_spriteMaterial(pma);
  EXPECT_TRUE(a->face()->premultipliedAlpha());
  EXPECT_NE(a->face()->version(), before);
  EXPECT_EQ(a->face()->spriteMaterial().Raw(), pma.Raw());
}

TEST_F(NUIAtlasTest, NameMatchingPrefersAnExactNameIgnoringCase) {
  NUIAtlas* a = Make("a", Named({"Btn", "btn_ok", "icon", "", "ok_button"}));
  struct Case {
    const char* match;
    Strings names;
  } cases[] = {
      {"btn", {"Btn"}},
      {"ok btn", {"btn_ok"}},
      {"  OK  ", {"btn_ok", "ok_button"}},
      {"", {"Btn", "btn_ok", "icon", "ok_button"}},
      {"zz", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(a->face()->GetListOfSprites(c.match), c.names) << c.match;
  EXPECT_EQ(a->face()->GetListOfSprites(), cases[3].names);
}

TEST_F(NUIAtlasTest, LegacySpritesBecomeRecordsOnFirstUse) {
  NUIAtlas* a = Make("a");
  Ref<engine::Material> m = engine::Material::Create();
  Ref<engine::Texture2D> tex = engine::Texture2D::Create(100, 200);
  m->set_mainTexture(tex);
  a->material = m;
  NUIAtlas::Sprite legacy;
  legacy.name = "old";
  legacy.outer = {10, 20, 30, 40};
  legacy.inner = {12, 25, 20, 30};
  legacy.paddingLeft = 0.5f;
  legacy.paddingTop = 0.25f;
  a->sprites = {legacy};
  const SpriteData* s = a->face()->GetSprite("old");
  ASSERT_NE(s, nullptr);
  const SpriteData want{.name = "old", .x = 10, .y = 20, .width = 30, .height = 40, .borderLeft = 2, .borderRight = 8,
                        .borderTop = 5, .borderBottom = 5, .paddingLeft = 15, .paddingTop = 10};
  EXPECT_EQ(std::tie(s->x, s->y, s->width, s->height), std::tie(want.x, want.y, want.width, want.height));
  EXPECT_EQ(std::tie(s->borderLeft, s->borderRight, s->borderTop, s->borderBottom),
            std::tie(want.borderLeft, want.borderRight, want.borderTop, want.borderBottom));
  EXPECT_EQ(s->paddingLeft, 15);
  EXPECT_EQ(s->paddingTop, 10);
  EXPECT_TRUE(a->sprites.empty());

  // Texture coordinates: pixels of the material's texture, y from the top.
  NUIAtlas* b = Make("b");
  b->material = m;
  b->mCoordinates = NUIAtlas::Coordinates::TexCoords;
  legacy.outer = {0.1f, 0.5f, 0.2f, 0.25f};
  legacy.inner = legacy.outer;
  b->sprites = {legacy};
  const SpriteData* t = b->face()->GetSprite("old");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::tie(t->x, t->y, t->width, t->height), std::make_tuple(10, 50, 20, 50));

  NUIAtlas* none = Make("none");  // no material: nothing to convert against
  none->sprites = {legacy};
  EXPECT_EQ(none->face()->GetSprite("old"), nullptr);
  EXPECT_FALSE(none->Upgrade());
}

TEST_F(NUIAtlasTest, IndexFollowsSortingAndRewrites) {
  // Longer lists than a scan serves, so lookups go through the name index.
  const Strings filler{"f0", "f1", "f2", "f3", "f4", "f5"};
  for (bool longer : {false, true}) {
    SCOPED_TRACE(longer);
    auto with = [&](Strings names) {
      if (longer) names.insert(names.end(), filler.begin(), filler.end());
      return names;
    };
    NUIAtlas* a = Make("a", Named(with({"b", "A", "a", "c"})));
    ASSERT_NE(a->GetSprite("c"), nullptr);  // the index is built
    a->face()->SortAlphabetically();
    EXPECT_EQ(a->face()->GetListOfSprites(), (with({"a", "A", "b", "c"})));
    for (const char* n : {"a", "A", "b", "c"}) {
      const SpriteData* s = a->GetSprite(n);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->name, n);
    }
    a->face()->set_spriteList(Named(with({"x", "y", "zz", "w"})));
    EXPECT_EQ(a->GetSprite("c"), nullptr);
    ASSERT_NE(a->GetSprite("zz"), nullptr);
    EXPECT_EQ(a->GetSprite("zz")->width, 2);
    // A stale index written from outside is checked before it is trusted.
    a->mSpriteIndices["x"] = 3;
    ASSERT_NE(a->GetSprite("x"), nullptr);
    EXPECT_EQ(a->GetSprite("x")->name, "x");
    EXPECT_EQ(a->GetSprite(""), nullptr);
    // A later record of a name answers for it, by index or by scan alike.
    std::vector<SpriteData> twice = Named(with({"d", "e"}));
    twice.push_back({.name = "d", .width = 42});
    a->face()->set_spriteList(twice);
    ASSERT_NE(a->GetSprite("d"), nullptr);
    EXPECT_EQ(a->GetSprite("d")->width, 42);
  }
}

TEST_F(NUIAtlasTest, ReplacementsForwardAndRefuseLoops) {
  NUIAtlas* a = Make("a", Named({"one"}));
  NUIAtlas* b = Make("b", Named({"two"}));
  NUIAtlas* c = Make("c", Named({"three"}));
  a->material = engine::Material::Create();
  a->set_replacement(b->face());
  EXPECT_FALSE(a->material.Live());  // a replaced atlas keeps no material
  EXPECT_EQ(a->face()->GetListOfSprites(), Strings{"two"});
  EXPECT_TRUE(a->References(b->face().Get()));
  EXPECT_FALSE(b->References(a->face().Get()));
  EXPECT_TRUE(toolkit::Atlas::CheckIfRelated(b->face().Get(), a->face().Get()));

  // b -> a would make a two-atlas loop: a's link to b is cleared first.
  b->set_replacement(a->face());
  EXPECT_FALSE(a->replacement().Live());
  EXPECT_EQ(b->face()->GetListOfSprites(), Strings{"one"});

  // a -> c -> b -> a: the last link would close a cycle and is refused.
  b->set_replacement({});
  a->set_replacement(c->face());
  c->set_replacement(b->face());
  {
    engine::LogCapture log;
    b->set_replacement(a->face());
    EXPECT_EQ(log.Count(engine::LogType::Error), 1);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "leads back to this atlas"));
  }
  EXPECT_FALSE(b->replacement().Live());
  EXPECT_EQ(a->face()->GetListOfSprites(), Strings{"two"});  // a -> c -> b
  EXPECT_FALSE(a->References(nullptr));
  a->set_replacement(a->face());  // itself counts as none
  EXPECT_FALSE(a->replacement().Live());
}

TEST_F(NUIAtlasTest, SpritesOfTheFaceRefillWhenTheReplacementChanges) {
  toolkit::Panel* panel = MakePanel();
  NUIAtlas* a = Make("a");
  NUIAtlas* b = Make("b", Named({"star"}));
  b->material = engine::Material::Create();
  b->material->set_mainTexture(engine::Texture2D::Create(16, 16));
  a->set_replacement(b->face());
  auto* sprite = MakeWidget<toolkit::Sprite>(panel->transform(), {0, 0}, 8, 8);
  sprite->set_atlas(a->face());
  sprite->set_spriteName("star");
  Frame();
  EXPECT_TRUE(sprite->isValid());
  EXPECT_FALSE(sprite->mChanged);
  const engine::Vector2 uv = sprite->geometry().uvs().at(0);
  b->mSprites[0].x = 8;  // written behind the atlas's back: nothing refills
  Frame();
  EXPECT_EQ(sprite->geometry().uvs().at(0), uv);
  b->MarkAsChanged();
  Frame();  // the face's count includes b's: the sprite saw it and refilled
  EXPECT_NE(sprite->geometry().uvs().at(0), uv);
  const uint64_t seen = a->face()->version();
  b->face()->set_spriteList(Named({"star", "moon"}));
  b->face()->set_pixelSize(2);
  EXPECT_NE(a->face()->version(), seen);

  // The component destroyed: its face goes with it, so widgets drop it.
  engine::DestroyImmediate(a);
  EXPECT_FALSE(sprite->atlas().Live());
  Frame();
}

}  // namespace
}  // namespace orlith
