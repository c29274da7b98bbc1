// Safe-area adaptation of canvas panels: the letterbox margins, the side mapping,
// the layout per orientation and fit, the 0.2 s animation, and the notch seen before
// any size change.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/screen_event.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_types.h"
#include "platform/canvas/image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"
#include "tests/support/png_frame.h"
#include "ui/adapt/ui_adapt.h"
#include "ui/ui_startup.h"

namespace orlith {
namespace {

using canvas::RectTransform;
using engine::ScreenOrientation;
using engine::Vector2;
using Fit = BaseUIAdapt::Fit;
using SafeArea = BaseUIAdapt::SafeArea;
using Style = BaseUIAdapt::Style;

// Lays out up to four panels under a canvas root on a simulated screen and compares their anchors
// and offsets, or rendered pictures, with worked values. The screen, the letterbox margin and the
// screen-event service are static state shared by the tests, so the fixture resets them around
// each one. A test sets the screen, builds a root with its adapter disabled, fills in the styles
// and then enables it, which performs the first layout. Later changes reach the adapter either
// through stepped player frames or by calling its handlers directly.
constexpr float kFrame = 1.0f / 60;

class AdaptTest : public ::testing::Test {
 protected:
  // The resets come before the screen is set, so every test starts from a 1080 x 1920 portrait
  // screen with no state left by an earlier one.
  void SetUp() override {
    canvas::EnsureCanvasTypes();
    EnsureUiTypes();
    detail::ResetUIAdapt();
    orlith::detail::ResetScreenEvent();
    Screen(1080, 1920, ScreenOrientation::Portrait);
  }
  void TearDown() override {
    detail::ResetUIAdapt();
    orlith::detail::ResetScreenEvent();
    engine::Screen::Reset();
  }

  // Changes the simulated screen and nothing else; a test must still step the player or call the
  // resize handlers for the layout to follow.
  static void Screen(int w, int h, ScreenOrientation o) {
    engine::Screen::SetSize(w, h);
    engine::Screen::set_orientation(o);
  }

  RectTransform* MakeRect(const std::string& name, engine::Transform* parent) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    RectTransform* rt = go->AddComponent<RectTransform>().Get();
    if (parent) rt->SetParent(parent, false);
    return rt;
  }

  // A root with the named panels (present = bits 1 top, 2 tab, 4 show, 8 opt); the
  // adapter is added disabled so styles can be set first.
  UIAdapt* MakeScreen(int present, engine::Vector2 ownSize = {300, 90}) {
    RectTransform* root = MakeRect("screen", nullptr);
    root->gameObject()->AddComponent<canvas::Canvas>();
    const char* names[4] = {BaseUIAdapt::PANEL_TOP, BaseUIAdapt::PANEL_TAB, BaseUIAdapt::PANEL_SHOW,
                            BaseUIAdapt::PANEL_OPT};
    // Bit i of present stands for names[i] and panels[i]: 13 = 1 + 4 + 8 builds top, show and opt
    // without tab. Entries for absent panels are left as they were, so a test that builds several
    // screens must null the array first.
    for (int i = 0; i < 4; ++i) {
      if (present & (1 << i)) panels[i] = MakeRect(names[i], root)->gameObject()->GetComponent<RectTransform>().Get();
      if (panels[i]) panels[i]->set_sizeDelta(ownSize);
    }
    // With the root inactive, adding the adapter cannot enable it. It is switched off before the
    // root comes back, so no layout runs with default styles.
    root->gameObject()->SetActive(false);
    UIAdapt* adapt = root->gameObject()->AddComponent<UIAdapt>().Get();
    adapt->set_enabled(false);
    root->gameObject()->SetActive(true);
    return adapt;
  }

  // The four values that fix a rectangle within its parent. The default equality is exact and
  // suits checks that nothing moved; ExpectNear is for computed layouts.
  struct Anchoring {
    Vector2 anMin, anMax, ofMin, ofMax;
    bool operator==(const Anchoring&) const = default;
  };
  static Anchoring Of(const RectTransform* rt) {
    return {rt->anchorMin(), rt->anchorMax(), rt->offsetMin(), rt->offsetMax()};
  }
  static void ExpectNear(const Anchoring& got, const Anchoring& want) {
    const Vector2 g[4] = {got.anMin, got.anMax, got.ofMin, got.ofMax};
    const Vector2 w[4] = {want.anMin, want.anMax, want.ofMin, want.ofMax};
    // The index in a failure message follows the field order: 0 and 1 are the anchors, 2 and 3 the
    // offsets.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(g[i].x, w[i].x, 1e-3f) << "value " << i;
      EXPECT_NEAR(g[i].y, w[i].y, 1e-3f) << "value " << i;
    }
  }

  // Top, tab, show, opt, in the order of the bits given to MakeScreen. These pointers do not own
  // the panels and dangle once the root is destroyed.
  RectTransform* panels[4] = {};
  engine::Player player;
};

TEST_F(AdaptTest, BaseEdgeFollowsTheScreensAspect) {
  struct Case {
    int w, h;
    Vector2 edge;
  };
  // The margin is half the share of the screen outside 16:9. For 2340 x 1080 the aspect is 2.1667,
  // and (1 - 1.7778 / 2.1667) / 2 = 0.0897 goes to y; for 2048 x 1536 it is 1.3333, and (1 -
  // 1.3333 / 1.7778) / 2 = 0.125 goes to x. The last row shows that the longer side over the
  // shorter one counts, whatever the orientation. Row order matters, since the third row expects
  // what the second left behind.
  const Case cases[] = {
      {2340, 1080, {0, 0.0897f}},
      {2048, 1536, {0.125f, 0}},
      {1920, 1080, {0.125f, 0}},  // exactly 16:9 keeps the previous margins
      {1080, 2340, {0, 0.0897f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    engine::Screen::SetSize(c.w, c.h);
    BaseUIAdapt::_OnScreenResize();
    EXPECT_NEAR(BaseUIAdapt::BaseEdge().x, c.edge.x, 1e-4f);
    EXPECT_NEAR(BaseUIAdapt::BaseEdge().y, c.edge.y, 1e-4f);
  }
  // A new ratio recomputes at once.
  engine::Screen::SetSize(2048, 1536);
  BaseUIAdapt::set_BaseRatio(2);
  // The aspect 1.3333 against the new ratio 2 gives (1 - 0.6667) / 2 = 0.1667, without a call to
  // _OnScreenResize.
  EXPECT_NEAR(BaseUIAdapt::BaseEdge().x, (1 - 1.3333333f / 2) * 0.5f, 1e-5f);
}

TEST_F(AdaptTest, TransEdgeMapsEachQueriedSidePerOrientation) {
  const ScreenOrientation rows[5] = {ScreenOrientation::Portrait, ScreenOrientation::PortraitUpsideDown,
                                     ScreenOrientation::LandscapeLeft, ScreenOrientation::LandscapeRight,
                                     ScreenOrientation::AutoRotation};
  const SafeArea columns[4] = {SafeArea::Top, SafeArea::Bottom, SafeArea::Left, SafeArea::Right};
  const SafeArea T = SafeArea::Top, B = SafeArea::Bottom, L = SafeArea::Left, R = SafeArea::Right,
                 N = SafeArea::None;
  // Rows are orientations and columns the queried screen sides; the values are the device sides
  // found there. In the third row, turned left, the screen's top is the device's right and its
  // left is the device's top.
  const SafeArea want[5][4] = {{T, B, L, R}, {B, T, R, L}, {R, L, T, B}, {L, R, B, T}, {N, N, N, N}};
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
      EXPECT_EQ(BaseUIAdapt::TransEdge(columns[c], rows[r]), want[r][c]);
    }
  }
  // Two sides in one query give None: the mapping takes a single side at a time.
  EXPECT_EQ(BaseUIAdapt::TransEdge(SafeArea::Top | SafeArea::Left, ScreenOrientation::Portrait), N);
  EXPECT_EQ(BaseUIAdapt::TransEdge(SafeArea::Top, ScreenOrientation::Unknown), N);
}

TEST_F(AdaptTest, SafeEdgeTakesTheInsetTheMarginOrBoth) {
  // A top inset of 4% of the height, nothing elsewhere; no size change seen yet.
  engine::Screen::SetSize(1000, 2000);
  engine::Screen::set_safeArea({0, 0, 1000, 1920});
  const auto o = ScreenOrientation::Portrait;
  // The first argument holds the sides a panel cares about, the second the screen side being asked
  // for. The safe area is 1920 of 2000 high, measured from the bottom, so 80 / 2000 = 0.04 is lost
  // at the top.
  EXPECT_NEAR(BaseUIAdapt::GetSafeEdge(SafeArea::Top, SafeArea::Top, o), 0.04f, 1e-6f);
  EXPECT_EQ(BaseUIAdapt::GetSafeEdge(SafeArea::None, SafeArea::Top, o), 0);
  EXPECT_EQ(BaseUIAdapt::GetSafeEdge(SafeArea::Bottom, SafeArea::Top, o), 0);
  // With the letterbox margin: the larger of the two, or the margin alone when the
  // side's own flag is off.
  engine::Screen::SetSize(1000, 2000);
  BaseUIAdapt::_OnScreenResize();  // 2.0 -> y margin 0.0556
  const float margin = (1 - 1.7777778f / 2) * 0.5f;
  // The margin of 0.0556 beats the inset of 0.04 here. With the safe area cut to 1800 below, the
  // inset of 0.1 wins instead.
  EXPECT_NEAR(BaseUIAdapt::GetSafeEdge(SafeArea::Constrained | SafeArea::Top, SafeArea::Top, o), margin, 1e-5f);
  EXPECT_NEAR(BaseUIAdapt::GetSafeEdge(SafeArea::Constrained, SafeArea::Top, o), margin, 1e-5f);
  engine::Screen::set_safeArea({0, 0, 1000, 1800});
  EXPECT_NEAR(BaseUIAdapt::GetSafeEdge(SafeArea::Constrained | SafeArea::Top, SafeArea::Top, o), 0.1f, 1e-5f);
  // Turned left, the screen's left side is the device's top.
  EXPECT_NEAR(BaseUIAdapt::GetSafeEdge(SafeArea::Top, SafeArea::Left, ScreenOrientation::LandscapeLeft), 0.1f,
              1e-5f);
  // The flags name device sides. The screen's left maps to the device's top here, which the Left
  // flag does not cover, so the result is zero.
  EXPECT_EQ(BaseUIAdapt::GetSafeEdge(SafeArea::Left, SafeArea::Left, ScreenOrientation::LandscapeLeft), 0);
}

TEST_F(AdaptTest, TopBarClearsANotchPresentFromTheStart) {
  // The screen-event service reports no borders before a size change; the notch is
  // there anyway and the first layout must keep clear of it.
  engine::Screen::set_safeArea({0, 0, 1080, 1843.2f});
  UIAdapt* adapt = MakeScreen(1);
  // The two numbers are the bar's thickness in portrait and in landscape.
  adapt->mTopStyle = {Fit::Unidirection, SafeArea::Top, 100, 80};
  adapt->set_enabled(true);
  // 1843.2 / 1920 = 0.96, so the bar's top edge sits 4% below the screen's.
  EXPECT_NEAR(panels[0]->anchorMax().y, 0.96f, 1e-5f);
  adapt->mTopStyle.safeArea = SafeArea::Constrained | SafeArea::Top;
  engine::Screen::SetSize(1080, 2340);
  // The shared margin is brought up to date before the adapter lays out again with it. The safe
  // area then covers the whole screen, so the 0.0897 checked below comes from the letterbox alone.
  BaseUIAdapt::_OnScreenResize();
  engine::Screen::set_safeArea({0, 0, 1080, 2340});
  adapt->OnScreenResize();
  EXPECT_NEAR(panels[0]->anchorMax().y, 1 - 0.0897f, 1e-4f);
}

TEST_F(AdaptTest, LayoutPerOrientationFitAndPanelsPresent) {
  const Style bar{Fit::Unidirection, SafeArea::None, 100, 80};
  const Style tab{Fit::Unidirection, SafeArea::None, 150, 120};
  const Style bidi{Fit::Bidirection, SafeArea::None, 200, 160};
  const Style uni{Fit::Unidirection, SafeArea::None, 200, 160};
  // A Fixed panel keeps its own size, 300 x 90 from MakeScreen, so its thicknesses are left at
  // zero.
  const Style fixed{Fit::Fixed, SafeArea::None, 0, 0};
  struct Case {
    const char* name;
    bool portrait;
    int present;
    Style top, show, opt;
    // In the order of panels; an absent panel has an empty entry, which is not compared.
    Anchoring want[4];
  };
  // Offsets add up from the screen's edges. In the first case the tab takes 0 to 150 from the
  // bottom, the options 150 to 350, and the display fills from 350 up to the 100 of the top bar.
  // When display and options are both bidirectional, the options become the strip in portrait, but
  // in landscape the display does, from 120 to 120 + 160 = 280. In the last case the display is
  // centred below the 80 high bar, so its -45 to 45 moves down by 40 to -85 to 5.
  const Case cases[] = {
      {"portrait, all, show fills",
       true, 15, bar, bidi, uni,
       {{{0, 1}, {1, 1}, {0, -100}, {0, 0}},
        {{0, 0}, {1, 0}, {0, 0}, {0, 150}},
        {{0, 0}, {1, 1}, {0, 350}, {0, -100}},
        {{0, 0}, {1, 0}, {0, 150}, {0, 350}}}},
      {"portrait, no options area: the display area reads its zero offset",
       true, 7, bar, bidi, uni,
       {{{0, 1}, {1, 1}, {0, -100}, {0, 0}},
        {{0, 0}, {1, 0}, {0, 0}, {0, 150}},
        {{0, 0}, {1, 1}, {0, 0}, {0, -100}},
        {}}},
      {"portrait, both bidirectional: options a strip, display above",
       true, 15, bar, bidi, bidi,
       {{{0, 1}, {1, 1}, {0, -100}, {0, 0}},
        {{0, 0}, {1, 0}, {0, 0}, {0, 150}},
        {{0, 0}, {1, 1}, {0, 350}, {0, -100}},
        {{0, 0}, {1, 0}, {0, 150}, {0, 350}}}},
      {"portrait, fixed top and display",
       true, 7, fixed, fixed, uni,
       {{{0.5f, 1}, {0.5f, 1}, {-150, -90}, {150, 0}},
        {{0, 0}, {1, 0}, {0, 0}, {0, 150}},
        {{0.5f, 1}, {0.5f, 1}, {-150, -180}, {150, -90}},
        {}}},
      {"landscape, all, show fills",
       false, 15, bar, bidi, uni,
       {{{0, 1}, {1, 1}, {0, -80}, {0, 0}},
        {{0, 0}, {0, 1}, {0, 0}, {120, -80}},
        {{0, 0}, {1, 1}, {120, 0}, {-160, -80}},
        {{1, 0}, {1, 1}, {-160, 0}, {0, -80}}}},
      {"landscape, both bidirectional",
       false, 15, bar, bidi, bidi,
       {{{0, 1}, {1, 1}, {0, -80}, {0, 0}},
        {{0, 0}, {0, 1}, {0, 0}, {120, -80}},
        {{0, 0}, {0, 1}, {120, 0}, {280, -80}},
        {{0, 0}, {1, 1}, {280, 0}, {0, -80}}}},
      {"landscape, fixed display, no tab",
       false, 13, bar, fixed, uni,
       {{{0, 1}, {1, 1}, {0, -80}, {0, 0}},
        {},
        {{0, 0.5f}, {0, 0.5f}, {0, -85}, {300, 5}},
        {{1, 0}, {1, 1}, {-160, 0}, {0, -80}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.portrait) {
      Screen(1080, 1920, ScreenOrientation::Portrait);
    } else {
      Screen(1920, 1080, ScreenOrientation::LandscapeLeft);
    }
    // The previous root is gone, and MakeScreen would otherwise resize its old panels.
    for (auto*& p : panels) p = nullptr;
    UIAdapt* adapt = MakeScreen(c.present);
    adapt->mTopStyle = c.top;
    adapt->mTabStyle = tab;
    adapt->mShowStyle = c.show;
    adapt->mOptStyle = c.opt;
    adapt->set_enabled(true);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      if (panels[i]) ExpectNear(Of(panels[i]), c.want[i]);
    }
    // Removed at once, so the next case does not share the scene with this screen.
    engine::DestroyImmediate(adapt->gameObject());
  }
}

TEST_F(AdaptTest, AutomaticAndUnknownOrientationsChangeNothing) {
  UIAdapt* adapt = MakeScreen(15);
  adapt->mShowStyle = {Fit::Bidirection, SafeArea::None, 0, 0};
  adapt->set_enabled(true);
  const Anchoring before = Of(panels[2]);
  // Moved by hand as a marker: a new layout would put the anchor back and so show itself.
  panels[2]->set_anchorMin({0.3f, 0.3f});
  const Anchoring moved = Of(panels[2]);
  EXPECT_NE(moved, before);
  adapt->OnScreenRotation(ScreenOrientation::AutoRotation, false);
  adapt->OnScreenRotation(ScreenOrientation::Unknown, false);
  EXPECT_EQ(Of(panels[2]), moved);
}

TEST_F(AdaptTest, RotationAnimatesFromItsStartFrameAndDisablingSnaps) {
  UIAdapt* adapt = MakeScreen(1);
  adapt->mTopStyle = {Fit::Unidirection, SafeArea::None, 100, 40};
  adapt->animateSmoothly = true;
  adapt->set_enabled(true);  // the first layout animates too
  // 13 frames are 0.217 s, just past the 0.2 s animation.
  for (int i = 0; i < 13; ++i) player.Step(kFrame);
  EXPECT_EQ(panels[0]->offsetMin().y, -100);
  // A turn that also resizes: laid out once, by the rotation, animated.
  Screen(1920, 1080, ScreenOrientation::LandscapeLeft);
  // This one step both notices the turn and applies the first 1/60 s of the animation.
  player.Step(kFrame);
  ASSERT_TRUE(adapt->tweener());
  // The easing is the elapsed share of 0.2 s to the power 0.3, fast at first. After one frame that
  // is 0.0833^0.3 = 0.474, so the offset goes from -100 to about -71.6 on its way to -40.
  const float factor = std::pow((1.0f / 60) / 0.2f, 0.3f);
  EXPECT_NEAR(factor, 0.474f, 1e-3f);
  EXPECT_NEAR(panels[0]->offsetMin().y, -100 + 60 * factor, 1e-4f);
  player.Step(kFrame);
  EXPECT_GT(panels[0]->offsetMin().y, -100 + 60 * factor);
  EXPECT_LT(panels[0]->offsetMin().y, -40);
  // Disabled in mid-animation, the panel must land on its target and not stay between the two
  // layouts; the tween slots are empty afterwards.
  adapt->set_enabled(false);
  EXPECT_FLOAT_EQ(panels[0]->offsetMin().y, -40);
  for (const auto& t : adapt->tweener()->tweens) EXPECT_FALSE(t);
}

TEST_F(AdaptTest, AnimationEndsAfterItsTimeAndAnInactiveObjectSnaps) {
  UIAdapt* adapt = MakeScreen(1);
  adapt->mTopStyle = {Fit::Unidirection, SafeArea::None, 100, 40};
  adapt->animateSmoothly = true;
  adapt->set_enabled(true);
  // Called directly while the screen stays portrait: the orientation passed in picks the thickness
  // of 40. It also takes over from the animation that enabling began.
  adapt->OnScreenRotation(ScreenOrientation::LandscapeLeft, true);
  for (int i = 0; i < 12; ++i) player.Step(kFrame);
  EXPECT_FLOAT_EQ(panels[0]->offsetMin().y, -40);
  for (const auto& t : adapt->tweener()->tweens) EXPECT_FALSE(t);
  // On an object inactive in the hierarchy the target is applied at once.
  engine::Ref<engine::GameObject> holder = engine::GameObject::Create("holder");
  adapt->transform()->SetParent(holder->transform(), false);
  // The parent is switched off, not the adapter's own object, so this covers inactivity inherited
  // from above.
  holder->SetActive(false);
  adapt->OnScreenRotation(ScreenOrientation::Portrait, true);
  // No frame is stepped in between, so the value can only come from the call itself.
  EXPECT_EQ(panels[0]->offsetMin().y, -100);
}

// Four coloured panels on a 2.17:1 screen with a notch of 4% at the device's top:
// the letterbox (9%) and the notch keep every panel pixel off the unsafe rows, in
// both orientations; the last picture is taken mid-way through the turn.
TEST_F(AdaptTest, PanelsStayOutOfTheInsetAndTheLetterbox) {
  const int W = 48, H = 104;
  Screen(W, H, ScreenOrientation::Portrait);
  engine::Screen::set_safeArea({0, 0, static_cast<float>(W), H * 0.96f});
  UIAdapt* adapt = MakeScreen(15, {20, 10});
  // No colour is black, so a pixel with a nonzero channel can be counted as a panel's.
  const engine::Color colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  for (int i = 0; i < 4; ++i) panels[i]->gameObject()->AddComponent<canvas::Image>()->set_color(colours[i]);
  const SafeArea all = SafeArea::Constrained | SafeArea::Top | SafeArea::Bottom | SafeArea::Left | SafeArea::Right;
  adapt->mTopStyle = {Fit::Unidirection, all, 12, 8};
  adapt->mTabStyle = {Fit::Unidirection, all, 14, 10};
  // The display fills what the other three leave, so it needs no thickness.
  adapt->mShowStyle = {Fit::Bidirection, all, 0, 0};
  adapt->mOptStyle = {Fit::Unidirection, all, 16, 8};
  adapt->animateSmoothly = true;
  adapt->set_enabled(true);

  auto frame = [&](float dt) {
    std::optional<engine::RenderTarget> got;
    // The request must precede the step that renders the frame. The callback writes to a local, so
    // the picture has to arrive during that step, which the check below confirms; a failure yields
    // an empty target and lets the test go on.
    engine::RenderFrame::RequestCapture([&](const engine::RenderTarget& t) { got = t; });
    player.Step(dt);
    EXPECT_TRUE(got);
    return got.value_or(engine::RenderTarget());
  };
  // Rows (from the bottom) and columns that no panel may touch.
  auto expectClear = [](const engine::RenderTarget& f, int bottomRows, int topRows, int leftCols, int rightCols) {
    int touched = 0;
    // Row 0 is the bottom of the picture, so the top band is the last rows.
    for (int y = 0; y < f.height; ++y) {
      for (int x = 0; x < f.width; ++x) {
        const bool unsafe = y < bottomRows || y >= f.height - topRows || x < leftCols || x >= f.width - rightCols;
        const engine::Color32 c = f.color[static_cast<size_t>(y * f.width + x)];
        if (unsafe && (c.r || c.g || c.b)) ++touched;
      }
    }
    // Pixels are counted and checked once, so a bad layout gives one failure and not one for every
    // pixel.
    EXPECT_EQ(touched, 0);
  };
  const std::filesystem::path fixtures = std::filesystem::path(ORLITH_UI_TEST_DATA);
  for (int i = 0; i < 13; ++i) player.Step(kFrame);
  const engine::RenderTarget portrait = frame(kFrame);
  expectClear(portrait, 9, 9, 0, 0);  // 9.3 rows of letterbox, more than the 4.2-row notch
  test::ExpectFrameMatchesPng(portrait, fixtures / "adapt_portrait.png");

  // Turned left: the device's top (the notch) is the screen's left; the letterbox
  // now is columns, wider than the notch.
  Screen(H, W, ScreenOrientation::LandscapeLeft);
  // The notch now starts the safe area at x = 104 * 0.04 = 4.16.
  engine::Screen::set_safeArea({H * 0.04f, 0, H * 0.96f, static_cast<float>(W)});
  // One frame into the turn the panels are still on their way, so this picture is compared with
  // its fixture but not checked for clear bands.
  const engine::RenderTarget turning = frame(kFrame);
  test::ExpectFrameMatchesPng(turning, fixtures / "adapt_turning.png");
  for (int i = 0; i < 12; ++i) player.Step(kFrame);
  const engine::RenderTarget landscape = frame(kFrame);
  // The margin follows the longer side: 104 * 0.0897 = 9.3, so nine whole columns must stay clear
  // at both ends and no rows.
  expectClear(landscape, 0, 0, 9, 9);
  test::ExpectFrameMatchesPng(landscape, fixtures / "adapt_landscape.png");
}

}  // namespace
}  // namespace orlith
