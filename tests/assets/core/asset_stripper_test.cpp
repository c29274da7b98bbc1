// The asset stripper: a package packed in the test whose template names a store
// resource, a Fixed asset and a downloaded (non-fixed) asset; what the stored
// object gets, what each copy gets, chains of records, and the path warnings.

#include "assets/core/asset_stripper.h"

#include <algorithm>

#include "assets/core/load_routine.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/template.h"
#include "platform/engine/transform.h"
#include "tests/assets/core/asset_fixture.h"

namespace orlith::test {
namespace {

using engine::LogType;
using engine::Ref;

// Checks how AssetStripper records, each a target, a field path and a resource path, put resources
// back into the fields of a loaded prefab and of its copies. The types declared first offer those
// paths something to walk: list elements, inherited fields and a static one. Loading the hero
// restores the stored object from the store and from Fixed assets; instantiating it starts the
// load of the remaining asset, whose completion fills each copy. The last two tests build records
// in code and call Restore directly. Packages and tree must be written before InitManager runs.
struct StripItem {
  ENGINE_PLAIN(StripItem)
 public:
  Ref<engine::Texture2D> tex;
};

// Gives a derived object one protected and one private inherited field. A path may reach the first
// but not the second, and hidden() lets a test see that the private one stayed empty.
class StripBase : public engine::Behaviour {
  ENGINE_OBJECT(StripBase, engine::Behaviour)
 public:
  const Ref<engine::Texture2D>& hidden() const { return baseHidden; }

 protected:
  Ref<engine::Texture2D> baseShown;

 private:
  Ref<engine::Texture2D> baseHidden;
};

// Each field stands for one kind of path end or step: a plain reference, a list of references, a
// list of plain items, a reference of a general type, a number and a static.
class StripHolder final : public StripBase {
  ENGINE_OBJECT(StripHolder, StripBase)
 public:
  Ref<engine::Texture2D> icon;
  Ref<engine::Texture2D> badge;
  Ref<engine::TextAsset> note;
  std::vector<Ref<engine::TextAsset>> notes;
  std::vector<StripItem> items;
  std::vector<Ref<engine::Texture2D>> textures;
  // Typed as the general Object so that the prefab file can point it at the hero game object
  // itself, which makes the slot filled before its record runs.
  Ref<engine::Object> other;
  // Cannot be walked into and cannot hold a resource, so it serves the failing paths "count.x" and
  // "count".
  int32_t count = 0;
  // Belongs to the class and so survives the test that filled it; the fixture clears it before and
  // after each test.
  static inline Ref<engine::Texture2D> sIcon;
  const Ref<engine::Texture2D>& shown() const { return baseShown; }
};

// Field paths and prefab files use these registered strings, not the C++ names. "items.2.tex"
// finds "items" in the holder and "tex" here, so a changed string breaks the records that name it.
ENGINE_REFLECT_PLAIN(StripItem, "Test.Strip.Item", "Test.Strip") { r.Field("tex", &StripItem::tex); }
ENGINE_DEFINE_TYPE(StripBase, "Test.Strip.Base", "Test.Strip")
ENGINE_DEFINE_TYPE(StripHolder, "Test.Strip.Holder", "Test.Strip")
ENGINE_REFLECT(StripBase) {
  // The visibility passed here is what lets a path on the derived holder reach this field while
  // the private one below is reported as not found.
  r.Field("baseShown", &StripBase::baseShown, engine::Visibility::Protected);
  r.Field("baseHidden", &StripBase::baseHidden, engine::Visibility::Private);
}
ENGINE_REFLECT(StripHolder) {
  r.Field("icon", &StripHolder::icon);
  r.Field("badge", &StripHolder::badge);
  r.Field("note", &StripHolder::note);
  r.Field("notes", &StripHolder::notes);
  r.Field("items", &StripHolder::items);
  r.Field("textures", &StripHolder::textures);
  r.Field("other", &StripHolder::other);
  r.Field("count", &StripHolder::count);
  r.StaticField("sIcon", &StripHolder::sIcon);
}

std::string PngBytes(int w) {
  auto t = engine::Texture2D::Create(w, 1);
  auto png = t->EncodeToPNG();
  // Copied by range, since PNG data contains zero bytes at which a C string would end.
  return std::string(png.begin(), png.end());
}

// The root's stripper names a store texture (icon, items.2.tex), a Fixed asset
// (badge, textures.1) and the downloaded text asset twice (note, notes.0). Its
// "other" field is set by the file, so its record meets a filled slot. The child's
// stripper, below the root, names the store texture.
constexpr const char* kHero = R"({"objects":[{"name":"hero","id":1,
  "components":[
    {"type":"Test.Strip.Holder","id":2,"fields":{"items":[{},{},{}],"textures":[null,null],"notes":[null],
                                               "other":{"ref":1}}},
    {"type":"Orlith.AssetStripper","fields":{"mRef":[
      {"target":{"ref":2},"fieldPath":"icon","resPath":"UI/tex_store"},
      {"target":{"ref":2},"fieldPath":"badge","resPath":"UI/tex_fixed"},
      {"target":{"ref":2},"fieldPath":"note","resPath":"UI\\txt_note"},
      {"target":{"ref":2},"fieldPath":"items.2.tex","resPath":"UI/tex_store"},
      {"target":{"ref":2},"fieldPath":"textures.1","resPath":"UI/tex_fixed"},
      {"target":{"ref":2},"fieldPath":"other","resPath":"UI/tex_store"},
      {"target":{"ref":2},"fieldPath":"notes.0","resPath":"UI/txt_note"}]}}],
  "children":[{"name":"arm","components":[
    {"type":"Test.Strip.Holder","id":3},
    {"type":"Orlith.AssetStripper","fields":{"mRef":[
      {"target":{"ref":3},"fieldPath":"icon","resPath":"UI/tex_store"}]}}]}]}]})";

// Another template of the same package, taken by name.
constexpr const char* kVillain = R"({"objects":[{"name":"villain","components":[
    {"type":"Test.Strip.Holder","id":2},
    {"type":"Orlith.AssetStripper","fields":{"mRef":[
      {"target":{"ref":2},"fieldPath":"icon","resPath":"UI/tex_store"}]}}]}]})";

class StripperTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    // The prefabs name these types as text, so they have to be registered before a prefab is read.
    engine::EnsureRegistered<StripBase, StripHolder>();
    InstallAssetStripper();
    StripHolder::sIcon = nullptr;
    Write("builtin/UI/tex_store.png", PngBytes(3));
    Package("builtin/hero.respk", {{"hero.prefab", kHero}, {"villain.prefab", kVillain}});
    Package("builtin/tex_fixed.respk", {{"tex_fixed.png", PngBytes(5)}});
    // The tree lists no tex_store, so that path can only be served by the built-in store. It does
    // list txt_note, for which no package is written here: unless a test calls DownloadNote,
    // loading it fails.
    Tree(R"({"name":"hero"},
            {"name":"tex_fixed","path":1,"tag":4},
            {"name":"txt_note","path":1,"tag":4096,"crc":5})");
    InitManager();
  }
  void TearDown() override {
    StripHolder::sIcon = nullptr;
    // The hook holds the fixture's this pointer, so it is removed before the fixture goes away.
    AssetManager::DownloadHook() = nullptr;
    AssetTest::TearDown();
  }

  // The text asset arrives by download, a frame after its load starts.
  void DownloadNote() {
    AssetManager::ApplyUrl("http://cdn/", "", "", "");
    // Takes the place of a real transfer: it writes the package to disk and hands it to the load
    // through ctx.bundle. The file written has to be the one that ctx.localPath names.
    AssetManager::DownloadHook() = [this](LoadContext& ctx) -> LoadRoutine {
      // Leaves a frame in which a test can see the asset still loading and the records still
      // waiting.
      co_await NextStep{};
      Package("data/res/txt_note.respk", {{"txt_note.txt", "downloaded"}});
      ctx.bundle = engine::AssetBundle::LoadFromFile(ctx.localPath);
    };
  }

  // Expects the load to be finished when the call returns, with no Step. The result is the stored
  // object that copies are made from, not a copy, so a change to it carries over into later
  // copies.
  Ref<engine::GameObject> LoadHero() {
    Ref<Asset> hero = AssetManager::LoadAsset("hero");
    EXPECT_EQ(hero->mStatus, AssetStatus::Loaded);
    return hero->prefab();
  }

  static StripHolder* HolderOf(const Ref<engine::GameObject>& go) { return go->GetComponent<StripHolder>().Get(); }
  static AssetStripper* StripperOf(const Ref<engine::GameObject>& go) {
    return go->GetComponent<AssetStripper>().Get();
  }
  // Takes the first child only, which for the hero is "arm", the object with the nested stripper.
  static Ref<engine::GameObject> Child(const Ref<engine::GameObject>& go) {
    return Ref<engine::GameObject>(go->transform()->GetChild(0)->gameObject());
  }

  // Compares whole messages, so a wrong path, index or type name in a warning fails the test.
  bool LoggedExactly(LogType type, const std::string& message) const {
    return std::any_of(log_.begin(), log_.end(), [&](const Entry& e) { return e.type == type && e.message == message; });
  }

  void StepUntilDone(const Asset& asset) {
    // The limit of 20 frames turns a load that never ends into a failed status check in the caller
    // instead of a hang.
    for (int i = 0; i < 20 && !asset.isDone(); ++i) Step();
  }
};

// The root has seven records. Four are filled, the one for "other" is dropped with a warning
// because its slot is taken, and the two that name the text asset remain.
TEST_F(StripperTest, StoredObjectGetsStoreAndFixedResourcesAndKeepsOnlyWaitingRecords) {
  Ref<engine::GameObject> hero = LoadHero();
  ASSERT_TRUE(hero);
  StripHolder* h = HolderOf(hero);
  ASSERT_TRUE(h);
  auto store = engine::Resources::Load<engine::Texture2D>("UI/tex_store");
  ASSERT_TRUE(store);
  Ref<Asset> fixed = AssetManager::GetAsset("tex_fixed");
  ASSERT_TRUE(fixed) << "a Fixed record loads through the manager";
  EXPECT_EQ(fixed->mStatus, AssetStatus::Loaded);

  EXPECT_EQ(h->icon, store);
  EXPECT_EQ(h->items[2].tex, store) << "list field, element, field of the element";
  EXPECT_FALSE(h->items[1].tex);
  EXPECT_EQ(h->badge.Raw(), fixed->mRes.Raw());
  EXPECT_EQ(h->textures[1].Raw(), fixed->mRes.Raw());
  EXPECT_FALSE(h->textures[0]);
  EXPECT_FALSE(h->note) << "a non-fixed asset is not filled on the stored object";
  EXPECT_FALSE(h->notes[0]);
  EXPECT_FALSE(AssetManager::GetAsset("txt_note")) << "nor loaded for it";
  EXPECT_EQ(h->other.Raw(), hero.Raw()) << "a filled slot is never overwritten";
  EXPECT_TRUE(LoggedExactly(LogType::Warning, "AssetStripper Restore Warning : val was exist " + hero->ToString()));

  AssetStripper* s = StripperOf(hero);
  ASSERT_TRUE(s) << "the stored object's stripper stays";
  ASSERT_EQ(s->mRef.size(), 2u);
  EXPECT_EQ(s->mRef[0].fieldPath, "note");
  EXPECT_EQ(s->mRef[0].assetName, "txt_note");
  EXPECT_EQ(s->mRef[1].fieldPath, "notes.0");
  // The dictionary is for records whose asset is being loaded. The stored object starts no such
  // load; it only marks its records with the asset name for the copies to use.
  EXPECT_TRUE(s->mRefDic.empty());

  // The stripper below the root is left for the copies.
  EXPECT_FALSE(HolderOf(Child(hero))->icon);
  // Its only record names a store texture that could be filled at once, so a count of 1 shows that
  // restoring the root does not go down into its children.
  EXPECT_EQ(StripperOf(Child(hero))->mRef.size(), 1u);

  // A stored object holds no asset.
  EXPECT_FALSE(s->Contains(fixed.Raw()));
  EXPECT_TRUE(LoggedExactly(LogType::Error, "can not hold assset on asset"));

  // Another template of the package, taken by name, is restored too.
  Ref<Asset> asset = AssetManager::GetAsset("hero");
  auto villain = engine::RefCast<engine::GameObject>(asset->GetAsset("villain", engine::GameObject::StaticType()));
  ASSERT_TRUE(villain);
  EXPECT_EQ(HolderOf(villain)->icon, store);

  // Objects without a stripper, and none, are passed over.
  AssetStripper::RestoreGo(nullptr);
  // Neither call has a result to check; they only have to return.
  AssetStripper::RestoreGo(engine::GameObject::Create("plain").Get());
}

TEST_F(StripperTest, EachCopyFillsItsOwnFieldsWhenTheAssetCompletes) {
  // Must come before the copies are made, since instantiating starts the load that uses the hook.
  DownloadNote();
  Ref<engine::GameObject> hero = LoadHero();
  ASSERT_TRUE(hero);
  Ref<engine::GameObject> a = engine::Instantiate(hero.Get());
  Ref<engine::GameObject> b = engine::Instantiate(hero.Get());
  Ref<Asset> note = AssetManager::GetAsset("txt_note");
  ASSERT_TRUE(note);
  EXPECT_FALSE(note->isDone()) << "downloading";
  EXPECT_EQ(note->LoaderCount(), 2) << "each copy waits for it";
  EXPECT_EQ(note->mUseCount, 2) << "once per copy, though two records of each name it";

  for (const auto& copy : {a, b}) {
    AssetStripper* s = StripperOf(copy);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->mRef.empty()) << "dropped once the records wait in the dictionary";
    // Two records name the same asset, so they share one key and are chained through next. Each
    // record is put in front of the earlier ones: "note" comes first, then "notes.0" becomes the
    // head.
    ASSERT_EQ(s->mRefDic.size(), 1u);
    const auto& head = s->mRefDic.at("txt_note");
    // The newest record first, the older one after it.
    EXPECT_EQ(head->fieldPath, "notes.0");
    ASSERT_TRUE(head->next);
    EXPECT_EQ(head->next->fieldPath, "note");
    EXPECT_FALSE(head->next->next);
    // Remapped into the copy, not the stored object.
    EXPECT_EQ(head->target.Raw(), HolderOf(copy));
    EXPECT_EQ(head->next->target.Raw(), HolderOf(copy));
    EXPECT_TRUE(s->Contains(note.Raw()));
    EXPECT_FALSE(HolderOf(copy)->note);
    // What the stored object got, the copy carries.
    EXPECT_TRUE(HolderOf(copy)->icon);
    EXPECT_TRUE(HolderOf(copy)->badge);
  }

  StepUntilDone(*note);
  ASSERT_EQ(note->mStatus, AssetStatus::Loaded);
  auto text = note->text();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "downloaded");
  for (const auto& copy : {a, b}) {
    EXPECT_EQ(HolderOf(copy)->note, text);
    EXPECT_EQ(HolderOf(copy)->notes[0], text);
    EXPECT_TRUE(StripperOf(copy)) << "a copy that waited keeps its stripper";
  }
  // The copies were filled through their own targets, so nothing was written back into the object
  // they came from.
  EXPECT_FALSE(HolderOf(hero)->note) << "the stored object's own field stays empty";
  EXPECT_FALSE(HolderOf(hero)->notes[0]);
}

TEST_F(StripperTest, CopyWhoseRecordsAllResolveLosesItsStripper) {
  Ref<engine::GameObject> hero = LoadHero();
  Ref<engine::GameObject> copy = engine::Instantiate(hero.Get());
  Ref<engine::GameObject> arm = Child(copy);
  // Checked before any Step: a store texture is filled during the instantiation itself.
  EXPECT_EQ(HolderOf(arm)->icon, engine::Resources::Load<engine::Texture2D>("UI/tex_store"));
  // The stripper is not gone at once when its records resolve; its removal is only visible after a
  // frame.
  Step();
  EXPECT_FALSE(arm->GetComponent<AssetStripper>()) << "nothing waits";
  EXPECT_TRUE(StripperOf(copy)) << "the root's records wait for the text asset";
  EXPECT_TRUE(StripperOf(Child(hero))) << "the stored child keeps its stripper";
  EXPECT_FALSE(HolderOf(Child(hero))->icon);
}

TEST_F(StripperTest, FailedLoadsWarnWithTheAssetOrPath) {
  Ref<engine::GameObject> hero = LoadHero();
  Ref<engine::GameObject> copy = engine::Instantiate(hero.Get());
  Ref<Asset> note = AssetManager::GetAsset("txt_note");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->mStatus, AssetStatus::Interrupted) << "no package, no download";
  // The name is the asset's, followed by the type of the field that was to receive it, here a
  // TextAsset.
  EXPECT_TRUE(LoggedExactly(LogType::Warning, "AssetStripper Restore Warning : can not load assset txt_note.TextAsset"));
  EXPECT_FALSE(HolderOf(copy)->note);
}

// Records run on a component made at run time, path by path.
TEST_F(StripperTest, PathsAreWalkedWithBoundsAndEachProblemIsOneWarning) {
  auto go = engine::GameObject::Create("pathy");
  Ref<StripHolder> h = go->AddComponent<StripHolder>();
  // Sets the bounds for the index cases: three items make 2 the last valid index, so "items.3.tex"
  // is the first one past the end. For the two textures that is "textures.2".
  h->items.resize(3);
  h->textures.resize(2);
  const std::string t = h->ToString();
  struct Case {
    std::string path;
    std::string resPath;
    std::string warning;  // exact; empty: stored without a warning
  };
  const std::string pre = "AssetStripper Restore " + t;
  // The number in brackets is the position of the path part that failed, counted from 0. In
  // "items.1.nope" the parts are items, 1 and nope, so the missing field is reported as [2]. A
  // path of a single part is reported without a number.
  const Case cases[] = {
      {"icon", "UI/tex_store", ""},
      {"sIcon", "UI/tex_store", ""},
      {"baseShown", "UI/tex_store", ""},
      {"textures.0", "UI/tex_store", ""},
      {"items.0.tex", "UI\\tex_store", ""},
      {"nope", "UI/tex_store", pre + "[nope] error :can not get FieldInfo"},
      {"baseHidden", "UI/tex_store", pre + "[baseHidden] error :can not get FieldInfo"},
      {"nope.tex", "UI/tex_store", pre + "[nope.tex] error :can not get FieldInfo[0]"},
      {"items.1.nope", "UI/tex_store", pre + "[items.1.nope] error :can not get FieldInfo[2]"},
      {"count.x", "UI/tex_store", pre + "[count.x] error :can not get FieldInfo[1]"},
      {"badge.name", "UI/tex_store", pre + "[badge.name] error :obj[1] is null"},
      {"items.-1.tex", "UI/tex_store", pre + "[items.-1.tex] error[1] :index -1 is out of range for a list of 3"},
      {"items.3.tex", "UI/tex_store", pre + "[items.3.tex] error[1] :index 3 is out of range for a list of 3"},
      {"textures.2", "UI/tex_store", pre + "[textures.2] error[1] :index 2 is out of range for a list of 2"},
      {"items.99999999999.tex", "UI/tex_store", pre + "[items.99999999999.tex] error[1] :index 99999999999 does not fit 32 bits"},
      {"items.x.tex", "UI/tex_store", pre + "[items.x.tex] error[1] :\"x\" is not a decimal index"},
      {"items.+1.tex", "UI/tex_store", pre + "[items.+1.tex] error[1] :\"+1\" is not a decimal index"},
      {"items.1e2.tex", "UI/tex_store", pre + "[items.1e2.tex] error[1] :\"1e2\" is not a decimal index"},
      {"items..tex", "UI/tex_store", pre + "[items..tex] error[1] :\"\" is not a decimal index"},
      {"badge", "UI/tex_missing", "AssetStripper Restore Warning : can not load assset UI/tex_missing.Texture2D"},
      {"badge", "../outside", "AssetStripper Restore Warning : can not load assset ../outside.Texture2D"},
      {"count", "UI/tex_store", "AssetStripper Restore Warning : can not load assset UI/tex_store.Int32"},
  };
  auto store = engine::Resources::Load<engine::Texture2D>("UI/tex_store");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " <- " + c.resPath);
    log_.clear();
    // A new record for each case, because Restore may write to the record, as it does with
    // assetName.
    AssetStripper::RefRes record;
    record.target = h;
    record.fieldPath = c.path;
    record.resPath = c.resPath;
    record.Restore(nullptr);
    // None of these paths names an asset of the tree, so no record may end up marked as waiting.
    EXPECT_TRUE(record.assetName.empty());
    // Counts only the stripper's own warnings; a missing resource may make other parts log as
    // well.
    int warnings = static_cast<int>(std::count_if(log_.begin(), log_.end(), [](const Entry& e) {
      return e.type == LogType::Warning && e.message.starts_with("AssetStripper");
    }));
    if (c.warning.empty()) {
      EXPECT_EQ(warnings, 0);
    } else {
      EXPECT_EQ(warnings, 1);
      // The last message is read only if there is one, since back() on an empty log is undefined.
      EXPECT_TRUE(LoggedExactly(LogType::Warning, c.warning)) << (log_.empty() ? "" : log_.back().message);
    }
  }
  EXPECT_EQ(h->icon, store);
  EXPECT_EQ(StripHolder::sIcon, store) << "a static field of the class itself";
  EXPECT_EQ(h->shown(), store) << "a base's protected field";
  EXPECT_FALSE(h->hidden()) << "never a base's private field";
  EXPECT_EQ(h->textures[0], store);
  EXPECT_EQ(h->items[0].tex, store);
  // The cases with a missing or outside resource leave the field empty. The "badge.name" case
  // depends on that too, as it needs a null object to stop at.
  EXPECT_FALSE(h->badge);

  // Records that do nothing: no target, no path, no resource path.
  log_.clear();
  // Each record lacks one of its three parts and must be passed over silently. The loop copies
  // them, because elements of an initializer list are const and Restore works on the record
  // itself.
  for (AssetStripper::RefRes record : {AssetStripper::RefRes{{}, "icon", "UI/tex_store"},
                                       AssetStripper::RefRes{h, "", "UI/tex_store"},
                                       AssetStripper::RefRes{h, "badge", ""}}) {
    record.Restore(nullptr);
  }
  EXPECT_TRUE(log_.empty());
  EXPECT_FALSE(h->badge);
}

TEST_F(StripperTest, RecordOfAnAssetMarksWaitingOnlyWhenThePathIsTheRecordsOwn) {
  auto go = engine::GameObject::Create("marks");
  Ref<StripHolder> h = go->AddComponent<StripHolder>();
  struct Case {
    std::string resPath;
    // The expected asset name after Restore; empty means that the path belongs to no asset of the
    // tree and goes to the store.
    std::string waitsFor;
  };
  // Backslashes count as slashes, so the first two paths are the same. After that the whole path
  // has to match: an added extension or another folder is enough to miss the asset.
  const Case cases[] = {
      {"UI/txt_note", "txt_note"},
      {"UI\\txt_note", "txt_note"},
      {"UI/txt_note.txt", ""},      // not the record's path: the store
      {"Prefab/txt_note", ""},      // another folder: the store
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resPath);
    AssetStripper::RefRes record{h, "note", c.resPath};
    // Called with null, Restore only writes down the name of a non-fixed asset. Nothing is loaded,
    // which the check after the loop confirms.
    record.Restore(nullptr);
    EXPECT_EQ(record.assetName, c.waitsFor);
  }
  EXPECT_FALSE(AssetManager::GetAsset("txt_note")) << "marking loads nothing";
}

}  // namespace
}  // namespace orlith::test
