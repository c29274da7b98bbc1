// Typed loads, data files and run-time textures.

#include <cstring>

#include "assets/core/asset_manager.h"
#include "util/security/scramble_step.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "tests/assets/core/asset_fixture.h"
#include "util/security/encryption.h"
#include "util/security/md5.h"

namespace orlith::test {
namespace {

using engine::Ref;

// Makes the packed form that the data file loaders can unpack, so a test can tell unpacked results
// from raw ones.
std::string Packed(std::string_view text) {
  auto bytes = zorv::security::Encryption::Compress(text, zorv::security::EN_SKIP, 1);
  return std::string(bytes.begin(), bytes.end());
}

std::string Text(const std::optional<std::vector<uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

std::vector<uint8_t> Png(engine::Color32 c) {
  auto t = engine::Texture2D::Create(2, 2);
  // Bytes become fractions of 255, so a channel of 9 is stored as 9/255 and reads back as 9 after
  // encoding.
  t->SetPixels(engine::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f));
  return t->EncodeToPNG();
}

// A mono 16-bit WAV of `samples` silent frames.
std::string Wav(int32_t samples, int32_t rate) {
  // WAV numbers are little-endian, so the lowest byte goes first.
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // Each mono 16-bit sample takes two bytes: 1500 samples give 3000 bytes of data and a RIFF size
  // of 3036, as that field leaves out its own eight-byte chunk header.
  uint32_t data = static_cast<uint32_t>(samples) * 2;
  return "RIFF" + u32(36 + data) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(static_cast<uint32_t>(rate)) +
         u32(static_cast<uint32_t>(rate) * 2) + u16(2) + u16(16) + "data" + u32(data) + std::string(data, '\0');
}

class AssetTypedTest : public AssetTest {
 protected:
  // The base SetUp comes first, and the texture and tree are written before InitManager, which
  // reads the tree and takes the default texture's path from it.
  void SetUp() override {
    AssetTest::SetUp();
    Write("builtin/Texture/tex_default.png", Png({1, 2, 3, 255}));
    Tree(R"({"name":"hero"})", R"(["", "en"])", R"(,"defaultTexture":"Texture/tex_default")");
    InitManager();
  }
};

TEST_F(AssetTypedTest, DataFileLookupOrder) {
  // The local file is named by the digest of the key with forward slashes and no extension.
  // "cfg/items.json" and "cfg\items" both reduce to that key, so they must find the same file.
  const std::string digest = zorv::security::MD5::Get("cfg/items", false);
  struct Case {
    const char* what;
    bool subLocal, baseLocal, subIn, baseIn;
    std::string expected;
  };
  const Case cases[] = {
      {"sub-package's local file first", true, true, true, true, "sub local"},
      {"then the base local file", false, true, true, true, "base local"},
      {"then the sub-package's text asset", false, false, true, true, "sub in"},
      {"then the base text asset", false, false, false, true, "base in"},
      {"nothing", false, false, false, false, "<none>"},
  };
  AssetManager::SetSub("en");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the previous row are removed, since a leftover from a higher place in the order
    // would answer first and hide the row's own.
    std::filesystem::remove_all(root_ / "data/crc");
    std::filesystem::remove_all(root_ / "builtin/cfg");
    std::filesystem::remove_all(root_ / "builtin/_s");
    // Local files are packed, yet the loads below pass false and expect plain text: the flag
    // applies only to the built-in fallback, and local files are unpacked either way.
    if (c.subLocal) Write("data/crc/_s/en/" + digest, Packed("sub local"));
    if (c.baseLocal) Write("data/crc/" + digest, Packed("base local"));
    if (c.subIn) Write("builtin/_s/en/cfg/items.txt", "sub in");
    if (c.baseIn) Write("builtin/cfg/items.txt", "base in");
    EXPECT_EQ(Text(AssetManager::LoadData("cfg/items.json", false)), c.expected);
    EXPECT_EQ(Text(AssetManager::LoadData("cfg\\items", false)), c.expected) << "the same key";
  }
}

TEST_F(AssetTypedTest, EmptyLocalDataFileCountsAsMissing) {
  const std::string digest = zorv::security::MD5::Get("cfg/items", false);
  Write("data/crc/" + digest, "");
  Write("builtin/cfg/items.txt", Packed("packed in"));
  EXPECT_EQ(Text(AssetManager::LoadData("cfg/items", true)), "packed in") << "inEnc unpacks the fallback";
  // With false the built-in bytes come back as stored, still packed.
  EXPECT_EQ(Text(AssetManager::LoadInData("cfg/items", false)), Packed("packed in"));
}

TEST_F(AssetTypedTest, ExternalDataFilesByTheirOwnName) {
  // These files are found by their plain name and not by a digest, and here the flag does decide
  // whether the local file is unpacked.
  Write("data/crc/lang.dat", Packed("base"));
  EXPECT_EQ(Text(AssetManager::LoadExtData("lang.dat", true)), "base");
  EXPECT_EQ(Text(AssetManager::LoadExtData("lang.dat", false)), Packed("base"));
  AssetManager::SetSub("en");
  Write("data/crc/_s/en/lang.dat", Packed("english"));
  EXPECT_EQ(Text(AssetManager::LoadExtData("lang.dat", true)), "english");
  EXPECT_EQ(Text(AssetManager::LoadExtData("none.dat", true)), "<none>");
}

TEST_F(AssetTypedTest, TypedLoadsAndTheDefaultTexture) {
  // The temporary from the first Png call lives until the end of the statement, so its data() is
  // still valid while the string copies it. The second call has the same input and supplies the
  // length.
  Package("builtin/tex_icon.respk", {{"tex_icon.png", std::string(reinterpret_cast<const char*>(Png({9, 9, 9, 255}).data()),
                                                                   Png({9, 9, 9, 255}).size())}});
  Package("builtin/hero.respk", {{"hero.prefab", Template("hero")}});
  auto icon = AssetManager::LoadTexture("tex_icon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->GetPixel32(0, 0).r, 9);
  ASSERT_TRUE(AssetManager::defaultTexture());
  // A texture that cannot be loaded is replaced by the default one, unless the second argument is
  // false, as on the next line.
  EXPECT_EQ(AssetManager::LoadTexture("tex_missing").Raw(), AssetManager::defaultTexture().Raw());
  EXPECT_FALSE(AssetManager::LoadTexture("tex_missing", false));
  auto prefab = AssetManager::LoadPrefab("hero");
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->name(), "hero");
  // The package holds a prefab and no material, so asking for the wrong type gives null and not
  // the prefab.
  EXPECT_FALSE(AssetManager::LoadMaterial("hero"));
  EXPECT_EQ(AssetManager::Load("hero", "Engine.GameObject").Raw(), prefab.Raw());
  EXPECT_FALSE(AssetManager::Load("hero", "NoSuchType"));
  EXPECT_FALSE(AssetManager::Load("", engine::GameObject::StaticType()));
}

TEST_F(AssetTypedTest, TextWithUnloadStillReturnsTheText) {
  Write("builtin/Prefab/notes.txt", "hello");
  // The text has to be taken out before the asset is disposed, as the caller still gets it after
  // the unload. The disposed asset can be used again: LoadBytes below loads it anew.
  EXPECT_EQ(AssetManager::LoadText("notes", true).value_or("<none>"), "hello");
  EXPECT_EQ(AssetManager::GetAsset("notes")->mStatus, AssetStatus::Interrupted) << "disposed afterwards";
  EXPECT_EQ(Text(AssetManager::LoadBytes("notes", false)), "hello");
  EXPECT_EQ(AssetManager::GetAsset("notes")->mStatus, AssetStatus::Loaded);
  EXPECT_FALSE(AssetManager::LoadText("absent", false));
}

TEST_F(AssetTypedTest, RuntimeTextures) {
  auto t = AssetManager::CreatTexture(4, 2, engine::TextureFormat::RGB24);
  EXPECT_EQ(t->name(), "temp_texture");
  EXPECT_EQ(t->width(), 4);
  EXPECT_EQ(t->format(), engine::TextureFormat::RGB24);
  EXPECT_EQ(t->mipmapCount(), 1);
  EXPECT_EQ(t->hideFlags(), engine::HideFlags::HideAndDontSave);
  EXPECT_EQ(t->wrapMode(), engine::TextureWrapMode::Clamp);
  EXPECT_EQ(t->filterMode(), engine::FilterMode::Trilinear);
  EXPECT_EQ(t->anisoLevel(), 4);
  auto red = AssetManager::CreatTexture(2, 2, engine::Color(1, 0, 0, 1), engine::TextureFormat::RGBA32, true);
  EXPECT_EQ(red->GetPixel32(1, 1).r, 255);
}

TEST_F(AssetTypedTest, PackedTexturesComeWithAMaterial) {
  auto a = AssetManager::CreatTexture(8, 8, engine::Color(1, 0, 0, 1), engine::TextureFormat::RGBA32, true);
  auto b = AssetManager::CreatTexture(4, 4, engine::Color(0, 1, 0, 1), engine::TextureFormat::RGBA32, true);
  // Starts out null; PackTextures fills it in through the reference.
  Ref<engine::Material> material;
  std::vector<Ref<engine::Texture2D>> inputs{a, b};
  auto rects = AssetManager::PackTextures(inputs, material, true, 2, 64);
  ASSERT_EQ(rects.size(), 2u);
  // The rectangles follow the order of the inputs, so the 8-pixel texture has the wider one.
  EXPECT_GT(rects[0].width, rects[1].width);
  ASSERT_TRUE(material);
  auto packed = engine::RefCast<engine::Texture2D>(material->mainTexture());
  ASSERT_TRUE(packed);
  EXPECT_FALSE(packed->isReadable());
  EXPECT_EQ(packed->name(), "temp_texture");
  EXPECT_EQ(packed->wrapMode(), engine::TextureWrapMode::Clamp);
  EXPECT_EQ(material->shader()->name(), engine::Shader::kDefaultName);
  // The inputs are checked only after a step, so their removal may be deferred and need not happen
  // inside PackTextures.
  Step();
  EXPECT_TRUE(a->destroyed()) << "inputs unloaded on request";
  EXPECT_TRUE(b->destroyed());
}

TEST_F(AssetTypedTest, SizeEstimates) {
  struct Case {
    int32_t samples, rate, size;
  };
  // The estimate is not the size of the sample data: 1500 samples hold 3000 bytes but count as
  // 6000, and 3 samples hold 6 bytes but count as 2. An empty clip counts as 0.
  for (Case c : {Case{1500, 1000, 6000}, Case{3, 8000, 2}, Case{0, 1000, 0}}) {
    std::string wav = Wav(c.samples, c.rate);
    // FromWav gets a view into wav, so the string must be a named local that outlives the call.
    auto clip = engine::AudioClip::FromWav({reinterpret_cast<const uint8_t*>(wav.data()), wav.size()}, "clip");
    ASSERT_TRUE(clip);
    EXPECT_EQ(AssetManager::GetAudioClipSize(clip.Get()), c.size) << c.samples;
  }
  EXPECT_EQ(AssetManager::GetMeshSize(nullptr), 0);
}

}  // namespace
}  // namespace orlith::test
