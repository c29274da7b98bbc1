// The replaceable sprite atlas: list compaction, the two lookups, replacement
// chains and the weakly held holders.
#include "game/ui/ui_atlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/assets/resource_creator.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/player.h"
#include "platform/engine/transform.h"
#include "platform/engine/reflection.h"

namespace orlith {
namespace {

using SpriteRef = engine::Ref<engine::Sprite>;

// A component drawing from an atlas that counts its refetches.
class CountingHolder : public engine::ScriptBehaviour, public IAtlasHolder {
  // The type macros here and after the class make it a real engine component, which AddComponent
  // can create and HolderObject can return as an engine object.
  ENGINE_SCRIPT(CountingHolder, engine::ScriptBehaviour)

 public:
  CountingHolder() = default;
  // The atlas this holder claims to draw from. Register and the replacement pass both judge the
  // holder by it, so a test can make a registered holder invalid just by changing it.
  UIAtlas* from = nullptr;
  int updates = 0;
  // Runs in the middle of the atlas's pass over its holders, which lets a test call back into the
  // atlas at that moment.
  std::function<void()> onUpdate;
  UIAtlas* atlas() const override { return from; }
  void UpdateAtlasSprite() override {
    ++updates;
    if (onUpdate) onUpdate();
  }
  engine::Object* HolderObject() override { return this; }
};

ENGINE_DEFINE_TYPE(CountingHolder, "Tests.CountingHolder", "Tests")
ENGINE_REFLECT(CountingHolder) {}

// Sprites share one texture and differ only in name, which is what the lookups work on. Logged
// errors are collected so that a test can tell a refused replacement from a quietly ignored one.
class UIAtlasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetMainThread();
    texture_ = engine::Texture2D::Create(16, 16);
    logId_ = engine::Log::AddMainThreadHandler([this](std::string_view m, std::string_view, engine::LogType t) {
      if (t == engine::LogType::Error) errors_.emplace_back(m);
    });
  }
  // The handler captures the fixture, so it has to go before the fixture does.
  void TearDown() override { engine::Log::RemoveHandler(logId_); }

  SpriteRef Sprite(const std::string& name) {
    SpriteRef s = engine::Sprite::Create(texture_, {0, 0, 4, 4});
    s->set_name(name);
    return s;
  }
  engine::Ref<UIAtlas> Atlas(const std::vector<std::string>& names, const std::string& name = "atlas") {
    std::vector<SpriteRef> sprites;
    for (const std::string& n : names) sprites.push_back(Sprite(n));
    return UIAtlas::Create(std::move(sprites), name);
  }
  // GetSprites writes into an array sized by the caller and returns how many slots it used. Only
  // the first n slots are read here, since the rest stay empty references; a small room caps the
  // result.
  std::vector<std::string> Found(const UIAtlas& atlas, const std::string& match, size_t room = 8) {
    std::vector<SpriteRef> out(room);
    const int32_t n = atlas.GetSprites(out, match);
    std::vector<std::string> names;
    for (int32_t i = 0; i < n; ++i) names.push_back(out[static_cast<size_t>(i)]->name());
    return names;
  }
  // The scene keeps the component alive after the local reference ends, so a raw pointer can be
  // returned. The holder is not registered yet; that is left to each test.
  CountingHolder* Holder(UIAtlas* atlas) {
    auto h = engine::GameObject::Create("holder")->AddComponent<CountingHolder>();
    h->from = atlas;
    return h.Get();
  }

  engine::Ref<engine::Texture2D> texture_;
  int logId_ = 0;
  std::vector<std::string> errors_;
};

TEST_F(UIAtlasTest, CreationCompactsTheListInOrderAndIndexesTheLastOfAName) {
  std::vector<SpriteRef> sprites;
  // Indices 2 and 7 are empty and the others are named by i % 6, so index 6 is a second s0, index
  // 8 is s2 and index 9 a second s3. Eight sprites remain of ten.
  for (int i = 0; i < 10; ++i) sprites.push_back(i == 2 || i == 7 ? SpriteRef() : Sprite("s" + std::to_string(i % 6)));
  // Keeps the positions before compaction: the second s0 is given[6] here but sits in slot 5 of
  // the atlas.
  const std::vector<SpriteRef> given = sprites;
  engine::Ref<UIAtlas> atlas = UIAtlas::Create(sprites, "atlas");
  ASSERT_EQ(atlas->spriteCount(), 8);
  std::vector<std::string> names;
  for (const SpriteRef& s : atlas->sprites()) names.push_back(s->name());
  EXPECT_EQ(names, (std::vector<std::string>{"s0", "s1", "s3", "s4", "s5", "s0", "s2", "s3"}));
  EXPECT_EQ(atlas->GetSprite("s0").Get(), given[6].Get());  // the later one
  // Three slots for eight sprites: s0, s1 and then s3, because the hole at index 2 has closed up.
  std::vector<SpriteRef> three(3);
  EXPECT_EQ(atlas->GetSprites(three), 3);
  EXPECT_EQ(three[2]->name(), "s3");
}

TEST_F(UIAtlasTest, ExactLookupsKeepCaseWhileMatchesFoldIt) {
  engine::Ref<UIAtlas> atlas = Atlas({"icon", "Icon", "red_big_btn", "btn_red", "blue btn"});
  EXPECT_EQ(atlas->GetSprite("icon").Get(), atlas->sprites()[0].Get());
  EXPECT_FALSE(atlas->GetSprite("ICON").Live());
  struct Case {
    const char* match;
    std::vector<std::string> found;
  };
  // Each keyword has to occur somewhere in the name, in any order: "red btn" finds both
  // red_big_btn and btn_red, while "blue btn" lacks "red".
  const Case cases[] = {
      {"ICON", {"icon", "Icon"}},
      {"red btn", {"red_big_btn", "btn_red"}},          // keywords, in sprite order
      {"BLUE BTN", {"blue btn"}},                        // an exact name first
      {"   ", {"icon", "Icon", "red_big_btn", "btn_red", "blue btn"}},  // no keyword: every sprite
      {"gold", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Found(*atlas, c.match), c.found) << c.match;
  EXPECT_EQ(Found(*atlas, "   ", 2), (std::vector<std::string>{"icon", "Icon"}));  // until the array is full
}

TEST_F(UIAtlasTest, LookupsGoToTheEndOfTheChainAndSelfOrLoopsAreRefused) {
  engine::Ref<UIAtlas> a = Atlas({"x"}, "ui");
  engine::Ref<UIAtlas> b = Atlas({"y"}, "ui");
  engine::Ref<UIAtlas> c = Atlas({"z"}, "ui");
  // Setting an atlas as its own replacement is ignored without a logged error, which the empty
  // errors_ further down confirms.
  a->set_replacement(a.Get());
  EXPECT_EQ(a->replacement(), nullptr);
  a->set_replacement(b.Get());
  b->set_replacement(c.Get());
  // The lookup runs from a through b to c, the only one with "z". The "x" in a's own list is no
  // longer consulted once a replacement is set.
  EXPECT_TRUE(a->GetSprite("z").Live());
  EXPECT_FALSE(a->GetSprite("x").Live());
  EXPECT_EQ(a->spriteCount(), 1);  // its own list
  EXPECT_TRUE(errors_.empty());
  // Accepting this would close the ring a, b, c, a and a lookup would have no end. It is refused
  // with one logged error, and the existing chain keeps working.
  c->set_replacement(a.Get());  // would loop
  EXPECT_EQ(c->replacement(), nullptr);
  EXPECT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(a->GetSprite("z").Live());
}

TEST_F(UIAtlasTest, AReplacementTellsTheValidLiveHoldersOnce) {
  engine::Ref<UIAtlas> atlas = Atlas({"x"});
  engine::Ref<UIAtlas> other = Atlas({"y"});
  CountingHolder* mine = Holder(atlas.Get());
  CountingHolder* foreign = Holder(other.Get());
  CountingHolder* gone = Holder(atlas.Get());
  atlas->Register(mine);
  atlas->Register(mine);
  atlas->Register(foreign);  // draws from another atlas
  atlas->Register(gone);
  // Four calls leave two holders: the repeated one counts once and the one drawing from another
  // atlas is not taken.
  EXPECT_EQ(atlas->holderCount(), 2);
  // The destroyed holder stays in the list until the next pass, which must skip it without calling
  // into it.
  gone->gameObject()->DestroyImmediate();
  atlas->set_replacement(other.Get());
  EXPECT_EQ(mine->updates, 1);
  EXPECT_EQ(foreign->updates, 0);
  EXPECT_EQ(atlas->holderCount(), 1);  // the dead one purged after the pass
  mine->from = other.Get();            // now invalid here
  // Clearing a replacement also runs a pass. The holder now names the other atlas, so it is not
  // told, its count stays at 1, and it is dropped from the list.
  atlas->set_replacement(nullptr);
  EXPECT_EQ(mine->updates, 1);
  EXPECT_EQ(atlas->holderCount(), 0);
}

TEST_F(UIAtlasTest, AHolderGoneWithItsSceneDropsOutWithoutUnRegister) {
  engine::Player player;
  engine::Ref<UIAtlas> atlas = Atlas({"x"});
  engine::Ref<UIAtlas> other = Atlas({"y"});
  engine::Ref<engine::GameObject> window = engine::GameObject::Create("window");
  CountingHolder* inWindow = Holder(atlas.Get());
  // Parenting ties the holder's object to the window, so destroying the window takes the holder
  // along.
  inWindow->transform()->SetParent(window->transform(), false);
  CountingHolder* kept = Holder(atlas.Get());
  atlas->Register(inWindow);
  atlas->Register(kept);
  // Nothing refers to the holder but its scene: the window goes at the end of the frame.
  engine::Destroy(window);
  player.Step(0.02f);
  atlas->set_replacement(other.Get());
  EXPECT_EQ(kept->updates, 1);
  EXPECT_EQ(atlas->holderCount(), 1);
}

TEST_F(UIAtlasTest, TheSeventeenthHolderPurgesAndRaisesTheTrimCount) {
  engine::Ref<UIAtlas> atlas = Atlas({"x"});
  std::vector<CountingHolder*> holders;
  // Sixteen holders fit the initial trim count exactly, so nothing is purged and the count is
  // still 16 afterwards.
  for (int i = 0; i < 16; ++i) {
    holders.push_back(Holder(atlas.Get()));
    atlas->Register(holders.back());
  }
  EXPECT_EQ(atlas->holderTrimCount(), 16);
  for (int i = 0; i < 3; ++i) holders[static_cast<size_t>(i)]->gameObject()->DestroyImmediate();
  // A live holder that no longer names this atlas is purged just like the three destroyed ones.
  holders[3]->from = nullptr;
  atlas->Register(Holder(atlas.Get()));
  // Of 16 holders four are purged, leaving 12, and the new one makes 13. The next purge is then
  // set 16 further on, at 29.
  EXPECT_EQ(atlas->holderCount(), 13);
  EXPECT_EQ(atlas->holderTrimCount(), 13 + 16);
}

TEST_F(UIAtlasTest, AHolderChangeInsideAnUpdateRaises) {
  engine::Ref<UIAtlas> atlas = Atlas({"x"});
  CountingHolder* holder = Holder(atlas.Get());
  atlas->Register(holder);
  // Registering a new holder during the pass changes the list being walked, and the atlas raises
  // instead of carrying on.
  holder->onUpdate = [&] { atlas->Register(Holder(atlas.Get())); };
  engine::Ref<UIAtlas> other = Atlas({"y"});
  EXPECT_THROW(atlas->set_replacement(other.Get()), std::exception);
  EXPECT_THROW(atlas->UnRegister(nullptr), zorv::util::Error);
}

TEST_F(UIAtlasTest, AnAssetWithoutAnAtlasIsNoReplacement) {
  engine::Ref<UIAtlas> atlas = Atlas({"x"});
  atlas->Register(Holder(atlas.Get()));
  // A load that delivers no asset must leave the atlas as it was: no replacement, and its own
  // sprite still listed.
  atlas->OnAssetComplete(nullptr);
  EXPECT_FALSE(atlas->Contains(nullptr));
  EXPECT_EQ(atlas->replacement(), nullptr);
  EXPECT_EQ(atlas->spriteCount(), 1);
}

TEST_F(UIAtlasTest, APackageEntryNamesItsSpritesAndRefusesMissingOnes) {
  ASSERT_TRUE(RegisterUIAtlasKind());
  const engine::ResourceCreator* creator = nullptr;
  // The creator is found through the registry by its kind, so this also shows that registration
  // made it reachable.
  for (engine::ResourceKind k : engine::RegisteredKinds()) {
    if (const engine::ResourceCreator* c = engine::FindResourceCreator(k); c && c->kind == UIAtlas::kKind) creator = c;
  }
  ASSERT_NE(creator, nullptr);
  SpriteRef a = Sprite("a");
  // Stands in for the package: only "a" asked for as a sprite resolves, and everything else comes
  // back as an empty reference, meaning a missing entry.
  const engine::EntryLookup lookup = [&](std::string_view name, engine::ResourceKind kind) -> engine::Ref<engine::Object> {
    return name == "a" && kind == engine::ResourceKind::Sprite ? engine::Ref<engine::Object>(a) : engine::Ref<engine::Object>();
  };
  std::string error;
  // The null in the list is skipped without an error, so one sprite remains.
  auto atlas = engine::RefCast<UIAtlas>(creator->create(R"({"sprites": ["a", null]})", "icons", lookup, &error));
  ASSERT_TRUE(atlas.Live()) << error;
  EXPECT_EQ(atlas->spriteCount(), 1);
  EXPECT_EQ(atlas->name(), "icons");
  // In turn: a name the lookup can't resolve, a number in place of a name, no "sprites" key, and
  // JSON that breaks off. Each must give no object and a message.
  for (const char* bad : {R"({"sprites": ["a", "b"]})", R"({"sprites": [3]})", R"({"sprite": []})", "[1"}) {
    // Cleared every round, or a message left by the previous text would satisfy the check below.
    error.clear();
    EXPECT_FALSE(creator->create(bad, "icons", lookup, &error).Live()) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // The references are read from the text alone, with no lookup passed; null names nothing and
  // adds no entry.
  engine::EntryReferences refs;
  EXPECT_TRUE(creator->references(R"({"sprites": [null, "a"]})", refs, &error));
  EXPECT_EQ(refs, (engine::EntryReferences{{"a", engine::ResourceKind::Sprite}}));
}

}  // namespace
}  // namespace orlith
