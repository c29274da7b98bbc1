// The sprite collection: entries by key filled as quads of one atlas in one
// geometry, and the event camera's messages turned into events of the entry under
// the pointer. The picture of a few entries is written as PNG (to $ORLITH_PNG_DIR
// when set, else a temporary folder).
#include "platform/toolkit/sprite_collection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/input_fixture.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/png_frame.h"

namespace toolkit {
namespace {

using engine::Color;
using engine::Color32;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using Strings = std::vector<std::string>;
using Flip = BasicSprite::Flip;

std::string KeyText(const SpriteKey& k) {
  if (!k.isObject()) return k.name();
  engine::Object* o = k.object();
  return o ? "obj " + o->name() : "obj (gone)";
}

// A 4 x 2 texture: red, green, blue, white on the top row (pixels from the top),
// black below; records "red", "green", "blue", "white" of one pixel each and "wide"
// of the two left ones.
class SpriteCollectionTest : public testing::InputFixture {
 protected:
  void SetUp() override {
    InputFixture::SetUp();
    texture = engine::Texture2D::Create(4, 2);
    texture->set_filterMode(engine::FilterMode::Point);  // one-pixel records, no bleeding
    std::vector<Color32> pixels(8, Color32(0, 0, 0, 255));
    // Rows from the bottom in the texture's own pixels: the top row is the second.
    pixels[4] = Color32(255, 0, 0, 255);
    pixels[5] = Color32(0, 255, 0, 255);
    pixels[6] = Color32(0, 0, 255, 255);
    pixels[7] = Color32(255, 255, 255, 255);
    ASSERT_TRUE(texture->SetPixels32(pixels));
    material = engine::Material::Create();
    material->set_mainTexture(Ref<engine::Texture>(texture.Get()));
    atlas = Atlas::Create("atlas");
    atlas->set_spriteMaterial(material);
    std::vector<SpriteData> records;
    const char* names[] = {"red", "green", "blue", "white"};
    for (int i = 0; i < 4; ++i) {
      SpriteData d;
      d.name = names[i];
      d.x = i, d.y = 0, d.width = 1, d.height = 1;
      records.push_back(d);
    }
    SpriteData wide;
    wide.name = "wide";
    wide.x = 0, wide.y = 0, wide.width = 2, wide.height = 1;
    records.push_back(wide);
    atlas->set_spriteList(records);

    panel = MakePanel();
    // Its local space starts at (8, 8) on the screen; the collider covers 48 x 16.
    collection = MakeWidget<SpriteCollection>(panel->transform(), {8, 8}, 48, 16);
    collection->set_atlas(atlas);
    auto box = collection->gameObject()->AddComponent<engine::BoxCollider2D>();
    box->set_center({24, 8});
    box->set_size({48, 16});
    keyObject = engine::GameObject::Create("pin");
  }

  void Listen() {
    collection->onHover = [this](const SpriteKey& k, bool on) { Note("hover", k, on ? "1" : "0"); };
    collection->onPress = [this](const SpriteKey& k, bool on) { Note("press", k, on ? "1" : "0"); };
    collection->onClick = [this](const SpriteKey& k) { Note("click", k, ""); };
    collection->onDrag = [this](const SpriteKey& k, Vector2 d) {
      Note("drag", k, std::to_string(static_cast<int>(d.x)) + "," + std::to_string(static_cast<int>(d.y)));
    };
    collection->onTooltip = [this](const SpriteKey& k, bool on) { Note("tooltip", k, on ? "1" : "0"); };
  }
  void Note(const std::string& what, const SpriteKey& k, const std::string& arg) {
    events.push_back(what + " " + KeyText(k) + (arg.empty() ? "" : " " + arg));
  }
  Strings TakeEvents() {
    Strings out;
    out.swap(events);
    return out;
  }

  // Three entries side by side (centres 16, 32 and 48 on the screen, 12 wide).
  void AddThree() {
    collection->Add({"a", "red", {8, 8}, {12, 12}});
    collection->Add({keyObject.Get(), "green", {24, 8}, {12, 12}});
    collection->Add({"c", "blue", {40, 8}, {12, 12}});
  }

  Ref<engine::Texture2D> texture;
  Ref<engine::Material> material;
  Ref<Atlas> atlas;
  Panel* panel = nullptr;
  SpriteCollection* collection = nullptr;
  Ref<engine::GameObject> keyObject;
  Strings events;
};

TEST_F(SpriteCollectionTest, EntriesFillQuadsInAddOrderInOneGeometry) {
  collection->set_color({1, 1, 1, 0.5f});
  collection->Add({"a", "red", {10, 5}, {4, 2}, Color(1, 0, 0, 1)});
  collection->Add({"missing", "no such sprite", {0, 0}, {8, 8}});  // kept, not drawn
  collection->Add({keyObject.Get(), "wide", {0, 0}, {2, 2}});
  Frame();
  const UIGeometry& g = collection->geometry();
  ASSERT_EQ(g.currentVertCount(), 8);
  EXPECT_EQ(*g.mVerts, (std::vector<Vector3>{{8, 4, 0}, {8, 6, 0}, {12, 6, 0}, {12, 4, 0},
                                             {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}));
  // Records from the top row: v from 0.5 to 1.
  EXPECT_EQ(*g.mUV0, (std::vector<Vector2>{{0, 0.5f}, {0, 1}, {0.25f, 1}, {0.25f, 0.5f},
                                           {0, 0.5f}, {0, 1}, {0.5f, 1}, {0.5f, 0.5f}}));
  EXPECT_EQ(*g.mIndices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
  // Entry colour times the widget's colour and alpha.
  EXPECT_EQ((*g.mColors)[0], Color32(255, 0, 0, 128));
  EXPECT_EQ((*g.mColors)[4], Color32(255, 255, 255, 128));
  EXPECT_EQ(collection->mainTexture().Get(), texture.Get());
  EXPECT_EQ(collection->material(), material);
  ASSERT_EQ(panel->drawCallCount(), 1);
}

TEST_F(SpriteCollectionTest, FlipSwapsTheUvsOfItsEntry) {
  struct Case {
    Flip flip;
    std::vector<Vector2> uv;
  };
  const Case cases[] = {
      {Flip::Nothing, {{0, 0.5f}, {0, 1}, {0.25f, 1}, {0.25f, 0.5f}}},
      {Flip::Horizontally, {{0.25f, 0.5f}, {0.25f, 1}, {0, 1}, {0, 0.5f}}},
      {Flip::Vertically, {{0, 1}, {0, 0.5f}, {0.25f, 0.5f}, {0.25f, 1}}},
      {Flip::Both, {{0.25f, 1}, {0.25f, 0.5f}, {0, 0.5f}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.flip));
    collection->Add({"a", "red", {0, 0}, {2, 2}, Color::white, c.flip});
    Frame();
    EXPECT_EQ(*collection->geometry().mUV0, c.uv);
  }
}

TEST_F(SpriteCollectionTest, KeysAddReplaceRemoveAndFind) {
  AddThree();
  // A name and an object of the same name are different keys.
  collection->Add({"pin", "white", {0, 0}, {2, 2}});
  ASSERT_EQ(collection->size(), 4u);
  ASSERT_NE(collection->Find(keyObject.Get()), nullptr);
  EXPECT_EQ(collection->Find(keyObject.Get())->spriteName, "green");
  EXPECT_EQ(collection->Find("pin")->spriteName, "white");
  EXPECT_EQ(collection->Find("nothing"), nullptr);

  // Replacing keeps the entry's place in the drawing order.
  collection->Add({"a", "white", {1, 1}, {2, 2}});
  ASSERT_EQ(collection->size(), 4u);
  EXPECT_EQ(collection->entries()[0].spriteName, "white");

  EXPECT_TRUE(collection->Remove(keyObject.Get()));
  EXPECT_FALSE(collection->Remove(keyObject.Get()));
  ASSERT_EQ(collection->size(), 3u);
  // The entries after a removed one are still found by their keys.
  EXPECT_EQ(collection->Find("c")->spriteName, "blue");
  EXPECT_EQ(collection->Find("pin")->spriteName, "white");
  collection->Add({keyObject.Get(), "red", {0, 0}, {2, 2}});
  EXPECT_EQ(collection->entries().back().key, SpriteKey(keyObject.Get()));
  EXPECT_EQ(collection->Find("c")->spriteName, "blue");

  Frame();
  const int before = collection->geometry().currentVertCount();
  collection->Clear();
  EXPECT_EQ(collection->size(), 0u);
  Frame();
  EXPECT_EQ(before, 16);
  EXPECT_EQ(collection->geometry().currentVertCount(), 0);

  // The key hands on an Object or a String value.
  EXPECT_EQ(SpriteKey(keyObject.Get()).ToValue().code(), engine::TypeCode::Object);
  EXPECT_EQ(*SpriteKey("pin").ToValue().String(), "pin");
}

TEST_F(SpriteCollectionTest, AtlasChangesRefillAndEntryAtFindsTheTopmostDrawn) {
  AddThree();
  collection->Add({"top", "white", {10, 8}, {4, 4}});  // above "a"
  EXPECT_EQ(collection->EntryAt({10, 8})->key, SpriteKey("top"));
  EXPECT_EQ(collection->EntryAt({4, 8})->key, SpriteKey("a"));
  EXPECT_EQ(collection->EntryAt({16, 8}), nullptr);  // between entries
  Frame();
  EXPECT_EQ(collection->geometry().currentVertCount(), 16);

  // A record going away undraws its entries and takes them out of hit tests.
  std::vector<SpriteData> records = atlas->spriteList();
  records.erase(records.begin() + 3);  // "white"
  atlas->set_spriteList(records);
  Frame();
  EXPECT_EQ(collection->geometry().currentVertCount(), 12);
  EXPECT_EQ(collection->EntryAt({10, 8})->key, SpriteKey("a"));
}

TEST_F(SpriteCollectionTest, HoverFollowsTheMouseFromEntryToEntry) {
  AddThree();
  Listen();
  MouseTo({16, 16});
  MouseTo({32, 16});  // same object, next entry
  MouseTo({24, 16});  // the gap between entries
  MouseTo({60, 30});  // off the object
  MouseTo({48, 16});
  MouseTo({60, 30});
  EXPECT_EQ(TakeEvents(), (Strings{"hover a 1", "hover a 0", "hover obj pin 1", "hover obj pin 0", "hover c 1",
                                   "hover c 0"}));
}

TEST_F(SpriteCollectionTest, PressDragAndClickGoToThePressedEntry) {
  AddThree();
  Listen();
  collection->onHover = nullptr;  // hover comes with presses; seen elsewhere
  MouseDown({30, 16});
  MouseTo({36, 16});  // a drag past 4 px, still a click within 10 px
  MouseUp({36, 16});
  Strings got = TakeEvents();
  EXPECT_EQ(got, (Strings{"press obj pin 1", "drag obj pin 6,0", "press obj pin 0", "click obj pin"}));

  // Released over another entry (within the click threshold): the press ends, no click.
  MouseTo({60, 30});
  MouseDown({37, 16});
  MouseUp({44, 16});
  got = TakeEvents();
  EXPECT_EQ(std::count(got.begin(), got.end(), "press obj pin 1"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "press obj pin 0"), 1);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& s) { return s.rfind("click", 0) == 0; }), 0);

  // A press between entries is nobody's, nor its drag and click.
  MouseTo({60, 30});
  MouseDown({24, 16});
  MouseTo({30, 16});
  MouseUp({30, 16});
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SpriteCollectionTest, TheTouchIsPlacedThroughTheCollectionsTransform) {
  // Scaled twice about its origin at (8, 8): local x 0..24 covers the screen's 8..56.
  collection->transform()->set_localScale({2, 2, 1});
  collection->Add({"left", "red", {4, 4}, {6, 6}});     // screen 10..22 across
  collection->Add({"right", "blue", {20, 4}, {6, 6}});  // screen 42..54 across
  auto box = collection->gameObject()->GetComponent<engine::BoxCollider2D>();
  box->set_center({12, 4});
  box->set_size({24, 8});
  Listen();
  collection->onHover = nullptr;
  struct Case {
    Vector2 at;
    const char* pressed;
  };
  const Case cases[] = {{{12, 12}, "press left 1"}, {{50, 20}, "press right 1"}, {{32, 16}, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x);
    MouseDown(c.at);
    MouseUp(c.at);
    const Strings got = TakeEvents();
    if (c.pressed) {
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.front(), c.pressed);
    } else {
      EXPECT_TRUE(got.empty());
    }
  }
}

TEST_F(SpriteCollectionTest, TooltipShowsOnTheRestingEntryAndHides) {
  AddThree();
  Listen();
  MouseTo({48, 16});
  Step(1.1f);
  MouseTo({47, 16});
  Strings got = TakeEvents();
  EXPECT_EQ(got, (Strings{"hover c 1", "tooltip c 1", "tooltip c 0"}));
}

TEST_F(SpriteCollectionTest, RemovedEntriesAndThrowingHandlersEndCleanly) {
  engine::LogCapture log;
  AddThree();
  Listen();
  collection->onHover = nullptr;
  MouseDown({16, 16});
  collection->Remove("a");  // pressed: it gets no release
  MouseUp({16, 16});
  EXPECT_EQ(TakeEvents(), (Strings{"press a 1"}));

  collection->onPress = [this](const SpriteKey& k, bool on) {
    Note("press", k, on ? "1" : "0");
    throw std::runtime_error("press broke");
  };
  MouseTo({60, 30});
  MouseDown({32, 16});
  MouseUp({32, 16});
  EXPECT_EQ(TakeEvents(), (Strings{"press obj pin 1", "press obj pin 0", "click obj pin"}));
  int thrown = 0;
  for (const auto& e : log.Entries()) thrown += e.message.find("press broke") != std::string::npos;
  EXPECT_EQ(thrown, 2);

  // Switched off: no events.
  collection->set_enabled(false);
  MouseDown({48, 16});
  MouseUp({48, 16});
  EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SpriteCollectionTest, DrawsItsEntriesThroughTheRasteriser) {
  collection->Add({"a", "red", {8, 8}, {12, 12}});
  collection->Add({keyObject.Get(), "green", {24, 8}, {12, 12}, Color::white, Flip::Horizontally});
  collection->Add({"c", "blue", {40, 8}, {12, 12}, Color(1, 1, 1, 0.5f)});
  collection->Add({"over", "white", {14, 8}, {8, 4}, Color(1, 1, 0, 1)});  // above "a" and the pin
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  orlith::test::TempDir temp{"sprite-collection-png"};
  orlith::test::SaveFramePng(*frame, "sprite-collection.png", temp.Path(""));

  EXPECT_EQ(frame->At(12, 12), Color32(255, 0, 0, 255));
  EXPECT_EQ(frame->At(34, 20), Color32(0, 255, 0, 255));
  EXPECT_EQ(frame->At(48, 16), Color32(0, 0, 128, 255));  // half alpha over black
  EXPECT_EQ(frame->At(22, 16), Color32(255, 255, 0, 255));
  EXPECT_EQ(frame->At(24, 4), Color32(0, 0, 0, 255));
}

}  // namespace
}  // namespace toolkit
