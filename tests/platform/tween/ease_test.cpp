#include "platform/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tween {
namespace {

TEST(Ease, EveryCurveEndsExactlyAndRoundTripsItsNameAndCode) {
  for (int32_t code = 0; code < kEaseCount; ++code) {
    auto ease = static_cast<Ease>(code);
    SCOPED_TRACE(std::string(ToString(ease)));
    EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f);
    EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f);
    EXPECT_EQ(Evaluate(ease, -0.5f), 0.0f);
    EXPECT_EQ(Evaluate(ease, 1.5f), 1.0f);
    EXPECT_EQ(Evaluate(ease, std::nanf("")), 0.0f);
    EXPECT_EQ(EaseFromName(ToString(ease)), ease);
    EXPECT_EQ(EaseFromCode(code), ease);
    // Continuous near the ends: no curve jumps onto its end value (circular ones
    // are steepest there, as square roots are).
    EXPECT_NEAR(Evaluate(ease, 1e-4f), 0.0f, 0.02f);
    EXPECT_NEAR(Evaluate(ease, 1.0f - 1e-4f), 1.0f, 0.02f);
  }
  EXPECT_EQ(EaseFromName("easeOutQuad"), std::nullopt);
  EXPECT_EQ(EaseFromName(""), std::nullopt);
  EXPECT_EQ(EaseFromCode(-1), std::nullopt);
  EXPECT_EQ(EaseFromCode(kEaseCount), std::nullopt);
}

// Out is In turned half a turn, and InOut is symmetric about its middle: a fault in
// any one formula of a family breaks these.
TEST(Ease, FamiliesMirrorEachOther) {
  for (int32_t in = static_cast<int32_t>(Ease::InSine); in < kEaseCount; in += 3) {
    auto easeIn = static_cast<Ease>(in), easeOut = static_cast<Ease>(in + 1), easeInOut = static_cast<Ease>(in + 2);
    SCOPED_TRACE(std::string(ToString(easeIn)));
    EXPECT_NEAR(Evaluate(easeInOut, 0.5f), 0.5f, 1e-5f);
    for (float t = 0.05f; t < 1.0f; t += 0.1f) {
      EXPECT_NEAR(Evaluate(easeOut, t), 1.0f - Evaluate(easeIn, 1.0f - t), 2e-5f) << t;
      EXPECT_NEAR(Evaluate(easeInOut, t), 1.0f - Evaluate(easeInOut, 1.0f - t), 2e-5f) << t;
      // The first half of InOut is In at double speed, halved (back and elastic
      // curves use other constants for their InOut forms).
      bool ownConstants = easeIn == Ease::InBack || easeIn == Ease::InElastic;
      if (t < 0.5f && !ownConstants) {
        EXPECT_NEAR(Evaluate(easeInOut, t), Evaluate(easeIn, 2.0f * t) / 2.0f, 2e-5f) << t;
      }
    }
  }
}

TEST(Ease, KnownValues) {
  struct Case { Ease ease; float t; float want; };
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},       {Ease::InQuad, 0.5f, 0.25f},     {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InCubic, 0.5f, 0.125f},    {Ease::InQuart, 0.5f, 0.0625f},  {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::InSine, 0.5f, 0.29289322f}, {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InExpo, 0.5f, 0.03125f},   {Ease::InCirc, 0.6f, 0.2f},
      {Ease::InBack, 0.5f, -0.0876975f}, {Ease::OutElastic, 0.1f, 1.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.ease)));
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.want, 1e-5f);
  }
}

}  // namespace
}  // namespace tween
