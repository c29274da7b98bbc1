/*
 * Writes packages from folders, opens them again and checks what comes out, from whole assets to
 * refused or damaged archives. The fixture builds one package with a file of every kind the
 * loading test asks for, and most tests open that package by path, load entries by name and type,
 * and compare the objects. Tests of bad input build their archives directly with libzip, which
 * lets them hold manifests and data that the package writer would refuse. Open packages are kept
 * in a list shared by the process, so each fixture test ends by unloading them.
 */
#include "platform/engine/assets/asset_bundle.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/package.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "tests/platform/engine/assets/asset_test_support.h"

namespace engine {
namespace {

using testing_assets::MakeWav;
using testing_assets::ReadAll;
using testing_assets::SolidPng;
using testing_assets::TempDir;

// The fixture puts this system font into its package, so the machine that runs these tests must
// have it at this path.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A folder holding a file of every kind, and the package written from it.
void WriteEveryKind(const TempDir& dir, const std::string& folder) {
  auto at = [&](std::string_view rel) { return folder + "/" + std::string(rel); };
  // The image is 4 by 2 so that the atlas below can cut it into two 2 by 2 sprites, "left" from x
  // 0 and "right" from x 2. Materials, sprites and atlases refer to textures by entry name, so
  // renaming this file means changing those files too.
  dir.Write(at("Texture/tex_a.png"), SolidPng(4, 2, Color32(255, 0, 0, 255)));
  dir.Write(at("tex_b.png"), SolidPng(2, 2, Color32(0, 255, 0, 255)));
  dir.Write(at("Prefab/ui_panel.prefab"),
            R"({"objects": [{"name": "Panel", "components": [{"type": "Camera"}], "children": [{"name": "Child"}]}]})");
  dir.Write(at("hello.txt"), "hello");
  // The three bytes in front are a UTF-8 byte-order mark, there to show that text() drops it and
  // bytes() keeps it.
  dir.Write(at("Lua/main.lua"), "\xEF\xBB\xBFreturn 1");
  dir.Write(at("Data/dat_asset_tree.asset"), R"({"version": 3, "assets": []})");
  dir.Write(at("Font/font_main.ttf"), ReadAll(kFontFile));
  // 8000 bytes at 2 bytes a frame are 4000 frames, and at 8000 frames a second they last the 0.5
  // seconds that the loading test expects.
  std::vector<uint8_t> samples(8000, 0);  // 4000 frames of 16-bit mono
  dir.Write(at("bgm_a.wav"), MakeWav(1, 8000, 16, 1, samples));
  dir.Write(at("mat_a.mat"), R"({"shader": "Orlith/Texture Pack", "mainTexture": "tex_a", "color": [1, 0.5, 0, 1]})");
  dir.Write(at("mesh_q.mesh"),
            R"({"vertices": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], "uv": [[0,0],[1,0],[1,1],[0,1]],
                "triangles": [0,1,2, 0,2,3]})");
  dir.Write(at("spr_b.sprite"), R"({"texture": "tex_b", "rect": [0, 0, 1, 2], "pivot": [0, 1]})");
  dir.Write(at("atlas_a.spriteatlas"),
            R"({"texture": "tex_a", "sprites": [{"name": "left", "rect": [0,0,2,2]}, {"name": "right", "rect": [2,0,2,2]}]})");
  // Two files may share a name as long as their kinds differ; the type asked for then decides
  // between them.
  dir.Write(at("twin.png"), SolidPng(1, 1, Color32(0, 0, 255, 255)));
  dir.Write(at("twin.txt"), "twin text");
}

class AssetBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The template names its component as the text "Camera", which can be resolved only once the
    // type is registered.
    EnsureRegistered<Camera>();
    WriteEveryKind(dir, "src");
    std::string error;
    ASSERT_TRUE(WritePackage(dir / "src", package, 9, &error)) << error;
  }
  // TearDown runs before the members are destroyed, so the packages close while the player and the
  // folder are still there.
  void TearDown() override { AssetBundle::UnloadAllAssetBundles(true); }

  Player player;
  // The folder must stay above the package path, whose initialiser uses it; members are built in
  // this order.
  TempDir dir;
  std::string package = dir / "every.respk";
};

TEST_F(AssetBundleTest, LoadsEveryKindByNameAndKind) {
  Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(package);
  ASSERT_TRUE(bundle.Live());
  struct Case {
    const char* name;
    const Type& type;
    std::function<void(Object&)> check;
  };
  const Case cases[] = {
      {"tex_a", Texture2D::StaticType(),
       [](Object& o) {
         auto& t = static_cast<Texture2D&>(o);
         EXPECT_EQ(t.width(), 4);
         // The last pixel of the 4 by 2 image, at x 3 and y 1, so a wrong width or row size would
         // show here.
         EXPECT_EQ(t.GetPixel(3, 1), Color::red);
       }},
      {"ui_panel", GameObject::StaticType(),
       [](Object& o) {
         auto& go = static_cast<GameObject&>(o);
         EXPECT_TRUE(go.isTemplate());
         // The entry name wins over the name inside the file, which is "Panel".
         EXPECT_EQ(go.name(), "ui_panel");
         EXPECT_EQ(go.transform()->childCount(), 1);
         EXPECT_TRUE(go.GetComponent<Camera>().Live());
       }},
      {"hello", TextAsset::StaticType(), [](Object& o) { EXPECT_EQ(static_cast<TextAsset&>(o).text(), "hello"); }},
      {"main", TextAsset::StaticType(),
       [](Object& o) {
         EXPECT_EQ(static_cast<TextAsset&>(o).text(), "return 1");  // without the byte-order mark
         // 3 bytes of byte-order mark and 8 of text make 11.
         EXPECT_EQ(static_cast<TextAsset&>(o).bytes().size(), 11u);
       }},
      {"dat_asset_tree", DataAsset::StaticType(),
       [](Object& o) { EXPECT_EQ(static_cast<DataAsset&>(o).json(), R"({"version": 3, "assets": []})"); }},
      {"font_main", Font::StaticType(), [](Object& o) { EXPECT_TRUE(static_cast<Font&>(o).HasCharacter(U'A')); }},
      {"bgm_a", AudioClip::StaticType(), [](Object& o) { EXPECT_FLOAT_EQ(static_cast<AudioClip&>(o).length(), 0.5f); }},
      {"mat_a", Material::StaticType(),
       [&](Object& o) {
         auto& m = static_cast<Material&>(o);
         EXPECT_EQ(m.shader()->name(), "Orlith/Texture Pack");
         // The reference is resolved through the package's own store of loaded objects, so the
         // material shares the texture that a direct load returns and holds no second copy.
         EXPECT_EQ(m.mainTexture(), bundle->LoadAsset<Texture2D>("tex_a"));  // the package's own texture
         EXPECT_EQ(m.color(), Color(1, 0.5f, 0, 1));
       }},
      {"mesh_q", Mesh::StaticType(),
       [](Object& o) {
         auto& m = static_cast<Mesh&>(o);
         EXPECT_EQ(m.vertexCount(), 4);
         EXPECT_EQ(m.triangles().size(), 6u);
         EXPECT_EQ(m.uv().size(), 4u);
       }},
      {"spr_b", Sprite::StaticType(),
       [](Object& o) {
         auto& s = static_cast<Sprite&>(o);
         EXPECT_EQ(s.texture()->name(), "tex_b");
         // The uv rectangle is the pixel rectangle divided by the texture size: width 1 of 2 gives
         // 0.5, height 2 of 2 gives 1.
         EXPECT_EQ(s.uvRect(), Rect(0, 0, 0.5f, 1));
         EXPECT_EQ(s.pivot(), Vector2(0, 1));
       }},
      {"atlas_a", SpriteAtlas::StaticType(),
       [](Object& o) {
         auto& a = static_cast<SpriteAtlas&>(o);
         EXPECT_EQ(a.spriteCount(), 2);
         ASSERT_TRUE(a.GetSprite("right").Live());
         EXPECT_EQ(a.GetSprite("right")->rect(), Rect(2, 0, 2, 2));
       }},
      {"twin", TextAsset::StaticType(), [](Object& o) { EXPECT_EQ(static_cast<TextAsset&>(o).text(), "twin text"); }},
      {"twin", Texture::StaticType(), [](Object& o) { EXPECT_EQ(static_cast<Texture&>(o).width(), 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " as " + std::string(c.type.FullName()));
    Ref<Object> o = bundle->LoadAsset(c.name, c.type);
    ASSERT_TRUE(o.Live());
    // The test is IsA and not equality, because asking for the base type Texture gives a
    // Texture2D.
    EXPECT_TRUE(o->GetType().IsA(c.type));
    EXPECT_GT(o->GetInstanceID(), 0);
    EXPECT_EQ(bundle->LoadAsset(c.name, c.type), o);  // decoded once
    c.check(*o);
  }
  // A component type gives that component of the template's root.
  Ref<Camera> camera = bundle->LoadAsset<Camera>("ui_panel");
  ASSERT_TRUE(camera.Live());
  EXPECT_EQ(camera->gameObject(), bundle->LoadAsset<GameObject>("ui_panel").Get());
}

TEST_F(AssetBundleTest, NamesTrailerAndLookups) {
  Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(package);
  ASSERT_TRUE(bundle.Live());
  EXPECT_TRUE(bundle->Contains("HELLO"));  // ASCII case is ignored
  // A name must match as a whole; the start of one is not enough.
  EXPECT_FALSE(bundle->Contains("hell"));
  std::vector<std::string> names = bundle->GetAllAssetNames();
  // One name for each file written, with "twin" in the list twice. The sprites inside the atlas
  // are not entries and do not count.
  EXPECT_EQ(names.size(), 14u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "twin"), 2);

  EXPECT_EQ(bundle->version(), 9);
  // The checksum is read in three ways, from the open package, by computing it over the file and
  // from the trailer, and they must agree.
  EXPECT_EQ(bundle->crc(), ComputePackageCrc(package));
  std::optional<PackageTrailer> trailer = ReadPackageTrailer(package);
  ASSERT_TRUE(trailer);
  EXPECT_EQ(trailer->version, 9);
  EXPECT_EQ(trailer->crc, bundle->crc());

  EXPECT_EQ(bundle->name(), "");
  bundle->set_name("every");
  // The list returns the same package object and not a copy, so a name set through one reference
  // is seen through the other.
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().at(0)->name(), "every");

  // Untyped: the template of that name, else the first entry of the name.
  EXPECT_TRUE(bundle->LoadAsset("ui_panel")->IsA<GameObject>());
  EXPECT_TRUE(bundle->LoadAsset("twin")->IsA<Texture2D>());  // twin.png sorts before twin.txt

  // Both failures are warnings, but their texts differ: a name that exists with another kind is
  // reported as an entry, an unknown name as no entry.
  LogCapture log;
  EXPECT_FALSE(bundle->LoadAsset("hello", Texture2D::StaticType()).Live());
  EXPECT_TRUE(log.Contains(LogType::Warning, "entry 'hello'"));
  EXPECT_FALSE(bundle->LoadAsset("nope").Live());
  EXPECT_TRUE(log.Contains(LogType::Warning, "no entry 'nope'"));
}

TEST_F(AssetBundleTest, AsyncOpenAndLoadFinishOnTheNextFrame) {
  auto open = AssetBundle::LoadFromFileAsync(package);
  EXPECT_FALSE(open->isDone());
  EXPECT_EQ(open->progress(), 0.0f);
  EXPECT_FALSE(open->assetBundle().Live());
  // Requests make progress only when the player steps, so the three checks above hold however
  // quickly the file could be read.
  player.Step(0.02f);
  ASSERT_TRUE(open->isDone());
  EXPECT_EQ(open->progress(), 1.0f);
  Ref<AssetBundle> bundle = open->assetBundle();
  ASSERT_TRUE(bundle.Live());

  auto load = bundle->LoadAssetAsync("tex_a", Texture2D::StaticType());
  auto untyped = bundle->LoadAssetAsync("ui_panel");
  auto missing = bundle->LoadAssetAsync("nope", Texture2D::StaticType());
  EXPECT_FALSE(load->isDone());
  player.Step(0.02f);
  // The missing entry finishes along with the others. Done means that the request is over, not
  // that it found something, so callers must check the asset too.
  ASSERT_TRUE(load->isDone() && untyped->isDone() && missing->isDone());
  EXPECT_EQ(load->asset(), bundle->LoadAsset("tex_a", Texture2D::StaticType()));
  EXPECT_TRUE(untyped->asset()->IsA<GameObject>());
  EXPECT_FALSE(missing->asset().Live());

  // A package unloaded before the load runs gives none.
  auto late = bundle->LoadAssetAsync("hello", TextAsset::StaticType());
  // The unload falls between the request and the step that would serve it. The request must still
  // finish, or a routine waiting on it would never resume.
  bundle->Unload(true);
  player.Step(0.02f);
  EXPECT_TRUE(late->isDone());
  EXPECT_FALSE(late->asset().Live());

  // A missing file is done with none.
  LogCapture log;
  auto none = AssetBundle::LoadFromFileAsync(dir / "missing.respk");
  player.Step(0.02f);
  EXPECT_TRUE(none->isDone());
  EXPECT_FALSE(none->assetBundle().Live());
  EXPECT_TRUE(log.Contains(LogType::Error, "missing.respk"));
}

// An empty script, needed because routines are started on a component.
class Host : public ScriptBehaviour {
  ENGINE_SCRIPT(Host, ScriptBehaviour)
};
ENGINE_DEFINE_TYPE(Host, "Test.Assets.Host", "Test.AssetsModule")

TEST_F(AssetBundleTest, RoutinesAwaitRequests) {
  Ref<Host> host = GameObject::Create("host")->AddComponent<Host>();
  int64_t resumedAt = -1;
  Ref<AssetBundle> got;
  // The lambda has a name because the routine uses its captures through the closure after it
  // resumes, so the closure must outlive the routine. The path is taken by value and so lives in
  // the routine's own frame, where a reference could dangle after the first wait.
  auto load = [&](std::string path) -> Routine {
    auto request = AssetBundle::LoadFromFileAsync(path);
    co_await request;
    got = request->assetBundle();
    resumedAt = Time::frameCount();
  };
  player.Step(0.02f);
  host->StartCoroutine(load(package));
  player.Step(0.02f);
  // One step both finishes the request and resumes the routine. The starting value -1 is no frame
  // number, so a routine that never resumed would fail here.
  EXPECT_EQ(resumedAt, Time::frameCount());
  EXPECT_TRUE(got.Live());
}

TEST_F(AssetBundleTest, OneFileOpensOnceAndUnloadDecidesAboutObjects) {
  Ref<AssetBundle> first = AssetBundle::LoadFromFile(package);
  ASSERT_TRUE(first.Live());
  {
    LogCapture log;
    EXPECT_FALSE(AssetBundle::LoadFromFile(package).Live());
    EXPECT_TRUE(log.Contains(LogType::Error, "already loaded"));
    // The same file by another spelling of its path.
    EXPECT_FALSE(AssetBundle::LoadFromFile((dir.path() / "src" / ".." / "every.respk").string()).Live());
  }
  Ref<Texture2D> kept = first->LoadAsset<Texture2D>("tex_a");
  // With false the package goes but its objects stay. The reference to the package then compares
  // equal to null, while the texture remains usable and belongs to no open package.
  first->Unload(false);
  EXPECT_EQ(first, nullptr);
  EXPECT_TRUE(kept.Live());
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

  Ref<AssetBundle> second = AssetBundle::LoadFromFile(package);
  ASSERT_TRUE(second.Live());
  std::vector<Ref<Object>> loaded;
  for (const char* name : {"tex_a", "ui_panel", "mat_a", "atlas_a", "bgm_a"}) loaded.push_back(second->LoadAsset(name));
  Ref<Texture2D> texture = second->LoadAsset<Texture2D>("tex_a");
  // The kept texture does not serve the second opening: each opening has its own store of loaded
  // objects.
  EXPECT_NE(texture.Raw(), kept.Raw());  // a new package decodes anew
  second->Unload(true);
  for (const Ref<Object>& o : loaded) EXPECT_EQ(o, nullptr);
  // Unloading the second package destroys what that package loaded and leaves the texture from the
  // first one alone.
  EXPECT_TRUE(kept.Live());
}

TEST_F(AssetBundleTest, ADestroyedObjectDecodesAgain) {
  Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(package);
  Ref<TextAsset> text = bundle->LoadAsset<TextAsset>("hello");
  // The id is saved first, because the object cannot be asked after it is destroyed. A different
  // id afterwards proves that the package decoded the entry again and did not hand out its dead
  // object.
  int32_t id = text->GetInstanceID();
  text->DestroyImmediate();
  Ref<TextAsset> again = bundle->LoadAsset<TextAsset>("hello");
  ASSERT_TRUE(again.Live());
  EXPECT_NE(again->GetInstanceID(), id);
}

TEST_F(AssetBundleTest, MemoryPackagesLoadBesideTheFile) {
  Ref<AssetBundle> file = AssetBundle::LoadFromFile(package);
  std::string bytes = ReadAll(package);
  // The same content opens a second time because the rule against duplicates goes by path, and a
  // package from memory has no file behind it. Equal bytes give the equal checksum below.
  Ref<AssetBundle> memory = AssetBundle::LoadFromMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()), "download");
  ASSERT_TRUE(memory.Live());
  EXPECT_EQ(memory->path(), "");
  EXPECT_EQ(memory->crc(), file->crc());
  EXPECT_EQ(memory->LoadAsset<TextAsset>("hello")->text(), "hello");
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 2u);
}

TEST(AssetBundleSession, PackagesCloseWhenThePlayerEnds) {
  TempDir dir;
  dir.Write("src/hello.txt", "hello");
  ASSERT_TRUE(WritePackage(dir / "src", dir / "p.respk", 1, nullptr));
  // The references are declared outside the block so that they outlive the player and can show
  // that its end destroyed the package and the text.
  Ref<TextAsset> text;
  Ref<AssetBundle> bundle;
  {
    Player player;
    bundle = AssetBundle::LoadFromFile(dir / "p.respk");
    text = bundle->LoadAsset<TextAsset>("hello");
    ASSERT_TRUE(text.Live());
  }
  EXPECT_EQ(bundle, nullptr);
  EXPECT_EQ(text, nullptr);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  Player next;
  // The path must have been released as well, or this opening would be refused as already loaded.
  EXPECT_TRUE(AssetBundle::LoadFromFile(dir / "p.respk").Live());  // not a duplicate any more
  AssetBundle::UnloadAllAssetBundles(true);
}

// A zip archive with the given files (and an optional archive comment).
void MakeZip(const std::string& path, const std::map<std::string, std::string>& files, bool store = false) {
  int err = 0;
  // Truncating starts an empty archive even where a file of that name exists.
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(za, nullptr);
  // The map hands out its files sorted by name, and they enter the archive in that order; the test
  // of damaged data relies on it.
  for (const auto& [name, bytes] : files) {
    // libzip does not copy this buffer and reads it only in zip_close, so the map must stay alive
    // until then. The last argument 0 leaves the memory with the map.
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    zip_int64_t index = zip_file_add(za, name.c_str(), src, 0);
    ASSERT_GE(index, 0);
    // Stored entries keep their bytes uncompressed, so a damaged byte reaches the reader without
    // passing through the inflater.
    if (store) zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

std::string Manifest(const std::string& entries) { return R"({"format": 1, "entries": [)" + entries + "]}"; }

TEST_F(AssetBundleTest, BadPackagesAreRefusedAndOthersStillLoad) {
  const std::string good = ReadAll(package);
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* logged;  // part of the error
  };
  // The cuts hit different parts of the archive. The last 8 bytes are the trailer, kept as the
  // archive comment, so cutting 8 leaves an end record that announces a comment which is gone.
  // Cutting 20 takes 12 bytes of the 22-byte end record too, so the archive's directory can no
  // longer be found.
  const Case cases[] = {
      {"not a zip", [](const std::string& p) { TempDir::WriteTo(p, "just some text, not an archive"); }, "zip"},
      {"empty file", [](const std::string& p) { TempDir::WriteTo(p, ""); }, "zip"},
      {"cut to 10 bytes", [&](const std::string& p) { TempDir::WriteTo(p, good.substr(0, 10)); }, "zip"},
      {"cut in half", [&](const std::string& p) { TempDir::WriteTo(p, good.substr(0, good.size() / 2)); }, "zip"},
      {"trailer cut off", [&](const std::string& p) { TempDir::WriteTo(p, good.substr(0, good.size() - 8)); }, "zip"},
      {"end record cut", [&](const std::string& p) { TempDir::WriteTo(p, good.substr(0, good.size() - 20)); }, "zip"},
      {"no manifest", [&](const std::string& p) { MakeZip(p, {{"data/a.txt", "a"}}); }, "no manifest"},
      {"manifest not json", [&](const std::string& p) { MakeZip(p, {{"manifest.json", "{\"format\": 1,"}}); },
       "not JSON"},
      {"manifest of another format",
       [&](const std::string& p) { MakeZip(p, {{"manifest.json", R"({"format": 2, "entries": []})"}}); }, "format"},
      {"entry without a path",
       [&](const std::string& p) { MakeZip(p, {{"manifest.json", Manifest(R"({"name": "a", "kind": "text"})")}}); },
       "lacks"},
      {"entry missing",
       [&](const std::string& p) {
         // The manifest promises a path that the archive does not hold, and this is found on
         // opening, before a load is tried.
         MakeZip(p, {{"manifest.json", Manifest(R"({"name": "a", "kind": "text", "path": "data/a.txt"})")}});
       },
       "lacks"},
      {"entry twice",
       [&](const std::string& p) {
         // "a" and "A" clash because names ignore case; both entries are text, so the type could
         // not tell them apart either.
         MakeZip(p, {{"manifest.json", Manifest(R"({"name": "a", "kind": "text", "path": "x"},
                                                   {"name": "A", "kind": "text", "path": "x"})")},
                     {"x", "x"}});
       },
       "twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / (std::string(c.name) + ".respk");
    c.make(path);
    // A new capture for each case, so a message from an earlier case cannot satisfy the check.
    LogCapture log;
    EXPECT_FALSE(AssetBundle::LoadFromFile(path).Live());
    EXPECT_TRUE(log.Contains(LogType::Error, c.logged)) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  }
  // Through all that, a good package still opens.
  Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(package);
  ASSERT_TRUE(bundle.Live());
  EXPECT_TRUE(bundle->LoadAsset("tex_a").Live());
}

TEST_F(AssetBundleTest, BadEntriesFailAloneAndUnknownKindsAreLeftOut) {
  std::string path = dir / "mixed.respk";
  // The archive and its manifest are sound here and the faults lie within entries: the material
  // names a texture that the package lacks, the mesh has one vertex but uses index 5, and the
  // template has two roots where one is allowed. The kind "hologram" is unknown, although its path
  // exists.
  MakeZip(path, {{"manifest.json",
                  Manifest(R"({"name": "bad_png", "kind": "texture", "path": "bad.png"},
                              {"name": "bad_tree", "kind": "data", "path": "bad.asset"},
                              {"name": "bad_mat", "kind": "material", "path": "bad.mat"},
                              {"name": "bad_mesh", "kind": "mesh", "path": "bad.mesh"},
                              {"name": "bad_wav", "kind": "audio", "path": "bad.wav"},
                              {"name": "bad_font", "kind": "font", "path": "bad.ttf"},
                              {"name": "two_roots", "kind": "template", "path": "two.prefab"},
                              {"name": "future", "kind": "hologram", "path": "good.txt"},
                              {"name": "good", "kind": "text", "path": "good.txt"})")},
                 {"bad.png", "\x89PNG not really"},
                 {"bad.asset", "{\"version\": "},
                 {"bad.mat", R"({"mainTexture": "nowhere"})"},
                 {"bad.mesh", R"({"vertices": [[0,0,0]], "triangles": [0, 0, 5]})"},
                 {"bad.wav", "RIFF"},
                 {"bad.ttf", "not a font"},
                 {"two.prefab", R"({"objects": [{"name": "a"}, {"name": "b"}]})"},
                 {"good.txt", "fine"}});
  LogCapture log;
  Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle.Live());
  // An unknown kind is reported on opening and its entry left out, so a package with newer kinds
  // still opens. The other faults stay unnoticed until their entries are loaded.
  EXPECT_TRUE(log.Contains(LogType::Error, "future: hologram"));
  EXPECT_FALSE(bundle->Contains("future"));
  for (const char* name : {"bad_png", "bad_tree", "bad_mat", "bad_mesh", "bad_wav", "bad_font", "two_roots"}) {
    SCOPED_TRACE(name);
    // Clearing first ties the error to this load and not to an earlier one.
    log.Clear();
    EXPECT_FALSE(bundle->LoadAsset(name).Live());
    EXPECT_TRUE(log.Contains(LogType::Error, name));
  }
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("good")->text(), "fine");
}

TEST_F(AssetBundleTest, DamagedEntryDataIsCaughtWhenLoaded) {
  std::string text;
  // The multiplication scatters the numbers, 0, 919, 838 and so on, so the text does not shrink to
  // a few bytes and the deflated data still reaches the byte damaged below.
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  for (bool store : {false, true}) {
    SCOPED_TRACE(store ? "stored" : "deflated");
    std::string path = dir / (store ? "stored.respk" : "deflated.respk");
    // "a.txt" sorts first, so its data follows the archive's first local header.
    MakeZip(path, {{"a.txt", text}, {"manifest.json", Manifest(R"({"name": "a", "kind": "text", "path": "a.txt"})")}},
            store);
    std::string bytes = ReadAll(path);
    // A local zip header has 30 fixed bytes, with the length of the name at 26 and of the extra
    // field at 28, low byte first. The data follows both: for "a.txt" without an extra field it
    // starts at 35, and the damaged byte is number 75.
    size_t nameLength = static_cast<uint8_t>(bytes[26]) | static_cast<uint8_t>(bytes[27]) << 8;
    size_t extraLength = static_cast<uint8_t>(bytes[28]) | static_cast<uint8_t>(bytes[29]) << 8;
    // XOR with a value other than zero is sure to change the byte, whatever it was.
    bytes[30 + nameLength + extraLength + 40] ^= 0x5A;
    TempDir::WriteTo(path, bytes);
    LogCapture log;
    Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(path);
    // Opening succeeds because the manifest is untouched; the damage shows when the entry itself
    // is read.
    ASSERT_TRUE(bundle.Live());
    EXPECT_FALSE(bundle->LoadAsset("a").Live());
    EXPECT_TRUE(log.Contains(LogType::Error, "entry 'a' cannot be read"));
    bundle->Unload(true);
  }
}

TEST_F(AssetBundleTest, TemplateIdsOutsideTheWholeNumbersAreRefusedNotConverted) {
  std::string path = dir / "ids.respk";
  // Both ids lie outside the 64-bit integers, which end near 9.2e18 on either side, and converting
  // such a double to an integer is undefined in C++. The range must be checked before the
  // conversion.
  MakeZip(path, {{"manifest.json", Manifest(R"({"name": "t", "kind": "template", "path": "t.prefab"})")},
                 {"t.prefab", R"({"objects": [{"name": "r", "id": 1e300, "children": [{"name": "c", "id": -4e19}]}]})"}});
  LogCapture log;
  Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle.Live());
  Ref<GameObject> root = bundle->LoadAsset<GameObject>("t");
  // A refused id costs just the id: the template and its child still load, and the error is
  // logged.
  ASSERT_TRUE(root.Live());
  EXPECT_EQ(root->transform()->childCount(), 1);
  EXPECT_TRUE(log.Contains(LogType::Error, "whole number"));
}

TEST(WritePackageErrors, RefusesBadFoldersAndLeavesNoFile) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    const char* reason;
  };
  // A fault that loading would meet later already stops the writer here. In the second case .txt
  // and .json are both the text kind and x equals X without case, so two folders do not keep the
  // names apart; the message gives the later spelling.
  const Case cases[] = {
      {"unknown extension", {{"readme.md", "# hi"}}, "unknown kind"},
      {"same name and kind", {{"a/x.txt", "1"}, {"b/X.json", "2"}}, "same text entry 'X'"},
      {"missing texture", {{"m.mat", R"({"mainTexture": "tex_gone"})"}}, "tex_gone"},
      {"sprite without texture", {{"s.sprite", R"({"rect": [0,0,1,1]})"}}, "texture"},
      {"data not json", {{"d.asset", "{"}}, "not JSON"},
      {"template not json", {{"t.prefab", "[1,"}}, "not JSON"},
      {"not a png", {{"t.png", "nope"}}, "not a PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const auto& [rel, bytes] : c.files) dir.Write("src/" + rel, bytes);
    std::string error;
    EXPECT_FALSE(WritePackage(dir / "src", dir / "out.respk", 1, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.respk"));
    // The second name is the partial file, which must not be left behind by a failed write either.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.respk.part"));
  }
  std::string error;
  EXPECT_FALSE(WritePackage("/nonexistent-folder", "/tmp/never.respk", 1, &error));
  EXPECT_NE(error.find("not a folder"), std::string::npos);
}

TEST(WritePackageForm, SameFolderGivesSameBytesAndHiddenFilesStayOut) {
  TempDir dir;
  dir.Write("src/b.txt", "b");
  dir.Write("src/sub/a.txt", "a");
  dir.Write("src/.git/config", "x");
  // This extension has no kind, so the write would fail if hidden files were looked at and not
  // skipped.
  dir.Write("src/.hidden.zzz", "x");
  // A negative version shows that the trailer keeps the sign.
  ASSERT_TRUE(WritePackage(dir / "src", dir / "one.respk", -5, nullptr));
  ASSERT_TRUE(WritePackage(dir / "src", dir / "two.respk", -5, nullptr));
  EXPECT_EQ(ReadAll(dir / "one.respk"), ReadAll(dir / "two.respk"));

  std::string error;
  std::optional<PackageSummary> summary = ReadPackageSummary(dir / "one.respk", &error);
  ASSERT_TRUE(summary) << error;
  ASSERT_EQ(summary->entries.size(), 2u);
  // Entries are sorted by path, so "b.txt" comes before "sub/a.txt" although its name is the later
  // one. The folder stays in the path inside the archive but not in the name.
  EXPECT_EQ(summary->entries[0].name, "b");
  EXPECT_EQ(summary->entries[1].path, "data/sub/a.txt");
  EXPECT_EQ(summary->trailer.version, -5);
  EXPECT_EQ(summary->trailer.crc, ComputePackageCrc(dir / "one.respk"));
  // The trailer is the archive's comment, so a zip reader sees exactly those 8 bytes.
  int err = 0;
  zip_t* za = zip_open((dir / "one.respk").c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(za, nullptr);
  int len = 0;
  // The raw flag returns the comment's bytes without converting their encoding, which could change
  // binary data. The pointer belongs to the archive, so it is used before zip_discard, which
  // closes the file without writing.
  const char* comment = zip_get_archive_comment(za, &len, ZIP_FL_ENC_RAW);
  ASSERT_EQ(len, 8);
  std::string all = ReadAll(dir / "one.respk");
  // The length is given because the trailer is binary and may hold zero bytes, at which a plain C
  // string would end.
  EXPECT_EQ(std::string(comment, 8), all.substr(all.size() - 8));
  zip_discard(za);
}

}  // namespace
}  // namespace engine
