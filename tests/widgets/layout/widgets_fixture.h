// tests/widgets/layout/widgets_fixture.h
#pragma once
// The toolkit fixture with the layout widgets' types, the safe-area and anchor
// class-wide state reset around each test.

#include <gtest/gtest.h>

#include "core/screen_event.h"
#include "platform/engine/math/vector.h"
#include "tests/platform/toolkit/toolkit_fixture.h"
#include "ui/adapt/base_ui_adapt.h"
#include "widgets/layout/self_anchor.h"
#include "widgets/widgets_startup.h"

namespace orlith::testing {

class WidgetsFixture : public toolkit::testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    EnsureWidgetTypes();
    Reset();
  }
  void TearDown() override {
    Reset();
    ToolkitFixture::TearDown();
  }
  // Each coordinate within 1e-3.
  static void ExpectNear(engine::Vector3 got, engine::Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
    EXPECT_NEAR(got.z, want.z, 1e-3);
  }
  static void Reset() {
    orlith::detail::ResetUIAdapt();
    orlith::detail::ResetScreenEvent();
    SelfAnchor::set_ScreenWidth(960);
    SelfAnchor::set_ScreenHeight(540);
    SelfAnchor::set_screenOffset({});
    SelfAnchor::CalcScale();
  }
};

}  // namespace orlith::testing
