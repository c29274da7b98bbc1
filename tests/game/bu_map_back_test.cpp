// The battle background: tiling by fractional counts, its refusals, pixel-perfect
// sizing, the parallax binder, and one drawn frame against a stored PNG.
#include "game/battle/bu_map_back.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/assets/texture.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "tests/game/battle_atlas.h"
#include "tests/platform/toolkit/toolkit_fixture.h"
#include "tests/support/png_frame.h"
#include "tests/support/temp_dir.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Color32;

// Builds a tiled background over a tiny two-colour atlas and checks the quads, uvs, sizes and
// pixels that come out. Geometry is refilled by Frame, so a changed count shows only after the
// next one. Error logs are gathered in errors_, which tells a refused count from one that quietly
// draws nothing. The binder tests at the end use no atlas and step a player of their own.
class BU_MapBackTest : public toolkit::testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    engine::SetMainThread();
    // Left half red, right half blue, drawn pixel for pixel.
    toolkit::SpriteData wide = test::AtlasSprite("wide", 0, 33, 5);
    // Padding counts towards a tile's size: this sprite is 5 + 1 = 6 high when made pixel perfect.
    wide.paddingTop = 1;
    test::BattleAtlas made = test::MakeBattleAtlas(4, 2, [](int x, int) { return x < 2 ? Color::red : Color::blue; },
                                                   {test::AtlasSprite("halves", 0, 4, 2), wide});
    atlas_ = made.atlas;
    panel_ = MakePanel();
    logId_ = engine::Log::AddMainThreadHandler([this](std::string_view m, std::string_view, engine::LogType t) {
      if (t == engine::LogType::Error) errors_.emplace_back(m);
    });
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be gone before errors_ is.
    engine::Log::RemoveHandler(logId_);
    ToolkitFixture::TearDown();
  }

  BU_MapBack* Back(int w, int h, float countX, float countY = 1) {
    BU_MapBack* back = MakeWidget<BU_MapBack>(panel_->transform(), {0, 0}, w, h);
    back->set_atlas(atlas_);
    back->set_CountX(countX);
    back->set_CountY(countY);
    return back;
  }
  // The quads' (left, right, right uv) of the last fill, bottom row only.
  struct Column {
    float left, right, uRight;
    bool operator==(const Column&) const = default;
  };
  std::vector<Column> Columns(const BU_MapBack& back) {
    const auto& v = back.geometry().verts();
    const auto& uv = back.geometry().uvs();
    std::vector<Column> out;
    // Four vertices make a quad, with q the lower left corner and q + 2 the one opposite. Writing
    // the bound as q + 3 < size keeps an empty buffer from wrapping round.
    for (size_t q = 0; q + 3 < v.size(); q += 4) {
      if (v[q].y != 0) continue;
      out.push_back({v[q].x, v[q + 2].x, uv[q + 2].x});
    }
    return out;
  }

  engine::Ref<toolkit::Atlas> atlas_;
  toolkit::Panel* panel_ = nullptr;
  int logId_ = 0;
  std::vector<std::string> errors_;
};

TEST_F(BU_MapBackTest, FractionalCountsCutTheLastColumnAndItsUvs) {
  BU_MapBack* back = Back(300, 40, 1.5f);
  Frame();
  EXPECT_EQ(back->spriteName(), "halves");  // the atlas's first sprite
  // A whole tile is 300 / 1.5 = 200 wide. The half tile left over takes 100 and stops at u 0.5, so
  // the picture is cut, not squeezed.
  EXPECT_EQ(Columns(*back), (std::vector<Column>{{0, 200, 1}, {200, 300, 0.5f}}));
  back->set_CountX(2.5f);
  Frame();
  // 300 / 2.5 = 120 a tile, which leaves 60 for the half one.
  EXPECT_EQ(Columns(*back), (std::vector<Column>{{0, 120, 1}, {120, 240, 1}, {240, 300, 0.5f}}));
  back->set_CountY(1.5f);
  Frame();
  const auto& uv = back->geometry().uvs();
  // Three columns by two rows are 6 quads of 4 vertices. Quads run up each column before the next
  // one, so uv 5 belongs to the first column's top row.
  ASSERT_EQ(uv.size(), 24u);
  EXPECT_FLOAT_EQ(uv[5].y, 0.5f);  // the cut top row shows the bottom half
}

TEST_F(BU_MapBackTest, CountsThatCannotBeDrawnDrawNothing) {
  BU_MapBack* back = Back(300, 40, -3);
  // The setter holds a negative count at 0, which is not an error.
  EXPECT_EQ(back->CountX(), 0);
  Frame();
  EXPECT_TRUE(back->geometry().verts().empty());
  EXPECT_TRUE(errors_.empty());
  struct Case {
    float x, y;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Part tiles need whole quads: 162.5 rows become 163, and 100 x 163 = 16300 quads are refused,
  // while the 16200 further down are drawn. The limit lies between the two.
  for (Case c : {Case{inf, 1}, Case{1, inf}, Case{20000, 1}, Case{100, 162.5f}}) {
    errors_.clear();
    back->set_CountX(c.x);
    back->set_CountY(c.y);
    // Both counts are set before this single fill, so each pair logs exactly one error, and the
    // earlier geometry must not remain.
    Frame();
    EXPECT_TRUE(back->geometry().verts().empty()) << c.x << " x " << c.y;
    EXPECT_EQ(errors_.size(), 1u) << c.x << " x " << c.y;
  }
  back->set_CountX(std::nanf(""));  // not above 0: nothing, quietly
  Frame();
  EXPECT_TRUE(back->geometry().verts().empty());
  back->set_CountX(100);
  back->set_CountY(161.5f);  // 100 x 162 quads: inside
  Frame();
  EXPECT_EQ(back->geometry().verts().size(), 100u * 162u * 4u);
}

TEST_F(BU_MapBackTest, PixelPerfectRoundsAndMakesTheSizeEven) {
  BU_MapBack* back = Back(10, 10, 3, 2);
  back->set_spriteName("wide");
  back->MakePixelPerfect();
  // 3 tiles of 33 make 99, and 2 of 6 make 12, which is even already.
  EXPECT_EQ(back->width(), 100);  // 99 made even
  EXPECT_EQ(back->height(), 12);
  back->set_spriteName("none");
  // An unknown sprite has no size to go by, so the widget keeps the one it had.
  back->MakePixelPerfect();
  EXPECT_EQ(back->width(), 100);
  EXPECT_FALSE(back->isValid());
}

TEST_F(BU_MapBackTest, TheAtlasSetterKeepsTheNameAndReLooksItUp) {
  BU_MapBack* back = Back(20, 20, 1);
  back->set_spriteName("wide");
  auto other = toolkit::Atlas::Create("other");
  toolkit::SpriteData wide;
  wide.name = "wide";
  wide.width = 7;
  wide.borderLeft = 2;
  other->set_spriteList({wide});
  back->set_atlas(other);
  EXPECT_EQ(back->spriteName(), "wide");
  ASSERT_TRUE(back->isValid());
  // 7 comes from the new atlas, where the old one's sprite of that name is 33 wide.
  EXPECT_EQ(back->GetAtlasSprite()->width, 7);
  EXPECT_EQ(back->border(), (engine::Vector4{2, 0, 0, 0}));
  back->set_atlas({});
  EXPECT_FALSE(back->isValid());
  EXPECT_EQ(back->pixelSize(), 1);
}

TEST_F(BU_MapBackTest, AtOneAndAHalfTheHalvesShowRedBlueRed) {
  engine::Screen::SetSize(64, 16);
  Back(48, 16, 1.5f);
  // A tile is 48 / 1.5 = 32 wide, so red covers 0 to 16, blue 16 to 32 and the cut tile's red 32
  // to 48. The pixels checked below are the middles of these bands.
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  test::TempDir temp{"map-back-png"};
  test::SaveFramePng(*frame, "map_back_halves.png", temp.Path(""));
  EXPECT_EQ(frame->At(8, 8), Color32(255, 0, 0, 255));
  EXPECT_EQ(frame->At(24, 8), Color32(0, 0, 255, 255));
  EXPECT_EQ(frame->At(40, 8), Color32(255, 0, 0, 255));
  test::ExpectFrameMatchesPng(*frame, std::filesystem::path(ORLITH_GAME_TEST_DATA) / "map_back_halves.png");
}

// ---------------------------------------------------------------------------

TEST(BU_BindBackPos, TheParallaxMapsAndClampsTheFollowedX) {
  struct Case {
    float follow, back;
  };
  // Between -2000 and -4000 the result moves by 615.6, or 0.3078 per unit. That line would give
  // about -332 at 0 and -1871 at -5000, so those two cases show the clamps at -480 and -1568.
  for (Case c : {Case{0, -480}, Case{-4000, -1563.4727f}, Case{-5000, -1568}, Case{-2000, -947.8727f}}) {
    EXPECT_NEAR(BU_BindBackPos::BackX(c.follow), c.back, 1e-3) << c.follow;
  }
}

TEST(BU_BindBackPos, ItActsOnlyWhenTheFollowedTransformChangedAndLeavesItsFlag) {
  engine::Player player;
  auto map = engine::GameObject::Create("map");
  auto back = engine::GameObject::Create("back");
  back->transform()->set_localPosition({0, 7, 3});
  auto bind = back->AddComponent<BU_BindBackPos>();
  bind->follow = engine::Ref<engine::Transform>(map->transform());
  // Cleared so that the first step has to act without a change being flagged.
  map->transform()->set_hasChanged(false);
  player.Step(0.02f);  // the first frame acts
  EXPECT_EQ(back->transform()->localPosition(), (engine::Vector3{-480, 7, 3}));
  // Moved by hand to a place the binder would never choose, so any write by it would show.
  back->transform()->set_localPosition({5, 7, 3});
  player.Step(0.02f);
  EXPECT_EQ(back->transform()->localPosition().x, 5);  // the map stood still
  map->transform()->set_localPosition({-4000, 0, 0});
  player.Step(0.02f);
  EXPECT_NEAR(back->transform()->localPosition().x, -1563.4727f, 1e-3);
  // The binder must not clear the flag, as others may still need to see the same move.
  EXPECT_TRUE(map->transform()->hasChanged());  // left for other readers
}

}  // namespace
}  // namespace orlith
