// tests/widgets/layout/face_name.h
#pragma once
// The name of a face in a parameterised test's name.

#include <gtest/gtest.h>

#include <string>

#include "scroll_rig.h"

namespace orlith::test {

inline std::string FaceName(const ::testing::TestParamInfo<Face>& p) {
  return p.param == Face::Canvas ? "Canvas" : "Widget";
}

}  // namespace orlith::test
