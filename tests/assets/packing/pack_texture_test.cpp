// The packer's face: settings, Add and Remove, and rebuilds over stepped frames.

#include "assets/packing/pack_texture.h"

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/core/asset_hooks.h"
#include "assets/core/asset_manager.h"
#include "assets/packing/asset_packing_startup.h"
#include "assets/packing/packer_state.h"
#include "platform/engine/scene_manager.h"
#include "tests/assets/packing/packing_fixture.h"

namespace orlith::test {
namespace {

TEST_F(PackingTest, SettingsRoundClampAndRequestRebuilds) {
  enum Setting { Size, MaxSize, Pad, Qty };
  struct Case {
    Setting setting;
    int32_t value;
    int32_t stored;
    bool rebuild;
  };
  // Sizes go to the nearest power of two and then into their range: 1500 is below the midpoint
  // 1536 and becomes 1024, 1600 becomes 2048, and 3 ends at the lower limit 8. A size stored below
  // its upper limit asks for a rebuild, padding never does, and the page count does so when
  // lowered but not when raised. The INT_MIN and INT_MAX rows guard the rounding, since the next
  // power above INT_MAX does not fit an int32_t.
  const Case cases[] = {
      {Size, 4096, 2048, false},  {Size, 512, 1024, true},     {Size, 2048, 2048, false},
      {Size, 1500, 1024, true},   {Size, 1600, 2048, false},   {Size, INT_MIN, 1024, true},
      {Size, INT_MAX, 2048, false},
      {MaxSize, 3, 8, true},      {MaxSize, 1000, 512, false}, {MaxSize, 100, 128, true},
      {MaxSize, INT_MIN, 8, true}, {MaxSize, INT_MAX, 512, false},
      {Pad, 20, 8, false},        {Pad, -5, 0, false},         {Pad, 3, 3, false},
      {Pad, INT_MIN, 0, false},   {Pad, INT_MAX, 8, false},
      {Qty, 0, 1, true},          {Qty, 12, 8, false},         {Qty, 4, 4, false},
      {Qty, INT_MIN, 1, true},    {Qty, INT_MAX, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " value " << c.value);
    // Each row is judged against the default settings, and a request left pending by the row
    // before would hide the answer.
    PackTexture::ResetForTests();
    int32_t stored = 0;
    switch (c.setting) {
      case Size: PackTexture::SetPackTextureSize(c.value), stored = PackTexture::PackTextureSize(); break;
      case MaxSize: PackTexture::SetTextureMaxSize(c.value), stored = PackTexture::TextureMaxSize(); break;
      case Pad: PackTexture::SetPadding(c.value), stored = PackTexture::Padding(); break;
      case Qty: PackTexture::SetMaxPackQty(c.value), stored = PackTexture::MaxPackQty(); break;
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(PackTexture::RebuildPending(), c.rebuild);
  }
}

TEST_F(PackingTest, RotationNeedsItsShader) {
  engine::Shader::SetMissingForTest("Orlith/Texture Pack (Rotation)");
  PackTexture::SetAllowRotation(true);
  EXPECT_FALSE(PackTexture::AllowRotation());
  EXPECT_TRUE(Logged("Shader[Orlith/Texture Pack (Rotation)] can not find, PackTexture.AllowRotation not allowed"));
  engine::Shader::SetMissingForTest("");
  // A refusal does not stick: the shader is looked for again on each attempt to switch rotation
  // on.
  PackTexture::SetAllowRotation(true);
  EXPECT_TRUE(PackTexture::AllowRotation());
}

TEST_F(PackingTest, AddRefusesWhatItCannotPack) {
  PackTexture::SetTextureMaxSize(512);
  // One side over the limit is enough to be refused, however small the other is.
  TestHolder* big = NewHolder(PatternTexture(600, 10));
  TestHolder* none = NewHolder({});
  TestHolder* unwilling = NewHolder(PatternTexture(10, 10));
  unwilling->wants = false;
  EXPECT_FALSE(PackTexture::Add(nullptr));
  EXPECT_FALSE(PackTexture::Add(big));
  EXPECT_FALSE(PackTexture::Add(none));
  EXPECT_FALSE(PackTexture::Add(unwilling));
  EXPECT_TRUE(big->told.empty()) << "not registered: nothing to tell";
  EXPECT_EQ(PackTexture::RegisteredCount(), 0);
  // A registered holder whose texture grows too large is dropped and told so.
  big->tex = PatternTexture(10, 10);
  ASSERT_TRUE(PackTexture::Add(big));
  big->tex = PatternTexture(600, 10);
  // This differs from the refusals above: the holder is registered and still draws with its old
  // transform, so it must be told that its place is gone.
  EXPECT_FALSE(PackTexture::Add(big));
  EXPECT_EQ(big->last().index, -1);
  EXPECT_EQ(big->last().m2d, PackTexture::MATRIX_ZERO);
  EXPECT_EQ(PackTexture::RegisteredCount(), 0);
}

// A holder whose texture() throws never makes Add throw: the fault is logged and
// the add refused, whether it is the holder added or one met by the add's trim.
TEST_F(PackingTest, AFaultyHolderIsLoggedAndRefusedNeverRaised) {
  struct Case {
    const char* what;
    bool faultyIsAdded;
  };
  const Case cases[] = {{"the holder added", true}, {"a packed holder the trim checks", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackTexture::ResetForTests();
    log_.clear();
    // One page of 1024 filled by four 512 textures, so the next add must trim.
    PackTexture::SetPackTextureSize(1024);
    PackTexture::SetMaxPackQty(1);
    // Padding must be 0 for four textures to fill the page. With one pixel each, two blocks side
    // by side would need 2 * 513 = 1026 of the 1024 columns.
    PackTexture::SetPadding(0);
    // The smaller size and page count ask for a rebuild, and Add would return false until it has
    // run.
    Step();
    std::vector<TestHolder*> packed;
    for (int i = 0; i < 4; ++i) {
      packed.push_back(NewHolder(engine::Texture2D::Create(512, 512, engine::TextureFormat::RGBA32, false)));
      ASSERT_TRUE(PackTexture::Add(packed.back()));
    }
    TestHolder* added = NewHolder(engine::Texture2D::Create(512, 512, engine::TextureFormat::RGBA32, false));
    (c.faultyIsAdded ? added : packed[0])->throwOnTexture = true;
    // It starts as true so that an exception, which would skip the assignment, also fails the
    // check below.
    bool result = true;
    EXPECT_NO_THROW(result = PackTexture::Add(added));
    EXPECT_FALSE(result);
    EXPECT_TRUE(Logged("texture fault"));
    EXPECT_TRUE(added->told.empty());
    // The packer goes on: a sound holder of a packed texture is still taken.
    TestHolder* again = NewHolder(packed[1]->tex);
    EXPECT_TRUE(PackTexture::Add(again));
    // The page is full, so this add can only succeed by joining the entry that already holds the
    // texture. The equal transform shows that it did.
    EXPECT_EQ(again->last().m2d, packed[1]->last().m2d);
  }
}

TEST_F(PackingTest, RemoveTellsOnlyRegisteredHolders) {
  TestHolder* h = NewHolder(PatternTexture(10, 10));
  // Removing a holder that was never added is allowed and silent; only the later Remove, after an
  // Add, sends index -1.
  PackTexture::Remove(h);
  EXPECT_TRUE(h->told.empty());
  ASSERT_TRUE(PackTexture::Add(h));
  PackTexture::Remove(h);
  EXPECT_EQ(h->last().index, -1);
  EXPECT_EQ(PackTexture::RegisteredCount(), 0);
}

TEST_F(PackingTest, TexturesAndPageChangesAreReported) {
  std::vector<bool> calls;
  PackTexture::onPackTextureChanged() = [&](bool rebuild) { calls.push_back(rebuild); };
  EXPECT_EQ(PackTexture::FirstTexture(), nullptr);
  EXPECT_EQ(PackTexture::GetTexture(-1), nullptr);
  // Valid indices run from 0 to MaxPackQty - 1; one step outside on either side gives null, not a
  // failure.
  EXPECT_EQ(PackTexture::GetTexture(PackTexture::MaxPackQty()), nullptr);
  TestHolder* h = NewHolder(PatternTexture(10, 10));
  ASSERT_TRUE(PackTexture::Add(h));
  // The listener hears about pages, not textures: false means that a page was made outside a
  // rebuild.
  EXPECT_EQ(calls, std::vector<bool>{false});
  ASSERT_NE(PackTexture::FirstTexture(), nullptr);
  // The list has a slot for each allowed page, so it holds 4 although only one page exists, and
  // callers must expect null in it.
  EXPECT_EQ(PackTexture::GetAllTexture().size(), 4u);
  ASSERT_TRUE(PackTexture::Add(NewHolder(PatternTexture(10, 10))));
  EXPECT_EQ(calls, std::vector<bool>{false}) << "no new page, no call";
}

// Native listeners hear first, in order; a throw is logged and the rest still hear;
// a script's assignment of the slot replaces only the slot.
TEST_F(PackingTest, PageListenersAreToldBeforeTheScriptSlot) {
  std::vector<std::string> order;
  const int32_t a = PackTexture::AddPageListener([&](bool) { order.push_back("a"); });
  // The faulty listener sits between two sound ones, so the order checked below also shows that
  // the walk goes on past a throw.
  const int32_t broken = PackTexture::AddPageListener([&](bool) {
    order.push_back("broken");
    throw std::runtime_error("listener fault");
  });
  const int32_t b = PackTexture::AddPageListener([&](bool rebuild) { order.push_back(rebuild ? "b rebuild" : "b"); });
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  PackTexture::onPackTextureChanged() = [&](bool) { order.push_back("slot"); };
  ASSERT_TRUE(PackTexture::Add(NewHolder(PatternTexture(10, 10))));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "broken", "b", "slot"}));
  EXPECT_TRUE(Logged("listener fault"));

  order.clear();
  PackTexture::RemovePageListener(broken);
  PackTexture::RemovePageListener(12345);  // unknown: ignored
  // An empty slot must be skipped when the native listeners are called, as the rebuild below does.
  PackTexture::onPackTextureChanged() = nullptr;
  PackTexture::ReBuild();
  Step();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b rebuild"}));
  // The listeners capture the local order by reference and are kept outside this test, so they
  // have to go before it returns.
  PackTexture::RemovePageListener(a);
  PackTexture::RemovePageListener(b);
}

TEST_F(PackingTest, RequestsCoalesceIntoOneRebuildAtTheEndOfTheFrame) {
  int rebuilds = 0;
  // Only calls with true count, as a bool adds 1 or 0; pages made by a plain Add would not disturb
  // the sum.
  PackTexture::onPackTextureChanged() = [&](bool rebuild) { rebuilds += rebuild; };
  PackTexture::ReBuild();
  PackTexture::ReBuild();
  EXPECT_TRUE(PackTexture::RebuildPending());
  Step();
  EXPECT_FALSE(PackTexture::RebuildPending());
  EXPECT_EQ(rebuilds, 1);
  // After a rebuild, requests wait until something is allocated.
  PackTexture::ReBuild();
  // Nothing was placed since the last rebuild, so another one could not change the layout and the
  // request is dropped.
  EXPECT_FALSE(PackTexture::RebuildPending());
  ASSERT_TRUE(PackTexture::Add(NewHolder(PatternTexture(8, 8))));
  // Placing a texture has lowered the tag, and the next request is taken again.
  EXPECT_FALSE(PackTexture::RebuildTag());
  PackTexture::ReBuild();
  EXPECT_TRUE(PackTexture::RebuildPending());
}

TEST_F(PackingTest, AddDuringAPendingRebuildIsPlacedByIt) {
  PackTexture::ReBuild();
  TestHolder* h = NewHolder(PatternTexture(16, 16));
  // False here does not mean refused. The holder is registered without being told anything, and
  // the rebuild at the end of the frame places it and tells it its page.
  EXPECT_FALSE(PackTexture::Add(h));
  EXPECT_TRUE(h->told.empty());
  Step();
  ASSERT_FALSE(h->told.empty());
  EXPECT_EQ(h->last().index, 0);
  // Adding a holder that already has its place succeeds again.
  EXPECT_TRUE(PackTexture::Add(h));
}

TEST_F(PackingTest, LoweringMaxPackQtyReleasesThePagesBeyond) {
  // At this size each texture fills a page of its own: padded it is 513 wide, and 1024 - 513 = 511
  // columns are too few for a second. Four adds therefore make four pages.
  PackTexture::SetPackTextureSize(1024);
  Step();
  std::vector<TestHolder*> hs;
  for (int i = 0; i < 4; ++i) hs.push_back(NewHolder(PatternTexture(512, 512, static_cast<uint8_t>(i))));
  for (TestHolder* h : hs) ASSERT_TRUE(PackTexture::Add(h));
  for (int i = 0; i < 4; ++i) ASSERT_NE(PackTexture::GetTexture(i), nullptr);
  PackTexture::SetMaxPackQty(2);
  EXPECT_TRUE(PackTexture::RebuildPending());
  Step();
  auto& packs = detail::Packer().packs;
  EXPECT_NE(packs[0]->texture(), nullptr);
  EXPECT_NE(packs[1]->texture(), nullptr);
  // The page objects stay in the list and only their textures are released, so a null texture
  // marks a page that is not in use.
  EXPECT_EQ(packs[2]->texture(), nullptr);
  EXPECT_EQ(packs[3]->texture(), nullptr);
  int placed = 0, dropped = 0;
  for (TestHolder* h : hs) (h->last().index >= 0 ? placed : dropped)++;
  EXPECT_EQ(placed, 2);
  EXPECT_EQ(dropped, 2);
  EXPECT_EQ(PackTexture::RegisteredCount(), 3) << "the placed two and the last that failed";
}

TEST_F(PackingTest, AfterLoweringMaxPackQtyAddUsesOnlyThePagesKept) {
  PackTexture::SetPackTextureSize(1024);
  Step();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PackTexture::Add(NewHolder(PatternTexture(512, 512, static_cast<uint8_t>(i)))));
  // Pages 2 and 3 at the front of the free-area order, as after a trim.
  auto& sp = detail::Packer().sortPacks;
  // The two swaps reverse the order of the four pages. Adds would then try pages 2 and 3 first if
  // the lower limit did not also take them out of this list.
  std::swap(sp[0], sp[3]);
  std::swap(sp[1], sp[2]);
  PackTexture::SetMaxPackQty(2);
  Step();
  // Fill what is left: every placement lands on a page that is kept.
  for (int i = 0; i < 12; ++i) {
    TestHolder* h = NewHolder(PatternTexture(300, 300, static_cast<uint8_t>(i)));
    // How many still fit does not matter, only where they land, so the loop ends at the first
    // refusal.
    if (!PackTexture::Add(h)) break;
    ASSERT_LT(h->last().index, 2) << "holder " << i;
    ASSERT_NE(PackTexture::GetTexture(h->last().index), nullptr);
  }
}

TEST_F(PackingTest, FullPagesRequestARebuildThatRepacksLargestFirst) {
  PackTexture::SetPackTextureSize(1024);
  PackTexture::SetMaxPackQty(1);
  Step();
  TestHolder* small = NewHolder(PatternTexture(100, 100));
  TestHolder* big = NewHolder(PatternTexture(512, 512));
  // Padded, this one needs 512 x 512. Beside the 513 wide block of the other large texture only
  // 511 columns remain, so the two can never share a page.
  TestHolder* big2 = NewHolder(PatternTexture(511, 511));
  ASSERT_TRUE(PackTexture::Add(small));
  ASSERT_TRUE(PackTexture::Add(big));
  // The small one came first and holds the corner with its 101 x 101 block, which pushes the large
  // one down to row 101.
  EXPECT_EQ(detail::Packer().entries.at(big->tex->GetInstanceID())->block, (RectBlock{0, 101, 513, 513}));
  EXPECT_FALSE(PackTexture::Add(big2)) << "no room: waits for the rebuild";
  EXPECT_TRUE(big2->told.empty());
  EXPECT_TRUE(PackTexture::RebuildPending());
  Step();
  // Largest first: big takes the corner; big2 fits neither pass, and the walk never
  // goes back for the small one behind it.
  EXPECT_EQ(big->last().index, 0);
  EXPECT_EQ(detail::Packer().entries.at(big->tex->GetInstanceID())->block, (RectBlock{0, 0, 513, 513}));
  EXPECT_EQ(big2->last().index, -1);
  // The small texture had a place before and would still fit, but it loses it: the rebuild works
  // from large to small and stops placing once one has failed.
  EXPECT_EQ(small->last().index, -1);
  EXPECT_EQ(PackTexture::RegisteredCount(), 2) << "the placed one and the last that failed";
}

TEST_F(PackingTest, ARebuildWithoutLiveHoldersReleasesEveryPage) {
  bool called = false;
  PackTexture::onPackTextureChanged() = [&](bool rebuild) { called = called || rebuild; };
  TestHolder* h = NewHolder(PatternTexture(10, 10));
  ASSERT_TRUE(PackTexture::Add(h));
  // Destroying the object leaves the holder registered without a Remove, so the rebuild itself has
  // to find that nobody is alive.
  engine::DestroyImmediate(h->gameObject());
  PackTexture::ReBuild();
  Step();
  // Listeners must hear of this rebuild too, since the page textures they may have kept are
  // released by it.
  EXPECT_TRUE(called);
  EXPECT_EQ(detail::Packer().packs[0]->texture(), nullptr);
  EXPECT_EQ(PackTexture::FirstTexture(), nullptr);
}

TEST_F(PackingTest, HoldersDestroyedOrFailingMidRebuildNeverStopIt) {
  // The three sizes fix the order of the rebuild as a, b, c. So b dies after the rebuild has begun
  // but before its turn.
  TestHolder* a = NewHolder(PatternTexture(40, 40));
  TestHolder* b = NewHolder(PatternTexture(20, 20));
  TestHolder* c = NewHolder(PatternTexture(10, 10));
  ASSERT_TRUE(PackTexture::Add(a));
  ASSERT_TRUE(PackTexture::Add(b));
  ASSERT_TRUE(PackTexture::Add(c));
  bool called = false;
  PackTexture::onPackTextureChanged() = [&](bool rebuild) { called = called || rebuild; };
  // a is placed first (largest); when told, it destroys b and throws.
  a->onTold = [&](int32_t) {
    engine::DestroyImmediate(b->gameObject());
    throw std::runtime_error("listener fault");
  };
  // Taken after the adds, so any message sent to b once it is destroyed shows up as a higher
  // count.
  const size_t toldB = b->told.size();
  PackTexture::ReBuild();
  Step();
  EXPECT_TRUE(called);
  EXPECT_TRUE(Logged("listener fault"));
  EXPECT_EQ(b->told.size(), toldB);
  EXPECT_EQ(c->last().index, 0);
  // a and c are left. Throwing while being told does not cost a its registration.
  EXPECT_EQ(PackTexture::RegisteredCount(), 2);
}

TEST_F(PackingTest, ALostRebuildObjectDoesNotBlockAdd) {
  PackTexture::ReBuild();
  ASSERT_TRUE(PackTexture::RebuildPending());
  engine::DestroyImmediate(detail::Packer().rebuild.Get());
  // The answer depends on the rebuild object being alive. A flag alone would stay set after the
  // object is lost and hold back every later Add.
  EXPECT_FALSE(PackTexture::RebuildPending());
  EXPECT_TRUE(PackTexture::Add(NewHolder(PatternTexture(10, 10))));
}

TEST_F(PackingTest, AFullReleasePassReachesReBuild) {
  InstallAssetPacking();
  ASSERT_TRUE(PackTexture::Add(NewHolder(PatternTexture(10, 10))));
  AssetManager::ReleaseAsset(AssetManager::ASSET_RELEASE_THRESHOLD);
  EXPECT_TRUE(PackTexture::RebuildPending());
  // The hook and the asset manager's state are global and would reach into the tests that follow.
  AssetHooks::ReBuildPackTexture() = nullptr;
  detail::ResetAssetManager();
}

TEST_F(PackingTest, APendingRebuildSurvivesASceneLoad) {
  engine::SceneManager::RegisterScene("PackingNext", [](engine::Scene&) {});
  bool called = false;
  PackTexture::onPackTextureChanged() = [&](bool rebuild) { called = called || rebuild; };
  TestHolder* h = NewHolder(PatternTexture(10, 10));
  // The holder has to outlive the scene change as well, or the rebuild would find nobody to place.
  engine::DontDestroyOnLoad(h->gameObject());
  PackTexture::ReBuild();
  // The add is only registered here; its index of 0 below can come from nothing but the rebuild
  // that survived the load.
  EXPECT_FALSE(PackTexture::Add(h));
  engine::SceneManager::LoadScene("PackingNext");
  // Two frames give both the scene load and the rebuild time to run.
  Step(2);
  EXPECT_TRUE(called);
  EXPECT_EQ(h->last().index, 0);
}

TEST_F(PackingTest, AFailedRebuildStillTakesRequests) {
  TestHolder* h = NewHolder(PatternTexture(10, 10));
  ASSERT_TRUE(PackTexture::Add(h));
  bool called = false;
  PackTexture::onPackTextureChanged() = [&](bool rebuild) { called = called || rebuild; };
  // Set after the add, so the fault first appears when the rebuild asks the holder for its
  // texture.
  h->throwOnTexture = true;
  PackTexture::ReBuild();
  Step();
  EXPECT_TRUE(Logged("texture fault"));
  EXPECT_FALSE(called) << "no success to report";
  EXPECT_FALSE(PackTexture::RebuildTag());
  EXPECT_FALSE(PackTexture::RebuildPending());
  // After a successful rebuild this request would be dropped until something new is placed. After
  // a failed one it must be taken at once, or the pages could stay unbuilt.
  PackTexture::ReBuild();
  EXPECT_TRUE(PackTexture::RebuildPending());
}

TEST_F(PackingTest, PagesDumpAsPng) {
  PackTexture::SetPackTextureSize(1024);
  Step();
  ASSERT_TRUE(PackTexture::Add(NewHolder(PatternTexture(10, 10))));
  std::vector<uint8_t> png = PackTexture::FirstTexture()->EncodeToPNG();
  // A PNG starts with a signature of 8 bytes, so anything longer holds more than the signature.
  ASSERT_GT(png.size(), 8u);
  // The starting size does not matter, because LoadImage takes on the size of the picture.
  auto back = engine::Texture2D::Create(1, 1);
  ASSERT_TRUE(back->LoadImage(png));
  // PNG is lossless, so the pixels must match exactly. The comparison by position also shows that
  // the rows are not written upside down.
  EXPECT_EQ(back->GetPixels32(), PackTexture::FirstTexture()->ReadPixels());
}

}  // namespace
}  // namespace orlith::test
