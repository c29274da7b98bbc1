// Pages and entries: placement through a page, trimming, the pixels drawn and the
// transform told, device loss and failed creation.

#include "assets/packing/pack.h"

#include <cmath>
#include <functional>
#include <string_view>

#include "assets/packing/packer_state.h"
#include "platform/engine/render/rasterizer.h"
#include "tests/assets/packing/packing_fixture.h"

namespace orlith::test {
namespace {

using engine::Color32;

// Every source texel, sampled on the page through m2d at its centre, is itself.
void ExpectMapped(const engine::RenderTexture& page, const engine::Texture2D& src, const Matrix2D& m2d) {
  // ReadPixels returns rows from the bottom up, the same way UVs run, so the index below needs no
  // flip. The ASSERT macros in this helper only return from the helper; the calling test runs on
  // after a failure.
  const std::vector<Color32> px = page.ReadPixels();
  ASSERT_TRUE(page.IsCreated());
  ASSERT_EQ(px.size(), static_cast<size_t>(page.width()) * static_cast<size_t>(page.height()));
  for (int32_t y = 0; y < src.height(); ++y) {
    for (int32_t x = 0; x < src.width(); ++x) {
      // The half texel aims at the centre, which keeps the floor below away from a boundary.
      // Column 0 of a 100 wide texture at the left edge of a 2048 page gives 0.005 * 100 / 2048,
      // which is page pixel 0.5 and floors to 0.
      engine::Vector2 uv((static_cast<float>(x) + 0.5f) / static_cast<float>(src.width()),
                         (static_cast<float>(y) + 0.5f) / static_cast<float>(src.height()));
      engine::Vector2 p = m2d.MultiplyPoint2x3(uv);
      const int32_t px0 = static_cast<int32_t>(std::floor(p.x * static_cast<float>(page.width())));
      const int32_t py0 = static_cast<int32_t>(std::floor(p.y * static_cast<float>(page.height())));
      // This has to come before the lookup: a wrong transform can point off the page, and px is
      // indexed without a bounds check.
      ASSERT_TRUE(px0 >= 0 && px0 < page.width() && py0 >= 0 && py0 < page.height()) << p.x << "," << p.y;
      ASSERT_EQ(px[static_cast<size_t>(py0) * static_cast<size_t>(page.width()) + static_cast<size_t>(px0)],
                src.GetPixel32(x, y))
          << "source texel " << x << "," << y;
    }
  }
}

// Pixels outside the rectangle (pixels, y down) stay the cleared black.
void ExpectOnlyInside(const engine::RenderTexture& page, const engine::Rect& r) {
  std::vector<Color32> px = page.ReadPixels();
  for (int32_t y = 0; y < page.height(); ++y) {
    for (int32_t x = 0; x < page.width(); ++x) {
      // The rectangle counts rows from the top and the pixels from the bottom. On a page 64 high,
      // pixel row 63 is rectangle row 0.
      const int32_t top = page.height() - 1 - y;  // y down
      const bool inside = x >= r.x && x < r.x + r.width && top >= r.y && top < r.y + r.height;
      Color32 c = px[static_cast<size_t>(y) * static_cast<size_t>(page.width()) + static_cast<size_t>(x)];
      const bool black = c == Color32(0, 0, 0, 255);
      // This works both ways: outside must be black and inside must not be. The source may
      // therefore hold no opaque black texel, and the page must have been cleared before the draw.
      ASSERT_EQ(black, !inside) << "pixel " << x << "," << top << " (y down)";
    }
  }
}

TEST_F(PackingTest, FirstEntryOnAnEmptyPage) {
  Pack page(0, 2048);
  auto e = page.Insert(7, 100, 50, false);
  ASSERT_TRUE(e);
  // The block is one pixel wider and higher than the drawn rectangle. That padding lies on the
  // right and at the bottom, so the picture itself starts at the block's corner.
  EXPECT_EQ(e->block, (RectBlock{0, 0, 101, 51}));
  EXPECT_EQ(e->drawRect, engine::Rect(0, 0, 100, 50));
  EXPECT_FALSE(e->isRotation);
  EXPECT_EQ(e->area, 101 * 51);
  EXPECT_EQ(page.spaceArea(), 2048 * 2048 - 101 * 51);
  // The free rectangles are as large as they can be and overlap: 2048 - 51 = 1997 rows below the
  // block and 2048 - 101 = 1947 columns beside it share the lower right corner. Their areas added
  // up would count that corner twice, so spaceArea can't be taken from them.
  EXPECT_EQ(std::vector<RectBlock>(page.space().free().begin(), page.space().free().end()),
            (std::vector<RectBlock>{{0, 51, 2048, 1997}, {101, 0, 1947, 2048}}));
  // Upright: the transform straight from the block's place and size.
  EXPECT_EQ(e->m2d, Matrix2D::TRS(0, 1 - 50.0f / 2048, 100.0f / 2048, 50.0f / 2048, 0));
}

TEST_F(PackingTest, EntriesListLargerRectanglesFirst) {
  // The sizes arrive as 10, 40, 20, so the second entry has to go in front of the head and the
  // third between two others.
  Pack page(0, 1024);
  page.Insert(1, 10, 10, false);
  page.Insert(2, 40, 40, false);
  page.Insert(3, 20, 20, false);
  std::vector<int32_t> order;
  for (auto e = page.firstEntry(); e; e = e->next) order.push_back(e->texID);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 1}));
}

TEST_F(PackingTest, TrimFreesOnlyAboveATenthOfThePage) {
  // Page 100 x 100; a holderless entry of 40 x 25 (with padding) is exactly a tenth.
  struct Case {
    int32_t w, h;
    bool trims;
  };
  // With one pixel of padding, 39 x 24 takes 40 * 25 = 1000 of the 10000 pixels, which is a tenth
  // and not above it. 40 x 24 takes 41 * 25 = 1025 and crosses the limit.
  const Case cases[] = {{39, 24, false}, {40, 24, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    PackTexture::ResetForTests();
    auto& entries = detail::Packer().entries;
    Pack page(0, 100);
    auto dead = page.Insert(5, c.w, c.h, false);
    ASSERT_TRUE(dead);
    // The page is used directly here, so the entry is put in the packer's map by hand. The count
    // below can then show that Trim takes it out.
    entries[5] = dead;
    EXPECT_EQ(page.Trim(), c.trims);
    EXPECT_FALSE(page.firstEntry()) << "unlinked either way";
    EXPECT_EQ(entries.count(5), 0u) << "dropped either way";
    if (c.trims) {
      EXPECT_EQ(page.spaceArea(), 100 * 100);
      // One rectangle must cover the whole page again; leftovers of the old split would have the
      // right area but refuse a large texture.
      EXPECT_EQ(std::vector<RectBlock>(page.space().free().begin(), page.space().free().end()),
                (std::vector<RectBlock>{{0, 0, 100, 100}}));
    } else {
      // Below the limit the entry is gone but its space stays taken: 10000 - 1000 = 9000 remain
      // free.
      EXPECT_EQ(page.spaceArea(), 100 * 100 - (c.w + 1) * (c.h + 1));
    }
  }
}

TEST_F(PackingTest, TrimKeepsLiveEntriesInPlaceAndRedrawsThem) {
  PackTexture::SetPackTextureSize(1024);
  // The new size asks for a rebuild, and Add places nothing while one is pending. Stepping a frame
  // runs it first.
  Step();
  auto texA = PatternTexture(300, 300, 1);
  TestHolder* live = NewHolder(texA);
  TestHolder* gone = NewHolder(PatternTexture(400, 400, 2));
  // The texture that will die goes in first, so the live one does not start in the corner and a
  // repack would move it. 400 * 400 = 160000 pixels are above a tenth of the page, about 104858,
  // so Trim does free them.
  ASSERT_TRUE(PackTexture::Add(gone));
  ASSERT_TRUE(PackTexture::Add(live));
  const Matrix2D before = live->last().m2d;
  engine::DestroyImmediate(gone->gameObject());
  auto& page = *detail::Packer().packs[0];
  ASSERT_TRUE(page.Trim());
  EXPECT_EQ(page.firstEntry()->texID, texA->GetInstanceID());
  // The holder keeps using the transform it was told earlier, so a trim must not move its entry.
  EXPECT_EQ(live->last().m2d, before);
  ExpectMapped(*page.texture(), *texA, before);
}

TEST_F(PackingTest, UprightDrawMapsTheSourceAndStaysInItsRectangle) {
  auto tex = PatternTexture(100, 50);
  TestHolder* h = NewHolder(tex);
  ASSERT_TRUE(PackTexture::Add(h));
  ASSERT_EQ(h->last().index, 0);
  const engine::RenderTexture& page = *PackTexture::GetTexture(0);
  ExpectMapped(page, *tex, h->last().m2d);
  // A new page is cleared by the built-in black only through a discard; Add draws
  // without one, so clear it and draw again through a repaint to check the edges.
  auto entry = detail::Packer().entries.at(tex->GetInstanceID());
  {
    DrawScope scope(PackTexture::GetTexture(0), true);
    entry->Repaint();
  }
  ExpectOnlyInside(page, entry->drawRect);
}

TEST_F(PackingTest, TurnedDrawMapsTheSourceThroughTheTurnedTransform) {
  PackTexture::SetAllowRotation(true);
  // The setter refuses when the rotation shader is missing, and everything below would then fail
  // for the wrong reason.
  ASSERT_TRUE(PackTexture::AllowRotation());
  Pack page(3, 64);
  page.Allocation({11, 0, 53, 64});  // leaves only (0, 0, 11, 64)
  auto tex = PatternTexture(40, 10);
  // Padded, the texture needs 41 x 11. The free strip is only 11 wide, so it fits turned, as 11 x
  // 41, and not upright.
  auto e = page.Insert(tex->GetInstanceID(), 40, 10, false);
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->isRotation);
  EXPECT_EQ(e->block, (RectBlock{0, 0, 11, 41}));
  EXPECT_EQ(e->drawRect, engine::Rect(0, 0, 10, 40));
  {
    // The scope clears the page to black, which ExpectOnlyInside relies on, and its block ends
    // before the pixels are read. The draw is made directly because this entry has no holder, and
    // Repaint drops such entries.
    DrawScope scope(page.texture(), true);
    DrawIntoPage(e->drawRect, tex.Get(), e->material());
  }
  ExpectMapped(*page.texture(), *tex, e->m2d);
  ExpectOnlyInside(*page.texture(), e->drawRect);
  // Every corner of the holder's UV square lands on the rectangle, not beside it.
  for (engine::Vector2 uv : {engine::Vector2(0, 0), engine::Vector2(1, 0), engine::Vector2(0, 1), engine::Vector2(1, 1)}) {
    engine::Vector2 p = e->m2d.MultiplyPoint2x3(uv);
    // The turned rectangle is 10 x 40 on a page of 64, so x runs from 0 to 0.15625 and y from
    // 0.375 to 1. The margin allows for float rounding in the turn.
    EXPECT_TRUE(p.x >= -1e-6f && p.x <= 10.0f / 64 + 1e-6f) << p.x;
    EXPECT_TRUE(p.y >= 1 - 40.0f / 64 - 1e-6f && p.y <= 1 + 1e-6f) << p.y;
  }
}

TEST_F(PackingTest, ASecondHolderOfTheSameTextureDrawsNothing) {
  auto tex = PatternTexture(20, 20);
  TestHolder* a = NewHolder(tex);
  TestHolder* b = NewHolder(tex);
  ASSERT_TRUE(PackTexture::Add(a));
  engine::RenderTexture* page = PackTexture::GetTexture(0);
  // The marker overwrites one pixel inside the area already drawn. A second draw of the texture
  // would paint over it, so its survival shows that there was none.
  const Color32 marker(1, 2, 3, 4);
  (*page->writablePixels())[static_cast<size_t>(page->height() - 1) * page->width()] = marker;  // top-left
  ASSERT_TRUE(PackTexture::Add(b));
  EXPECT_EQ(page->ReadPixels()[static_cast<size_t>(page->height() - 1) * page->width()], marker);
  EXPECT_EQ(b->last().index, a->last().index);
  EXPECT_EQ(b->last().m2d, a->last().m2d);
  // Both holders share the one entry kept under the texture's instance ID.
  EXPECT_EQ(detail::Packer().entries.at(tex->GetInstanceID())->refCount(), 2);
}

TEST_F(PackingTest, RepaintWithoutHoldersDropsTheEntryAndDrawsNothing) {
  auto tex = PatternTexture(20, 20);
  TestHolder* a = NewHolder(tex);
  ASSERT_TRUE(PackTexture::Add(a));
  // Held here because Repaint takes the entry out of the map while the test is still using it.
  auto entry = detail::Packer().entries.at(tex->GetInstanceID());
  engine::DestroyImmediate(a->gameObject());
  engine::RenderTexture* page = PackTexture::GetTexture(0);
  {
    DrawScope scope(page, true);
    entry->Repaint();
  }
  EXPECT_EQ(detail::Packer().entries.count(tex->GetInstanceID()), 0u);
  for (Color32 c : page->ReadPixels()) ASSERT_EQ(c, Color32(0, 0, 0, 255));
}

TEST_F(PackingTest, DeviceLossIsRepairedByCheckTexture) {
  auto tex = PatternTexture(30, 20);
  TestHolder* h = NewHolder(tex);
  ASSERT_TRUE(PackTexture::Add(h));
  // The same pointer is used before and after the loss: the page is created again in place, not
  // replaced by another object.
  engine::RenderTexture* page = PackTexture::GetTexture(0);
  engine::RenderTexture::LoseAllContents();
  EXPECT_FALSE(page->IsCreated());
  PackTexture::CheckTexture();
  ASSERT_TRUE(page->IsCreated());
  ExpectMapped(*page, *tex, h->last().m2d);
}

TEST_F(PackingTest, AFaultyHolderInTheRepairIsLoggedAndTheOthersRepainted) {
  auto bad = PatternTexture(30, 20);
  auto good = PatternTexture(20, 30);
  TestHolder* faulty = NewHolder(bad);
  TestHolder* sound = NewHolder(good);
  ASSERT_TRUE(PackTexture::Add(faulty));
  ASSERT_TRUE(PackTexture::Add(sound));
  engine::RenderTexture* page = PackTexture::GetTexture(0);
  engine::RenderTexture::LoseAllContents();
  // The fault starts only after both adds, so the faulty holder is already packed when the repair
  // asks it for its texture.
  faulty->throwOnTexture = true;
  EXPECT_NO_THROW(PackTexture::CheckTexture());
  EXPECT_TRUE(Logged("texture fault"));
  ASSERT_TRUE(page->IsCreated());
  ExpectMapped(*page, *good, sound->last().m2d);
}

TEST_F(PackingTest, AFailedCreationLeavesNoFreeSpace) {
  // This must come before the constructor, which creates the page's texture. Only one creation
  // fails, so the later Init succeeds.
  engine::RenderTexture::FailNextCreate();
  Pack page(0, 128);
  // With no free rectangle left, Insert finds no place and nothing is put on a page that has no
  // texture.
  EXPECT_EQ(page.space().count(), 0);
  EXPECT_FALSE(page.Insert(1, 10, 10, true));
  EXPECT_TRUE(Logged("can not be created"));
  // The page is made again (same size: the texture is kept) and works.
  page.Init(128);
  EXPECT_TRUE(page.Insert(1, 10, 10, true));
}

}  // namespace
}  // namespace orlith::test

namespace orlith::test {
namespace {

// A page is sampled by the rasteriser like any texture: a quad over the target
// with the holder's UVs mapped through m2d shows the source.
TEST_F(PackingTest, TheRasteriserSamplesAPageThroughTheHoldersTransform) {
  auto tex = PatternTexture(8, 8);
  TestHolder* h = NewHolder(tex);
  ASSERT_TRUE(PackTexture::Add(h));
  const Matrix2D m = h->last().m2d;
  engine::DrawItem item;
  item.vertices = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}};
  item.indices = {0, 1, 2, 0, 2, 3};
  // The corners follow the order of the vertices above, around the quad; any other order would
  // twist the picture.
  for (engine::Vector2 uv : {engine::Vector2(0, 0), engine::Vector2(1, 0), engine::Vector2(1, 1), engine::Vector2(0, 1)}) {
    engine::Vector2 p = m.MultiplyPoint2x3(uv);
    item.uv0.push_back({p.x, p.y, 0, 0});
  }
  item.texture = engine::Ref<engine::Texture>(PackTexture::GetTexture(0));
  // Point filtering returns a single texel unblended, so the colours can be compared exactly.
  item.texture->set_filterMode(engine::FilterMode::Point);
  engine::RenderTarget target(8, 8, Color32(0, 0, 0, 255));
  engine::Rasterize(item, target);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(target.At(x, y), tex->GetPixel32(x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace orlith::test

namespace orlith::test {
namespace {

TEST_F(PackingTest, AReferenceTurnsInvalidWhenItsHolderMovesOn) {
  struct Case {
    const char* what;
    std::function<void(TestHolder*)> change;
  };
  // The last two changes happen in the holder alone, with no call to the packer. CheckRefs has to
  // ask the holder what it shows now instead of trusting what was registered.
  const Case cases[] = {
      {"kept", [](TestHolder*) {}},
      {"destroyed", [](TestHolder* h) { engine::DestroyImmediate(h->gameObject()); }},
      {"removed", [](TestHolder* h) { PackTexture::Remove(h); }},
      {"shows another texture", [](TestHolder* h) { h->tex = PatternTexture(4, 4); }},
      {"lost its texture", [](TestHolder* h) { h->tex = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackTexture::ResetForTests();
    auto tex = PatternTexture(6, 6);
    TestHolder* h = NewHolder(tex);
    ASSERT_TRUE(PackTexture::Add(h));
    auto entry = detail::Packer().entries.at(tex->GetInstanceID());
    c.change(h);
    // Comparing through string_view compares the text; two plain char pointers would be compared
    // by address.
    EXPECT_EQ(entry->CheckRefs(), std::string_view(c.what) == "kept");
  }
}

TEST_F(PackingTest, InitKeepsATextureOfTheSameSize) {
  Pack page(0, 64);
  // This reference lets the test look at the old texture after Init has replaced and destroyed it.
  engine::Ref<engine::RenderTexture> first(page.texture());
  page.Insert(1, 10, 10, false);
  // The same size keeps the texture object but still empties the page: the entries go and the
  // whole area is free again.
  page.Init(64);
  EXPECT_EQ(page.texture(), first.Raw());
  EXPECT_FALSE(page.firstEntry());
  EXPECT_EQ(page.spaceArea(), 64 * 64);
  page.Init(128);
  EXPECT_NE(page.texture(), first.Raw());
  EXPECT_TRUE(first.Raw()->destroyed());
  EXPECT_EQ(page.texture()->width(), 128);
  page.Dispose();
  EXPECT_EQ(page.texture(), nullptr);
  EXPECT_EQ(page.memUseage(), 0);
}

}  // namespace
}  // namespace orlith::test
