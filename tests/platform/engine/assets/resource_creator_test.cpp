/*
 * Registers a resource kind of the tests' own, "pair", and follows it through registration,
 * packing, loading from a bundle and loading by path from the resource store. PairKind() does the
 * registration once and the other tests build on it. The kind's create and references callbacks
 * both parse with Names(), so the packer checks the same names that loading later looks up.
 * Registration is shared by the whole process, so tests that try other registrations also check
 * that the existing kinds stay as they were.
 */
#include "platform/engine/assets/resource_creator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/package.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "tests/platform/engine/assets/asset_test_support.h"

namespace engine {

// A kind of the tests' own: a data asset naming other entries, "a,b" (text entries)
// or "@x" (another entry of this kind, for loops).
class Pair : public DataAsset {
  ENGINE_OBJECT(Pair, DataAsset)

 public:
  Pair() = default;
  // Kept in the order the names appear in the bytes. The create callback adds live objects only
  // and gives up on the first one it cannot find, so a pair is never returned half filled.
  std::vector<Ref<Object>> parts;
};
ENGINE_DEFINE_TYPE(Pair, "Test.Pair", "Test.Module")

namespace {

using testing_assets::TempDir;

// Splits on commas, drops empty pieces and does not trim spaces. "left,@x" gives "left" as Text
// and "x" as `self`; an empty input gives an empty list.
std::vector<std::pair<std::string, ResourceKind>> Names(std::string_view bytes, ResourceKind self) {
  std::vector<std::pair<std::string, ResourceKind>> out;
  size_t from = 0;
  while (from <= bytes.size()) {
    size_t cut = bytes.find(',', from);
    if (cut == std::string_view::npos) cut = bytes.size();
    std::string_view part = bytes.substr(from, cut - from);
    if (!part.empty() && part[0] == '@') {
      out.emplace_back(std::string(part.substr(1)), self);
    } else if (!part.empty()) {
      out.emplace_back(std::string(part), ResourceKind::Text);
    }
    // For the last piece `cut` is bytes.size(), so this moves past the end and stops the loop:
    // with "a,b" `from` goes 0, 2, 4.
    from = cut + 1;
  }
  return out;
}

// The function-local static registers the kind on the first call and returns the same value
// afterwards, so tests can run alone or in any order.
ResourceKind PairKind() {
  static const ResourceKind kind = [] {
    ResourceCreator c;
    c.kind = "pair";
    c.extensions = {".pair"};
    c.type = &Pair::StaticType();
    c.create = [](std::string_view bytes, const std::string& name, const EntryLookup& entries,
                  std::string* error) -> Ref<Object> {
      Ref<Pair> p(new Pair());
      // The kind's value comes out of the registration further down, after this lambda is built,
      // so it is looked up by name when the callback runs.
      for (const auto& [n, k] : Names(bytes, *ResourceKindFromString("pair"))) {
        Ref<Object> o = entries(n, k);
        if (!o.Live()) {
          *error = "part '" + n + "' is missing";
          return {};
        }
        p->parts.push_back(o);
      }
      p->set_name(name);
      return p;
    };
    // Reports the names without creating anything. The ban on spaces is checked here and not in
    // create, so it applies when references are gathered.
    c.references = [](std::string_view bytes, EntryReferences& names, std::string* error) {
      if (bytes.find(' ') != std::string_view::npos) {
        *error = "spaces are not allowed";
        return false;
      }
      names = Names(bytes, *ResourceKindFromString("pair"));
      return true;
    };
    std::optional<ResourceKind> k = RegisterResourceCreator(std::move(c));
    EXPECT_TRUE(k.has_value());
    // A failed registration has already been reported by the line above; falling back to Text
    // avoids reading an empty optional.
    return k.value_or(ResourceKind::Text);
  }();
  return kind;
}

TEST(ResourceCreators, ARegisteredKindIsAKindLikeTheBuiltInOnes) {
  const ResourceKind kind = PairKind();
  EXPECT_TRUE(IsRegisteredKind(kind));
  EXPECT_GE(static_cast<int>(kind), kFirstRegisteredKind);
  EXPECT_EQ(ToString(kind), "pair");
  EXPECT_EQ(ResourceKindFromString("pair"), kind);
  // The upper-case form shows that the extension lookup ignores case.
  EXPECT_EQ(ResourceKindFromExtension(".PAIR"), kind);
  ASSERT_EQ(ExtensionsOf(kind).size(), 1u);
  EXPECT_EQ(ExtensionsOf(kind)[0], ".pair");
  EXPECT_EQ(&TypeOf(kind), &Pair::StaticType());
  EXPECT_FALSE(IsRegisteredKind(ResourceKind::Text));
  EXPECT_FALSE(FindResourceCreator(static_cast<ResourceKind>(250)));
  EXPECT_EQ(ToString(static_cast<ResourceKind>(250)), "unknown");

  // A copy, so changing its extensions does not touch the registered creator. Registering it again
  // must return the old value and leave ".pair" in place, which the other tests rely on.
  ResourceCreator again = *FindResourceCreator(kind);
  again.extensions = {".other"};
  EXPECT_EQ(RegisterResourceCreator(again), kind) << "the same name keeps its value";
  EXPECT_EQ(ExtensionsOf(kind)[0], ".pair") << "and its first extensions";
}

TEST(ResourceCreators, RefusesWhatWouldShadowABuiltInKindOrCannotCreate) {
  auto make = [] {
    ResourceCreator c;
    c.kind = "fresh";
    c.extensions = {".fresh"};
    c.type = &Pair::StaticType();
    c.create = [](std::string_view, const std::string&, const EntryLookup&, std::string*) { return Ref<Object>(); };
    return c;
  };
  struct Case {
    const char* name;
    std::function<void(ResourceCreator&)> spoil;
  };
  // Each row spoils one field of an otherwise valid creator, so a refusal can be put down to that
  // field. ".TXT" in capitals checks that a clash with a built-in extension is found whatever the
  // case.
  const Case cases[] = {
      {"no name", [](ResourceCreator& c) { c.kind.clear(); }},
      {"a built-in name", [](ResourceCreator& c) { c.kind = "text"; }},
      {"a built-in extension", [](ResourceCreator& c) { c.extensions = {".TXT"}; }},
      {"an extension without a dot", [](ResourceCreator& c) { c.extensions = {"fresh"}; }},
      {"no type", [](ResourceCreator& c) { c.type = nullptr; }},
      {"no create", [](ResourceCreator& c) { c.create = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceCreator creator = make();
    c.spoil(creator);
    LogCapture log;
    EXPECT_FALSE(RegisterResourceCreator(std::move(creator)));
    EXPECT_TRUE(log.Contains(LogType::Error, "is not registered"));
  }
  // None of the refused attempts may leave a trace: "fresh" stays unknown, and "text" still means
  // the built-in kind.
  EXPECT_FALSE(ResourceKindFromString("fresh"));
  EXPECT_EQ(ResourceKindFromString("text"), ResourceKind::Text);
}

class CreatorPackageTest : public ::testing::Test {
 protected:
  // The kind must exist before a test packs or loads a .pair file, whichever test runs first.
  void SetUp() override { PairKind(); }
  // Loaded bundles are static state. They are unloaded here, while the fixture's player and folder
  // still exist, so the next test starts without them.
  void TearDown() override { AssetBundle::UnloadAllAssetBundles(true); }
  Player player;
  TempDir dir;
};

TEST_F(CreatorPackageTest, EntriesLoadWithWhatTheyNameInTheSamePackage) {
  dir.Write("src/left.txt", "L");
  dir.Write("src/right.txt", "R");
  dir.Write("src/duo.pair", "left,right");
  // Both files of the loop exist, so the packer finds every name and accepts the folder. The loop
  // shows up only on loading.
  dir.Write("src/loop_a.pair", "@loop_b");
  dir.Write("src/loop_b.pair", "@loop_a");
  std::string error;
  ASSERT_TRUE(WritePackage(dir / "src", dir / "p.respk", 1, &error)) << error;
  Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(dir / "p.respk");
  ASSERT_TRUE(bundle.Live());
  Ref<Pair> duo = bundle->LoadAsset<Pair>("duo");
  ASSERT_TRUE(duo.Live());
  ASSERT_EQ(duo->parts.size(), 2u);
  // The part must be the very object the bundle hands out for "left", not a second copy of it.
  EXPECT_EQ(duo->parts[0], Ref<Object>(bundle->LoadAsset<TextAsset>("left")));
  EXPECT_EQ(RefCast<TextAsset>(duo->parts[1])->text(), "R");
  EXPECT_EQ(bundle->LoadAsset<DataAsset>("duo"), duo) << "loads as its base type too";
  LogCapture log;
  EXPECT_FALSE(bundle->LoadAsset<Pair>("loop_a").Live()) << "a loop finds nothing, and ends";
  // Creating loop_a looks up loop_b, whose create looks up loop_a while that is still unfinished.
  // This inner lookup gives nothing, so loop_b fails naming 'loop_a', and loop_a then fails for
  // want of loop_b.
  EXPECT_TRUE(log.Contains(LogType::Error, "part 'loop_a' is missing"));
}

TEST_F(CreatorPackageTest, ThePackerChecksTheKindsFormAndWhatItNames) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* reason;
  };
  // The first row is well formed but has no file for "gone". In the second both files exist, so
  // the space after the comma is the one thing that can fail it.
  const Case cases[] = {
      {"missing part", "left,gone", "names text 'gone', which the folder lacks"},
      {"bad form", "left, right", "spaces are not allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = std::string("bad-") + c.name;
    dir.Write(src + "/left.txt", "L");
    dir.Write(src + "/right.txt", "R");
    dir.Write(src + "/x.pair", c.bytes);
    std::string error;
    EXPECT_FALSE(WritePackage(dir / src, dir / "out.respk", 1, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(CreatorPackageTest, TheResourceStoreFindsTheKindAndItsPartsByPath) {
  dir.Write("store/Data/left.txt", "L");
  // The part is named by its path from the store root, without extension, and not relative to the
  // folder of the .pair file.
  dir.Write("store/Data/duo.pair", "Data/left");
  Resources::set_root(dir / "store");
  Ref<Pair> duo = Resources::Load<Pair>("Data/duo");
  ASSERT_TRUE(duo.Live());
  ASSERT_EQ(duo->parts.size(), 1u);
  EXPECT_EQ(RefCast<TextAsset>(duo->parts[0])->text(), "L");
  EXPECT_EQ(Resources::Load<Object>("Data/duo"), Ref<Object>(duo)) << "an untyped lookup tries it too";
  // The root is static and would outlast this test, still pointing into its temp folder.
  Resources::set_root("");
}

}  // namespace
}  // namespace engine
