// tests/platform/engine/math_expect.h
#pragma once
// Component-wise closeness checks shared by the math tests.

#include <gtest/gtest.h>

#include "platform/engine/math/vector.h"

namespace engine::test {

inline void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace engine::test
