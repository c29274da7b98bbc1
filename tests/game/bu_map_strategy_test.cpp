// The battle overview strip: cells to squares, the colour table and its copy, the
// viewport marker, presses and drags that jump the view, maps it cannot divide, and
// one drawn frame against a stored PNG.
#include "game/battle/bu_map_strategy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "game/battle/bu_map.h"
#include "game/battle/bu_map_view.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/collider.h"
#include "platform/engine/main_thread.h"
#include "tests/game/battle_atlas.h"
#include "platform/toolkit/current_input.h"
#include "tests/platform/toolkit/toolkit_fixture.h"
#include "tests/support/png_frame.h"
#include "tests/support/temp_dir.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Color32;
using engine::Vector3;
using engine::Vector4;

class BU_MapStrategyTest : public toolkit::testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    engine::SetMainThread();
    test::BattleAtlas made =
        test::MakeBattleAtlas(4, 4, [](int, int) { return Color::white; }, {test::AtlasSprite("cell", 2, 2, 4)});
    atlas_ = made.atlas;
    panel_ = MakePanel();
    map_ = engine::GameObject::Create("map")->AddComponent<BU_Map>();
  }
  void TearDown() override {
    toolkit::CurrentInput::lastHit = {};
    ToolkitFixture::TearDown();
  }

  // A strip of the map's cells, bottom-left at `at`.
  BU_MapStrategy* Strip(int w, int h, int columns, int rows, engine::Vector2 at = {0, 0}) {
    BU_MapStrategy* strip = MakeWidget<BU_MapStrategy>(panel_->transform(), at, w, h, 1, "strip");
    strip->set_atlas(atlas_);
    strip->map = map_;
    strip->space = 1;
    strip->colors = {Color::red, Color::green};
    map_->width = columns;
    map_->height = rows;
    cells_ = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(columns * rows), 0);
    map_->combatUnits = script::ArrayView<int32_t>{std::span<int32_t>(*cells_), cells_};
    return strip;
  }
  // (left, bottom, right, top) and colour of each square of the last fill.
  struct Square {
    Vector4 rect;
    Color32 color;
    bool operator==(const Square&) const = default;
  };
  static std::vector<Square> Squares(const BU_MapStrategy& strip) {
    const auto& v = strip.geometry().verts();
    const auto& c = strip.geometry().colors();
    std::vector<Square> out;
    for (size_t q = 0; q + 3 < v.size(); q += 4) out.push_back({{v[q].x, v[q].y, v[q + 2].x, v[q + 2].y}, c[q]});
    return out;
  }
  // The toolkit's last hit, on `go`'s collider at a point given in the strip's space.
  void HitOn(engine::GameObject& go, const BU_MapStrategy& strip, Vector3 local) {
    engine::Ref<engine::BoxCollider> box = go.GetComponent<engine::BoxCollider>();
    if (!box.Live()) box = go.AddComponent<engine::BoxCollider>();
    toolkit::CurrentInput::lastHit.collider = engine::Ref<engine::RayCollider>(box.Get());
    toolkit::CurrentInput::lastHit.point = strip.transform()->TransformPoint(local);
  }
  BU_MapView* View() {
    engine::Ref<BU_MapView> view = map_->gameObject()->AddComponent<BU_MapView>();
    view->min = {-5000, -100};
    view->max = {0, 100};
    map_->view = view;
    return view.Get();
  }

  engine::Ref<toolkit::Atlas> atlas_;
  toolkit::Panel* panel_ = nullptr;
  engine::Ref<BU_Map> map_;
  std::shared_ptr<std::vector<int32_t>> cells_;
};

TEST_F(BU_MapStrategyTest, ACellIsASquareOfItsColumnAndRowInsetBySpace) {
  BU_MapStrategy* strip = Strip(570, 130, 57, 13);
  (*cells_)[13] = 2;  // column 1, row 0
  (*cells_)[57 * 13 - 1] = 1;  // the top right cell
  strip->space = 0.8f;
  Frame();
  EXPECT_EQ(Squares(*strip), (std::vector<Square>{{{11, 1, 19, 9}, Color32(0, 255, 0, 255)},
                                                  {{561, 121, 569, 129}, Color32(255, 0, 0, 255)}}));
  // Each square shows the whole sprite.
  const auto& uv = strip->geometry().uvs();
  EXPECT_EQ((engine::Vector2{uv[0].x, uv[0].y}), (engine::Vector2{0.5f, 0}));
  EXPECT_EQ((engine::Vector2{uv[2].x, uv[2].y}), (engine::Vector2{1, 1}));
  // Written straight into the shared grid, it shows at the next frame.
  (*cells_)[13] = 0;
  Frame();
  EXPECT_EQ(Squares(*strip).size(), 1u);
}

TEST_F(BU_MapStrategyTest, ValuesOutsideTheColourTableAreEmptyCells) {
  BU_MapStrategy* strip = Strip(20, 10, 2, 1);
  struct Case {
    int32_t value;
    bool drawn;
  };
  for (Case c : {Case{0, false}, Case{-1, false}, Case{3, false}, Case{std::numeric_limits<int32_t>::min(), false},
                 Case{1, true}, Case{2, true}}) {
    (*cells_)[1] = c.value;
    Frame();
    EXPECT_EQ(strip->geometry().verts().size(), c.drawn ? 4u : 0u) << c.value;
  }
}

TEST_F(BU_MapStrategyTest, AFadeTintsACopyOfTheColours) {
  BU_MapStrategy* strip = Strip(20, 10, 2, 1);
  (*cells_)[0] = 1;
  strip->set_alpha(0.5f);
  Frame();
  EXPECT_EQ(Squares(*strip).at(0).color, Color32(255, 0, 0, 128));  // 127.5, half to even
  EXPECT_EQ(strip->colors[0], Color::red);
  atlas_->set_premultipliedAlpha(true);
  Frame();
  EXPECT_EQ(Squares(*strip).at(0).color, Color32(128, 0, 0, 128));
  atlas_->set_premultipliedAlpha(false);
  strip->set_alpha(1);
  Frame();
  EXPECT_EQ(Squares(*strip).at(0).color, Color32(255, 0, 0, 255));
}

TEST_F(BU_MapStrategyTest, MissingPiecesAndUndividableMapsDrawNothing) {
  BU_MapStrategy* strip = Strip(20, 10, 2, 1);
  (*cells_)[0] = 1;
  struct Case {
    const char* what;
    int32_t columns, rows;
    bool colours, grid;
  };
  for (Case c : {Case{"no columns", 0, 1, true, true}, Case{"no rows", 2, 0, true, true},
                 Case{"negative rows", 2, -3, true, true}, Case{"no colours", 2, 1, false, true},
                 Case{"no grid", 2, 1, true, false}}) {
    map_->width = c.columns;
    map_->height = c.rows;
    strip->colors = c.colours ? std::vector<Color>{Color::red} : std::vector<Color>{};
    if (!c.grid) map_->combatUnits.reset();
    Frame();
    EXPECT_TRUE(strip->geometry().verts().empty()) << c.what;
    map_->combatUnits = script::ArrayView<int32_t>{std::span<int32_t>(*cells_), cells_};
  }
  // A sprite name the atlas lacks.
  map_->width = 2;
  map_->height = 1;
  strip->set_spriteName("gone");
  Frame();
  EXPECT_TRUE(strip->geometry().verts().empty());
}

TEST_F(BU_MapStrategyTest, TheMarkerShowsTheVisibleShareOfTheMap) {
  BU_MapStrategy* strip = Strip(200, 20, 2, 1);
  toolkit::testing::QuadWidget* marker = MakeWidget(strip->transform(), {0, 0}, 10, 10);
  strip->frame = engine::Ref<toolkit::Widget>(marker);
  map_->origin = {100, 0};
  map_->size = {1900, 1};
  map_->transform()->set_localPosition({-500, 0, 0});
  Frame();
  EXPECT_EQ(marker->transform()->localPosition(), (Vector3{-50, 0, 0}));  // (0.25 - 0.5) x 200
  EXPECT_EQ(marker->width(), 200 * 960 / 2000 + 4);
  EXPECT_EQ(marker->height(), 24);
  map_->transform()->set_localPosition({500, 0, 0});  // scrolled past the left end
  Frame();
  EXPECT_EQ(marker->transform()->localPosition().x, -100);

  // Extents it cannot take a share of leave the marker where it is.
  const float inf = std::numeric_limits<float>::infinity();
  for (float total : {0.0f, -10.0f, inf, std::nanf("")}) {
    map_->origin = {0, 0};
    map_->size = {total, 1};
    map_->transform()->set_localPosition({-50, 0, 0});
    Frame();
    EXPECT_EQ(marker->transform()->localPosition().x, -100) << total;
    EXPECT_EQ(marker->width(), 200 * 960 / 2000 + 4) << total;
  }
}

TEST_F(BU_MapStrategyTest, APressOnTheStripJumpsTheViewAndReachesItAsAPress) {
  BU_MapStrategy* strip = Strip(200, 20, 2, 1, {50, 0});
  strip->set_pivot(toolkit::Pivot::Center);  // local x runs from -100 to 100
  BU_MapView* view = View();
  map_->origin = {100, 0};
  map_->size = {1900, 1};
  engine::Ref<engine::GameObject> child = engine::GameObject::Create("child");
  child->transform()->SetParent(strip->transform(), false);

  // A child's collider: the view is pressed, but stays.
  HitOn(*child, *strip, {50, 3, 0});
  strip->OnPress(true);
  EXPECT_TRUE(view->pressed());
  EXPECT_EQ(view->transform()->localPosition(), (Vector3{0, 0, 0}));
  strip->OnDrag({5, 0});
  EXPECT_EQ(view->transform()->localPosition(), (Vector3{0, 0, 0}));
  strip->OnPress(false);
  EXPECT_FALSE(view->pressed());

  // The strip's own: 50 right of its centre is three quarters of the map.
  HitOn(*strip->gameObject(), *strip, {50, 3, 0});
  strip->OnPress(true);
  EXPECT_EQ(view->transform()->localPosition(), (Vector3{-1500, 3, 0}));
  EXPECT_EQ(view->lockTime, 3);
  // Drags jump without reaching the view: its momentum stays untouched.
  HitOn(*strip->gameObject(), *strip, {-500, 7, 0});  // left of the strip: its left end
  strip->OnDrag({5, 0});
  EXPECT_EQ(view->transform()->localPosition(), (Vector3{0, 7, 0}));
  EXPECT_EQ(view->momentum(), (Vector3{0, 0, 0}));
  strip->OnPress(false);
  EXPECT_FALSE(view->pressed());
}

TEST_F(BU_MapStrategyTest, TheStripShowsItsSquareAndTheMarker) {
  engine::Screen::SetSize(64, 40);
  BU_MapStrategy* strip = Strip(60, 30, 6, 3, {2, 5});
  strip->space = 0.8f;
  (*cells_)[4 * 3 + 1] = 1;  // column 4, row 1
  toolkit::testing::QuadWidget* marker = MakeWidget(strip->transform(), {0, 0}, 10, 10, 0, "marker");
  marker->set_pivot(toolkit::Pivot::Center);
  marker->set_color(Color(0, 0.5f, 1, 1));
  strip->frame = engine::Ref<toolkit::Widget>(marker);
  strip->set_pivot(toolkit::Pivot::Center);  // the marker runs about the strip's centre
  map_->size = {2880, 1};
  map_->transform()->set_localPosition({-960, 0, 0});
  Frame();  // the marker takes its place
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  test::TempDir temp{"map-strategy-png"};
  test::SaveFramePng(*frame, "map_strategy.png", temp.Path(""));
  EXPECT_EQ(frame->At(47, 20), Color32(255, 0, 0, 255));   // the square
  EXPECT_EQ(frame->At(20, 20), Color32(0, 128, 255, 255));  // the marker
  EXPECT_EQ(frame->At(47, 15), Color32(0, 0, 0, 255));
  test::ExpectFrameMatchesPng(*frame, std::filesystem::path(ORLITH_GAME_TEST_DATA) / "map_strategy.png");
}

}  // namespace
}  // namespace orlith
