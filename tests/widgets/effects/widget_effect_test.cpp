// The break-up effect: its grids and draws from a seeded generator, the sweep
// patterns, the flight of a fragment, finishing, and bad settings.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/math/random.h"
#include "platform/engine/time.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "widgets/effects/fragment.h"
#include "widgets/effects/widget_effect.h"

namespace orlith {
namespace {

using engine::Vector3;

// Source gives a textured sprite centred on its pivot that has already been through a frame. Tests
// break it up with Detonate or Elimination and run the pieces with StepUntil; tests of random
// draws seed the global generator after Source and replay it beside the effect.
class WidgetEffectTest : public testing::EffectsFixture {
 protected:
  toolkit::Sprite* Source() {
    toolkit::Sprite* s = MakeSprite<toolkit::Sprite>({16, 16}, 32, 32);
    s->set_pivot(toolkit::Pivot::Center);
    Frame();
    return s;
  }
  // Frames of `dt` until `done` or `limit` frames; the count run.
  int StepUntil(const std::function<bool()>& done, float dt, int limit) {
    int n = 0;
    // The condition is checked before each step, so a condition already met runs no frame. A
    // condition that is never met runs exactly `limit` frames, which some tests use to show that
    // nothing more happens.
    while (!done() && n < limit) {
      player.Step(dt);
      ++n;
    }
    return n;
  }
};

TEST(WidgetEffectSweep, EveryPatternAtFourByThree) {
  struct Case {
    int32_t pattern;
    float step;
    float at00, at11, at23;
  };
  // The distance between the centres of opposite corner cells in a 4 x 3 grid: three columns and
  // two rows apart, so sqrt(9 + 4).
  const float d = std::sqrt(13.0f);
  const Case cases[] = {
      {0, 0.25f, 0, 0.25f, 0.75f},
      {1, 1 / 6.0f, 0, 2 / 6.0f, 5 / 6.0f},
      {2, 1 / 3.0f, 0, 1 / 3.0f, 2 / 3.0f},
      {3, 1 / 6.0f, 3 / 6.0f, 3 / 6.0f, 2 / 6.0f},
      {4, 0.25f, 0.75f, 0.5f, 0},
      {5, 1 / 6.0f, 5 / 6.0f, 3 / 6.0f, 0},
      {6, 1 / 3.0f, 2 / 3.0f, 1 / 3.0f, 0},
      {7, 1 / 6.0f, 2 / 6.0f, 2 / 6.0f, 3 / 6.0f},
      {8, 0.5f, 0.75f, 0.25f, 0.75f},
      {9, 0.5f, 0, 0.5f, 0.5f},
      {10, 2 / d, 1, 1 / d, 1},
      {11, 2 / d, 0, 1 - 1 / d, 0},
      {12, 0.5f, std::sqrt(4 / 9.0f + 0.5625f), 0.25f, std::sqrt(4 / 9.0f + 0.5625f)},
      {13, 0.25f, 0, 0.25f, 0.75f},  // any other value sweeps as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The arguments after the pattern are columns, rows, total time, then the cell's row and
    // column. For row 2, column 3, pattern 0 gives 3 * 1/4 = 0.75 and pattern 2, which goes by
    // rows, gives 2 * 1/3.
    EXPECT_NEAR(WidgetEffect::EliminationDelay(c.pattern, 4, 3, 1, 0, 0).step, c.step, 1e-5);
    EXPECT_NEAR(WidgetEffect::EliminationDelay(c.pattern, 4, 3, 1, 0, 0).delay, c.at00, 1e-5);
    EXPECT_NEAR(WidgetEffect::EliminationDelay(c.pattern, 4, 3, 1, 1, 1).delay, c.at11, 1e-5);
    EXPECT_NEAR(WidgetEffect::EliminationDelay(c.pattern, 4, 3, 1, 2, 3).delay, c.at23, 1e-5);
  }
  // From the edges inwards over four rows: row distances 0, 1, 2, 1.
  const float ky = 0.5f;
  const float rows[] = {0, 1, 2, 1};
  for (int32_t i = 0; i < 4; ++i) {
    // Column 50 of 100 is far from both sides, so the row decides the delay: row 2 is two rows
    // from the nearer edge and gives 2 * 0.5 = 1, row 3 gives 0.5.
    EXPECT_NEAR(WidgetEffect::EliminationDelay(9, 100, 4, 1, i, 50).delay / ky, rows[i], 1e-5) << i;
  }
}

TEST_F(WidgetEffectTest, AMethodOutOfRangeDrawsOneOfTheThirteen) {
  toolkit::Sprite* s = Source();
  for (int32_t method : {13, -1}) {
    engine::Random::InitState(method + 100);
    engine::Xorshift128 replay(method + 100);
    // The upper bound is exclusive, so this yields 0 to 12. It matches only if choosing the
    // pattern is the first draw after seeding. The delay of 5 keeps the break-up itself out of the
    // test.
    const int32_t want = replay.Range(0, 13);
    WidgetEffect* e = WidgetEffect::Elimination(s, 2, 2, 5, false, 1, method, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->elimination, want);
    EXPECT_EQ(e->method, WidgetEffect::Method::Detonate);  // never touched
  }
}

TEST_F(WidgetEffectTest, DetonateDrawsInItsDocumentedOrder) {
  toolkit::Sprite* s = Source();
  engine::Random::InitState(7);
  engine::Xorshift128 r(7);
  // 3 x 2 cells, bottom row first: x of the two inner columns; then the middle
  // row's y at the edges and x, y inside; then the top row's two x.
  for (int k = 0; k < 2 + 1 + 2 + 2 + 1 + 2; ++k) r.value();
  size_t want = 0;
  std::vector<float> momenta;
  for (int cell = 0; cell < 6; ++cell) {
    (void)r.value();  // drop draw (lost 0 keeps every cell)
    // Integer bounds here and float bounds for the momentum follow the effect's own draws. One
    // draw more or less, or in another place, shifts every momentum after it.
    const int pieces = r.Range(0, 100) < 50 ? 2 : 1;
    for (int p = 0; p < pieces; ++p) {
      r.value();  // direction angle
      momenta.push_back(r.Range(10.0f, 30.0f));
    }
    want += static_cast<size_t>(pieces);
  }
  WidgetEffect* e = WidgetEffect::Detonate(s, 3, 2, 0, false, 10, 30, 0);
  ASSERT_EQ(e->fragments.size(), want);
  for (size_t i = 0; i < want; ++i) {
    EXPECT_EQ(e->fragments[i]->GetComponent<MomentumMove>()->Imomentum, momenta[i]) << i;
  }
}

TEST_F(WidgetEffectTest, SeparationsBelowTwoBecomeTwo) {
  toolkit::Sprite* s = Source();
  WidgetEffect* e = WidgetEffect::Elimination(s, 0, 1, 0, false, 1, 0, 0);
  EXPECT_EQ(e->sepX, 2);
  EXPECT_EQ(e->sepY, 2);
  // Elimination keeps each cell whole, so 2 x 2 cells give four fragments, whereas Detonate may
  // split a cell in two.
  EXPECT_EQ(e->fragments.size(), 4u);
}

TEST_F(WidgetEffectTest, AHugeGridIsRefused) {
  toolkit::Sprite* s = Source();
  testing::LogLines log;
  // At the largest 32-bit count even one more point per side overflows, as does the number of
  // cells, so the grid must be refused before anything is sized by it. The effect is still
  // returned, with no fragments.
  WidgetEffect* e = WidgetEffect::Elimination(s, 2147483647, 2147483647, 0, false, 1, 0, 0);
  EXPECT_TRUE(e->fragments.empty());
  EXPECT_EQ(log.Count("nothing is done"), 1u);
}

TEST_F(WidgetEffectTest, AFlightOfMomentumThirtyCoversAboutThreeHundred) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("piece");
  engine::Ref<MomentumMove> m = go->AddComponent<MomentumMove>();
  int finished = 0;
  m->ApplyData(30, Vector3(1, 0, 0), Vector3(0, 0, 1), [&](engine::GameObject*) { ++finished; });
  player.Step(1 / 60.0f);
  // 17 simulated milliseconds a frame.
  EXPECT_NEAR(m->momentum, 30 * std::pow(0.995f, 17.0f), 1e-3);
  const int frames = StepUntil([&] { return finished > 0; }, 1 / 60.0f, 1000);
  EXPECT_EQ(finished, 1);
  EXPECT_NEAR(go->transform()->localPosition().x, 300, 3);
  EXPECT_NEAR(frames / 60.0f, 1.6f, 0.1f);
  // Five more frames after the end show that the callback does not fire again.
  StepUntil([] { return false; }, 1 / 60.0f, 5);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(m->action);
}

TEST_F(WidgetEffectTest, DetonateEndsOnceAndDestroysTheWidgetsObject) {
  toolkit::Sprite* s = Source();
  // This reference lets the test ask whether the object is still alive after the effect has
  // destroyed it; `s` must not be used by then.
  engine::Ref<engine::GameObject> sourceGo(s->gameObject());
  int finished = 0;
  WidgetEffect* e = WidgetEffect::Detonate(s, 2, 2, 0, true, 10, 30, 0);
  // Setting the callback after the start is early enough, because the pieces need further frames
  // before any can finish.
  e->onFinished = WidgetEffect::OnFinished([&](WidgetEffect*) { ++finished; });
  EXPECT_TRUE(s->enabled());
  Frame();
  Frame();
  EXPECT_FALSE(s->enabled());  // the widget component, a frame later
  EXPECT_TRUE(sourceGo->activeSelf());
  StepUntil([&] { return finished > 0; }, 1 / 60.0f, 1000);
  EXPECT_EQ(finished, 1);
  // The object goes only after the callback, so one more frame runs before it is checked.
  Frame();
  EXPECT_FALSE(sourceGo.Live());
}

TEST_F(WidgetEffectTest, EliminationFinishesThroughTheAlphaTween) {
  toolkit::Sprite* s = Source();
  int finished = 0;
  WidgetEffect* e = WidgetEffect::Elimination(s, 2, 2, 0, false, 0.2f, 2, 0);
  e->onFinished = WidgetEffect::OnFinished([&](WidgetEffect*) { ++finished; });
  ASSERT_EQ(e->fragments.size(), 4u);
  toolkit::TweenAlpha* alpha = e->fragments[0]->GetComponent<toolkit::TweenAlpha>().Get();
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->eventReceiver.Get(), e->gameObject());
  // Two rows over 0.2 s give a step of 0.1 s, and the alpha tween lasts five steps, 0.5 s.
  EXPECT_NEAR(alpha->duration, 5 * 0.1f, 1e-6);
  // Fragments are stored row by row, so index 2 is the first cell of row 1, which starts one step
  // after row 0.
  EXPECT_NEAR(e->fragments[2]->GetComponent<toolkit::TweenScale>()->delay, 0.1f, 1e-6);
  StepUntil([&] { return finished > 0; }, 0.05f, 100);
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(e->fragments.empty());
  EXPECT_TRUE(s->gameObject() != nullptr);
}

TEST_F(WidgetEffectTest, LosingEveryCellNeverFinishes) {
  toolkit::Sprite* s = Source();
  engine::Ref<engine::GameObject> sourceGo(s->gameObject());
  int finished = 0;
  WidgetEffect* e = WidgetEffect::Detonate(s, 3, 3, 0, true, 10, 30, 1);
  e->onFinished = WidgetEffect::OnFinished([&](WidgetEffect*) { ++finished; });
  EXPECT_TRUE(e->fragments.empty());
  // Finishing is triggered by the fragments, so with none there is no callback and the object is
  // not destroyed, although that was asked for. Three seconds are well beyond the 1.6 or so that a
  // flight at momentum 30 takes.
  StepUntil([] { return false; }, 0.1f, 30);
  EXPECT_EQ(finished, 0);
  EXPECT_FALSE(s->enabled());
  EXPECT_TRUE(sourceGo.Live());
}

TEST_F(WidgetEffectTest, ADelayedDetonateBreaksLater) {
  toolkit::Sprite* s = Source();
  WidgetEffect* e = WidgetEffect::Detonate(s, 2, 2, 0.5f, false, 10, 30, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->fragments.empty());
  // Begin returns the effect at once with no fragments; they appear when the 0.5 s are over, and
  // the limit allows for one second.
  StepUntil([&] { return !e->fragments.empty(); }, 0.1f, 10);
  EXPECT_FALSE(e->fragments.empty());
  EXPECT_GE(engine::Time::time(), 0.5f);
}

TEST_F(WidgetEffectTest, AWidgetWithoutTextureDoesNothing) {
  toolkit::Sprite* s = MakeWidget<toolkit::Sprite>(panel->transform(), {0, 0}, 16, 16);
  WidgetEffect* e = WidgetEffect::Detonate(s, 2, 2, 0, true, 10, 30, 0);
  EXPECT_TRUE(e->fragments.empty());
  // A null widget gives a null effect, while a widget without a texture gives an effect that has
  // no fragments. Callers have to expect both.
  EXPECT_EQ(WidgetEffect::Detonate(nullptr, 2, 2, 0, true, 10, 30, 0), nullptr);
}

TEST_F(WidgetEffectTest, FragmentsNearTheOriginTravelLess) {
  // A small centred widget: some fragment centres round to its origin and fly in a
  // random direction; the others keep |p| / |(p, g)| of a planar unit direction.
  toolkit::Sprite* s = MakeSprite<toolkit::Sprite>({16, 16}, 2, 2);
  s->set_pivot(toolkit::Pivot::Center);
  Frame();
  int atOrigin = 0;
  // Whether a centre rounds to the origin depends on the draws, so many seeds are tried, and the
  // last check makes sure that branch was reached. No frame runs in between, so positions are read
  // before any piece has flown.
  for (int seed = 1; seed <= 30; ++seed) {
    engine::Random::InitState(seed);
    WidgetEffect* e = WidgetEffect::Detonate(s, 2, 2, 0, false, 10, 30, 0);
    for (const engine::Ref<engine::GameObject>& f : e->fragments) {
      const Vector3 p = f->transform()->localPosition(), d = f->GetComponent<MomentumMove>()->drect;
      EXPECT_EQ(d.z, 0);
      const float planar = std::hypot(d.x, d.y);
      if (p == Vector3(0, 0, 0)) {
        ++atOrigin;
        EXPECT_NEAR(planar, 1, 1e-5);
      } else {
        // Closer than 1 to the origin, part of the direction goes into depth and is then dropped.
        // At distance 0.5, g is -0.5 and the planar length is 0.5 / 0.707 = 0.707; from distance 1
        // on, g is 0 and the length is 1.
        const float g = std::min(p.magnitude() - 1, 0.0f);
        EXPECT_NEAR(planar, p.magnitude() / std::hypot(p.magnitude(), g), 1e-5);
      }
    }
  }
  EXPECT_GT(atOrigin, 0);
}

}  // namespace
}  // namespace orlith
