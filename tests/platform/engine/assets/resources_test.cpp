/*
 * Runs the Resources store against a small real folder: finding files by path and type, caching,
 * refusing bad paths, async loads, unloading and the sweep of unused objects. The root folder and
 * the loaded objects are static state, so each test sets the root and clears it again, and a
 * Player marks the session the objects belong to. Async loads and sweeps are only requested by
 * their calls and finish when the player steps. The last test covers the GC collector list on its
 * own.
 */
#include "platform/engine/assets/resources.h"

#include <gtest/gtest.h>

#include "platform/engine/application.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/gc.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "tests/platform/engine/assets/asset_test_support.h"

namespace engine {
namespace {

using testing_assets::SolidPng;
using testing_assets::TempDir;

// Each test gets a new folder and player. Some files share a path and differ only in extension, so
// that the order in which kinds and extensions are tried can be seen.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // hero.prefab names its component by the string "Camera", so the type is registered before any
    // test loads the prefab.
    EnsureRegistered<Camera>();
    Resources::set_root(dir.path().string());
    dir.Write("Data/dat_asset_tree.asset", R"({"version": 1})");
    dir.Write("Data/notes.json", R"({"a": 1})");
    dir.Write("Data/notes.txt", "plain notes");  // .txt is tried before .json
    dir.Write("Lua/main.lua", "return 1");
    dir.Write("Lua/bare", "no extension");
    dir.Write("Texture/tex_a.png", SolidPng(2, 2, Color32(255, 0, 0, 255)));
    dir.Write("Texture/tex_a.txt", "a text beside the texture");
    dir.Write("Material/mat_a.mat", R"({"mainTexture": "Texture/tex_a"})");
    dir.Write("Prefab/hero.prefab", R"({"objects": [{"name": "x", "components": [{"type": "Camera"}]}]})");
    dir.Write("Prefab/broken.prefab", "{");
  }
  void TearDown() override { Resources::set_root(""); }

  Player player;
  TempDir dir;
};

TEST_F(ResourcesTest, FindsTheFileByKindAndExtension) {
  struct Case {
    const char* path;
    const Type& type;
    const char* file;  // nullptr: none
  };
  // A path carries no extension; the asked type decides which ones are tried. An .asset file is
  // therefore not found as a TextAsset, while Object matches across kinds. A component type such
  // as Camera resolves to the prefab that may carry it, and a backslash counts as a slash.
  const Case cases[] = {
      {"Data/dat_asset_tree", DataAsset::StaticType(), "Data/dat_asset_tree.asset"},
      {"Data/dat_asset_tree", TextAsset::StaticType(), nullptr},
      {"Data/dat_asset_tree", Object::StaticType(), "Data/dat_asset_tree.asset"},
      {"Data/notes", TextAsset::StaticType(), "Data/notes.txt"},
      {"Lua/main", TextAsset::StaticType(), "Lua/main.lua"},
      {"Lua/bare", TextAsset::StaticType(), "Lua/bare"},
      {"Texture/tex_a", Texture2D::StaticType(), "Texture/tex_a.png"},
      {"Texture/tex_a", Texture::StaticType(), "Texture/tex_a.png"},
      {"Texture/tex_a", TextAsset::StaticType(), "Texture/tex_a.txt"},
      {"Texture/tex_a", Object::StaticType(), "Texture/tex_a.png"},  // textures before texts
      {"Prefab/hero", GameObject::StaticType(), "Prefab/hero.prefab"},
      {"Prefab/hero", Camera::StaticType(), "Prefab/hero.prefab"},
      {"Prefab/hero", Texture2D::StaticType(), nullptr},
      {"Prefab\\hero", GameObject::StaticType(), "Prefab/hero.prefab"},
      {"Nope/none", Object::StaticType(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " as " + std::string(c.type.FullName()));
    std::optional<std::string> file = Resources::Resolve(c.path, c.type);
    if (!c.file) {
      EXPECT_FALSE(file);
      continue;
    }
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, c.file);
  }
}

TEST_F(ResourcesTest, LoadsCachesAndRefusesPathsOutsideTheRoot) {
  Ref<DataAsset> tree = Resources::Load<DataAsset>("Data/dat_asset_tree");
  ASSERT_TRUE(tree.Live());
  EXPECT_EQ(tree->json(), R"({"version": 1})");
  EXPECT_GT(tree->GetInstanceID(), 0);
  // Equal Refs mean the same object, so the second load comes from the cache, and asking by the
  // base type Object reaches the same entry.
  EXPECT_EQ(Resources::Load<DataAsset>("Data/dat_asset_tree"), tree);
  EXPECT_EQ(Resources::Load("Data/dat_asset_tree", Object::StaticType()), tree);

  Ref<Material> mat = Resources::Load<Material>("Material/mat_a");
  ASSERT_TRUE(mat.Live());
  // The material names its texture by path, and that path shares the cache with direct loads, so
  // there is one texture and not two.
  EXPECT_EQ(mat->mainTexture(), Resources::Load<Texture2D>("Texture/tex_a"));
  Ref<Camera> camera = Resources::Load<Camera>("Prefab/hero");
  ASSERT_TRUE(camera.Live());
  // Loading by component type gives the component on the cached prefab object itself, not on a
  // separate copy.
  EXPECT_EQ(camera->gameObject(), Resources::Load<GameObject>("Prefab/hero").Get());

  // The file really exists just outside the root, so the "../outside" loads below cannot fail
  // merely because nothing is there.
  dir.Write("../outside.txt", "secret");
  // Besides paths that leave the root, malformed ones are refused too: empty, with a doubled
  // slash, or with a line break. "Data//notes" is refused although Data/notes.txt exists.
  for (const char* bad : {"../outside", "/etc/hostname", "Data/../../outside", "", "Data//notes", "a\nb"}) {
    SCOPED_TRACE(bad);
    LogCapture log;
    EXPECT_FALSE(Resources::Load<TextAsset>(bad).Live());
    EXPECT_TRUE(log.Contains(LogType::Error, "refused"));
  }
  {
    // A new capture, free of the refusals above. The zero count has to be checked before the
    // broken prefab is loaded, since that load does log an error.
    LogCapture log;
    EXPECT_FALSE(Resources::Load<TextAsset>("Nope/none").Live());
    EXPECT_EQ(log.Entries().size(), 0u);  // a missing file is no error
    EXPECT_FALSE(Resources::Load<GameObject>("Prefab/broken").Live());
    EXPECT_TRUE(log.Contains(LogType::Error, "broken"));
  }
}

TEST_F(ResourcesTest, RootFollowsTheBuiltInFolderUntilSet) {
  Resources::set_root("");
  std::string before = Application::streamingAssetsPath();
  // Set after the root was cleared, so the next check shows that an empty root follows the current
  // streaming path and not the one in force when it was cleared. The old path is put back at the
  // end because it is shared by the whole process.
  Application::set_streamingAssetsPath(dir.path().string());
  EXPECT_EQ(Resources::root(), dir.path().string());
  EXPECT_TRUE(Resources::Load<TextAsset>("Lua/main").Live());
  Application::set_streamingAssetsPath(before);
}

TEST_F(ResourcesTest, AsyncLoadFinishesOnTheNextFrame) {
  auto request = Resources::LoadAsync("Lua/main", TextAsset::StaticType());
  auto missing = Resources::LoadAsync("Lua/none", TextAsset::StaticType());
  EXPECT_FALSE(request->isDone());
  // One step finishes both requests. The one with no file also becomes done, with an asset that is
  // not live, so a caller waiting on isDone() does not wait forever.
  player.Step(0.02f);
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(RefCast<TextAsset>(request->asset())->text(), "return 1");
  EXPECT_TRUE(missing->isDone());
  EXPECT_FALSE(missing->asset().Live());
}

TEST_F(ResourcesTest, UnloadAssetDestroysOneResourceAndLoadReadsItAgain) {
  Ref<TextAsset> text = Resources::Load<TextAsset>("Lua/main");
  Resources::UnloadAsset(text);
  // `text` was not reassigned here: the unload alone makes it compare equal to nullptr.
  EXPECT_EQ(text, nullptr);
  Ref<TextAsset> again = Resources::Load<TextAsset>("Lua/main");
  ASSERT_TRUE(again.Live());
  EXPECT_NE(again.Raw(), text.Raw());

  LogCapture log;
  // Prefab objects cannot be unloaded this way: the call logs an error and leaves them alive. The
  // built-in texture and shader below must survive the call as well.
  Ref<GameObject> hero = Resources::Load<GameObject>("Prefab/hero");
  Resources::UnloadAsset(hero);
  EXPECT_TRUE(hero.Live());
  EXPECT_TRUE(log.Contains(LogType::Error, "refused"));

  Ref<Texture2D> white = Texture2D::whiteTexture();
  Resources::UnloadAsset(white);
  EXPECT_TRUE(white.Live());
  Ref<Shader> shader = Shader::Find("Orlith/Default");
  Resources::UnloadAsset(shader);
  EXPECT_TRUE(shader.Live());
}

TEST_F(ResourcesTest, TheSweepDestroysWhatNothingHolds) {
  Ref<TextAsset> held = Resources::Load<TextAsset>("Lua/main");
  // The result is dropped at once, so nothing in the test holds this text when the sweep comes.
  Resources::Load<TextAsset>("Data/notes");
  Resources::Load<Material>("Material/mat_a");  // holds its texture
  Ref<Texture2D> texture = Resources::Load<Texture2D>("Texture/tex_a");
  int32_t textureId = texture->GetInstanceID();
  // Drops the test's own hold, leaving the material as the texture's only holder. The id is kept
  // to recognise the object later.
  texture = nullptr;
  Ref<GameObject> hero = Resources::Load<GameObject>("Prefab/hero");
  // The two texts, the material, its texture and the prefab. Loading tex_a by itself added
  // nothing, as the material had already brought it in.
  ASSERT_EQ(Resources::LoadedCount(), 5u);

  auto sweep = Resources::UnloadUnusedAssets();
  EXPECT_FALSE(sweep->isDone());
  // Asking for the sweep destroys nothing yet; the count drops only after the step.
  EXPECT_EQ(Resources::LoadedCount(), 5u);
  player.Step(0.02f);
  EXPECT_TRUE(sweep->isDone());
  // Left: the held text and the template; the material went, and with it the
  // only other hold on its texture.
  EXPECT_EQ(Resources::LoadedCount(), 2u);
  EXPECT_TRUE(held.Live());
  EXPECT_TRUE(hero.Live());
  // A new id proves the texture was read again. Had it survived the sweep, the cache would have
  // returned the old object with the old id.
  EXPECT_NE(Resources::Load<Texture2D>("Texture/tex_a")->GetInstanceID(), textureId);
}

// Does not use the fixture, because the player must end in the middle of the test while `text`
// lives on to show that its object is gone.
TEST(ResourcesSession, StoreObjectsGoWithThePlayer) {
  TempDir dir;
  dir.Write("a.txt", "a");
  Resources::set_root(dir.path().string());
  Ref<TextAsset> text;
  {
    Player player;
    text = Resources::Load<TextAsset>("a");
    ASSERT_TRUE(text.Live());
  }
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(Resources::LoadedCount(), 0u);
  Resources::set_root("");
}

TEST(GCCollect, RunsEveryCollectorInOrderAndSurvivesOneThatThrows) {
  std::vector<int> ran;
  int a = GC::AddCollector([&] { ran.push_back(1); });
  // Sits between the two others, so the 3 in `ran` proves that the exception was caught and logged
  // without stopping the round.
  int b = GC::AddCollector([&] { throw std::runtime_error("collector failed"); });
  int c = GC::AddCollector([&] { ran.push_back(3); });
  LogCapture log;
  GC::Collect();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_TRUE(log.Contains(LogType::Exception, "collector failed"));
  GC::RemoveCollector(a);
  GC::RemoveCollector(b);
  GC::Collect();
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 3}));
  // The collectors capture `ran` by reference, so each must be removed before the test returns, or
  // a later Collect() would write to a dead vector.
  GC::RemoveCollector(c);
}

}  // namespace
}  // namespace engine
