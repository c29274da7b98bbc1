// The engine's xorshift128 random and the library's subtractive generator.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/engine/math/random.h"
#include "platform/engine/math/system_random.h"

namespace engine {
namespace {

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Next output is s3 ^ (s3 >> 19) when s0 is 0; that map is its own inverse.
Xorshift128::State StateGiving(uint32_t output) {
  // Applying the map twice gives x ^ (x >> 38), and a 32-bit value has no bits left after 38
  // shifts, so it undoes itself. The two middle ones keep the state from being all zero even when
  // the wanted output is 0, which set_state would replace.
  return {0u, 1u, 1u, output ^ (output >> 19)};
}

TEST(MathRandom, ASeedReproducesTheSequenceAndStateRestoresIt) {
  Xorshift128 a(1234), b(1234), c(1235);
  std::vector<uint32_t> first;
  for (int i = 0; i < 8; ++i) first.push_back(a.NextUInt());
  for (uint32_t expected : first) EXPECT_EQ(b.NextUInt(), expected);
  EXPECT_NE(c.NextUInt(), first[0]);

  // Saved after eight draws, so the restore is checked from the middle of the stream and not just
  // from a seed.
  Xorshift128::State saved = a.state();
  float v1 = a.value(), v2 = a.value();
  a.set_state(saved);
  EXPECT_EQ(a.value(), v1);
  EXPECT_EQ(a.value(), v2);

  // The shared generator behaves the same after re-seeding.
  Random::InitState(77);
  float s1 = Random::value();
  int32_t s2 = Random::Range(0, 1000);
  Random::InitState(77);
  // The float and int draws advance the same shared state, so they are repeated in the same order
  // as before.
  EXPECT_EQ(Random::value(), s1);
  EXPECT_EQ(Random::Range(0, 1000), s2);
}

TEST(MathRandom, ZeroSeedAndZeroStateStillMove) {
  Xorshift128 zero(0);
  // An xorshift step only shifts and XORs, so an all-zero state would give zeros for ever.
  EXPECT_NE(zero.state(), Xorshift128::State{});
  Xorshift128 g(5);
  g.set_state({});
  // Setting the all-zero state falls back to the state that seed 0 gives.
  EXPECT_EQ(g.state(), Xorshift128(0).state());
  EXPECT_NE(g.NextUInt(), 0u);
}

TEST(MathRandom, FloatRangesReachBothEndsExactly) {
  Xorshift128 g;
  g.set_state(StateGiving(0u));
  EXPECT_EQ(g.value(), 0.0f);
  // The low 23 bits are scaled by their largest value, 0x7FFFFF, so all ones gives exactly 1 and
  // the upper end can be drawn.
  g.set_state(StateGiving(0x7FFFFFu));
  EXPECT_EQ(g.value(), 1.0f);
  g.set_state(StateGiving(0u));
  // The comparison is exact: rounding in the interpolation must not move either end.
  EXPECT_EQ(g.Range(0.1f, 0.7f), 0.1f);
  g.set_state(StateGiving(0xFF7FFFFFu));  // only the low 23 bits count
  EXPECT_EQ(g.Range(0.1f, 0.7f), 0.7f);
  g.set_state(StateGiving(0x7FFFFFu));
  EXPECT_EQ(g.Range(5.0f, -3.0f), -3.0f);  // reversed bounds still span both

  g.InitState(9);
  for (int i = 0; i < 2000; ++i) {
    float v = g.Range(-2.0f, 3.0f);
    // ASSERT leaves the test at the first bad draw instead of reporting up to 2000 of them.
    ASSERT_GE(v, -2.0f);
    ASSERT_LE(v, 3.0f);
  }
}

TEST(MathRandom, IntRangesExcludeTheUpperEnd) {
  Xorshift128 g(42);
  std::set<int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    int32_t v = g.Range(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 7);
    seen.insert(v);
  }
  // All of 3, 4, 5 and 6 must turn up; the fixed seed makes this repeatable.
  EXPECT_EQ(seen.size(), 4u);
  for (int i = 0; i < 1000; ++i) {
    // The width is 2^32 - 1, which needs unsigned arithmetic. Only the upper end is checked
    // because no int32_t lies below kIntMin.
    int32_t v = g.Range(kIntMin, kIntMax);  // a span wider than int
    ASSERT_LT(v, kIntMax);
  }
  // An empty or reversed range gives min and leaves the stream alone.
  Xorshift128::State before = g.state();
  EXPECT_EQ(g.Range(5, 5), 5);
  EXPECT_EQ(g.Range(9, 2), 9);
  // An unchanged state shows that neither call used up a draw, so later results don't shift.
  EXPECT_EQ(g.state(), before);
  g.set_state(StateGiving(10u));
  EXPECT_EQ(g.Range(-3, 1), -1);  // -3 + 10 % 4
}

TEST(MathRandom, GeometricDrawsStayOnOrInsideTheUnitShapes) {
  Xorshift128 g(3);
  for (int i = 0; i < 500; ++i) {
    // The small slack covers rounding in the length of a point on the rim.
    ASSERT_LE(g.insideUnitCircle().magnitude(), 1.0f + 1e-6f);
    ASSERT_LE(g.insideUnitSphere().magnitude(), 1.0f + 1e-6f);
    ASSERT_NEAR(g.onUnitSphere().magnitude(), 1.0f, 1e-5f);
    Quaternion q = g.rotation();
    // The dot of a quaternion with itself is its squared length, which must be 1 for a rotation.
    ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
  }
}

TEST(MathSystemRandom, SeedsGiveThePublishedSequences) {
  struct Case { int32_t seed; std::array<int32_t, 5> next; };
  const Case cases[] = {
      {0, {1559595546, 1755192844, 1649316166, 1198642031, 442452829}},
      {42, {1434747710, 302596119, 269548474, 1122627734, 361709742}},
      {-42, {1434747710, 302596119, 269548474, 1122627734, 361709742}},  // |seed|
      {12345, {143337951, 150666398, 1663795458, 1097663221, 1712597933}},
      // The extreme seeds wrap in the seeding arithmetic; they must not crash.
      {kIntMin, {1559595546, 1755192844, 1649316172, 1198642031, 442452829}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    SystemRandom r(c.seed);
    for (int32_t expected : c.next) EXPECT_EQ(r.Next(), expected);
  }
  SystemRandom d(0);
  // NextDouble scales the same first sample that Next returns for seed 0 by 1 / (2^31 - 1).
  EXPECT_DOUBLE_EQ(d.NextDouble(), 1559595546.0 / 2147483647.0);
}

TEST(MathSystemRandom, BoundedDrawsAndArgumentErrors) {
  SystemRandom r(7);
  for (int i = 0; i < 1000; ++i) {
    int32_t v = r.Next(10);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 10);
    int32_t w = r.Next(-5, 5);
    ASSERT_GE(w, -5);
    ASSERT_LT(w, 5);
    int32_t wide = r.Next(kIntMin, kIntMax);  // the two-sample path
    ASSERT_LT(wide, kIntMax);
    double x = r.NextDouble();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
  EXPECT_EQ(r.Next(0), 0);
  EXPECT_EQ(r.Next(5, 5), 5);
  // A zero limit or equal bounds are valid, but a negative limit or reversed bounds throw, unlike
  // Xorshift128::Range, which returns min.
  EXPECT_THROW(r.Next(-1), std::out_of_range);
  EXPECT_THROW(r.Next(3, 2), std::out_of_range);

  std::array<uint8_t, 16> a{}, b{};
  SystemRandom(99).NextBytes(a);
  SystemRandom(99).NextBytes(b);
  EXPECT_EQ(a, b);
  // Both arrays start as zeros, so equality alone would also hold if NextBytes wrote nothing.
  EXPECT_NE(a, (std::array<uint8_t, 16>{}));
}

}  // namespace
}  // namespace engine
