#include "platform/engine/math/spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace engine {
namespace {

TEST(Spring, StepsAreWholeMillisecondsHalvesToEvenCappedAtASecond) {
  struct Case {
    float dt;
    int steps;
  };
  const Case cases[] = {{0.0f, 0},    {0.0004f, 0}, {0.0005f, 0},  {0.0015f, 2},  {0.0025f, 2},
                        {0.016f, 16}, {1.0f, 1000}, {5.0f, 1000},  {-1.0f, 0},    {-0.0006f, 0},
                        {std::numeric_limits<float>::infinity(), 1000}, {std::nanf(""), 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    EXPECT_EQ(Spring::Steps(c.dt), c.steps);
  }
}

TEST(Spring, LerpTakesTheFactorOfTheStepsOnce) {
  struct Case {
    float strength, dt;
  };
  const Case cases[] = {{13, 0.016f}, {10, 0.0015f}, {8, 0.25f}, {0, 0.5f}, {1000, 0.001f}, {5000, 0.3f}, {-10, 0.5f},
                        {13, 0.0004f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.strength << " over " << c.dt);
    const float k = c.strength * 0.001f < 0 ? 0 : (c.strength * 0.001f > 1 ? 1 : c.strength * 0.001f);
    float t = 0;
    for (int i = 0; i < Spring::Steps(c.dt); ++i) t = t + (1 - t) * k;
    EXPECT_EQ(Spring::Factor(c.strength, c.dt), t);
    EXPECT_EQ(Spring::Lerp(3.0f, 7.0f, c.strength, c.dt), 3.0f + 4.0f * t);
    EXPECT_EQ(Spring::Lerp(Vector2(3, -1), Vector2(7, 1), c.strength, c.dt), Vector2(3.0f + 4.0f * t, -1.0f + 2.0f * t));
    EXPECT_EQ(Spring::Lerp(Vector3(0, 0, 3), Vector3(0, 0, 7), c.strength, c.dt), Vector3(0, 0, 3.0f + 4.0f * t));
  }
  // Strength 1000 and more arrives in the first millisecond; 0 never moves.
  EXPECT_EQ(Spring::Lerp(3.0f, 7.0f, 1000.0f, 0.001f), 7.0f);
  EXPECT_EQ(Spring::Lerp(3.0f, 7.0f, 0.0f, 1.0f), 3.0f);
}

TEST(Spring, DampenFollowsTheClosedFormAndItsLimits) {
  struct Case {
    float strength, dt;
  };
  // Against the formula in double precision where ln f is usable.
  const Case cases[] = {{9, 0.016f}, {9, 1.0f}, {13, 0.033f}, {100, 0.02f}, {999, 0.016f}, {0.5f, 0.016f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.strength << " over " << c.dt);
    const int n = Spring::Steps(c.dt);
    const double f = 1.0 - 0.001 * c.strength, k = std::pow(f, n);
    float v = 50.0f;
    const float distance = Spring::Dampen(v, c.strength, c.dt);
    EXPECT_NEAR(distance, 50.0 * ((k - 1) / std::log(f)) * 0.06, 1e-3 * std::abs(distance) + 1e-6);
    EXPECT_NEAR(v, 50.0 * k, 1e-4 * 50.0 * k + 1e-6);
  }
  // Where ln f is 0 (strength 0, or too small to move f), NaN or undefined (f <= 0):
  // the limit, never a division by ln 1.
  struct Limit {
    float strength, dt, velocity, distance;
  };
  const Limit limits[] = {
      {0, 0.016f, 50, 50 * 16 * 0.06f},
      {1e-5f, 0.016f, 50, 50 * 16 * 0.06f},
      {std::nanf(""), 0.016f, 50, 50 * 16 * 0.06f},
      {1000, 0.016f, 0, 0},
      {5000, 0.5f, 0, 0},
      {9, 0.0004f, 50, 0},  // no whole millisecond: nothing happens
      {1000, 0.0f, 50, 0},
  };
  for (const Limit& c : limits) {
    SCOPED_TRACE(testing::Message() << c.strength << " over " << c.dt);
    float v = 50.0f;
    EXPECT_FLOAT_EQ(Spring::Dampen(v, c.strength, c.dt), c.distance);
    EXPECT_EQ(v, c.velocity);
  }
  // Both limits join the closed form on either side.
  // (Towards 1000 the distance falls as -1 / ln f: slowly, but down to 0.)
  float near0 = 50, zero = 50, at990 = 50, at999 = 50, at999_9 = 50;
  EXPECT_NEAR(Spring::Dampen(near0, 0.01f, 0.016f), Spring::Dampen(zero, 0, 0.016f), 0.01);
  const float d990 = Spring::Dampen(at990, 990, 0.016f), d999 = Spring::Dampen(at999, 999, 0.016f);
  const float d999_9 = Spring::Dampen(at999_9, 999.9f, 0.016f);
  EXPECT_GT(d990, d999);
  EXPECT_GT(d999, d999_9);
  EXPECT_GT(d999_9, 0.0f);
  // The vector forms dampen every component by the same factors.
  Vector3 v3(50, -20, 0);
  float x = 50, y = -20;
  Vector3 d3 = Spring::Dampen(v3, 9, 0.016f);
  EXPECT_EQ(d3, Vector3(Spring::Dampen(x, 9, 0.016f), Spring::Dampen(y, 9, 0.016f), 0));
  EXPECT_EQ(v3, Vector3(x, y, 0));
  Vector2 v2(50, -20);
  x = 50, y = -20;
  EXPECT_EQ(Spring::Dampen(v2, 13, 0.02f), Vector2(Spring::Dampen(x, 13, 0.02f), Spring::Dampen(y, 13, 0.02f)));
  EXPECT_EQ(v2, Vector2(x, y));
}

}  // namespace
}  // namespace engine
