// Spinners refilled frame after frame allocate nothing once their buffers have
// grown: the shared ring, the geometry and the panel's lists are reused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "platform/toolkit/panel.h"
#include "tests/support/alloc_counter.h"
#include "tests/widgets/layout/widgets_fixture.h"
#include "widgets/assets/nui_asset_load_anim.h"

namespace orlith {

// A progress source that is never done, so the spinners watching it have no reason to fade out and
// remove themselves during the measurement.
class EndlessWork final : public engine::Object, public IProgress {
  ENGINE_OBJECT(EndlessWork, engine::Object)
 public:
  float process() const override { return 0; }
  bool isDone() const override { return false; }
  bool isTimeOut() const override { return false; }
  std::string processMsg() const override { return {}; }
  void set_processMsg(std::string) override {}
};
ENGINE_DEFINE_TYPE(EndlessWork, "Test.Widgets.EndlessWork", "Tests")

namespace {

using SpinnerSteadyFrame = testing::WidgetsFixture;

TEST_F(SpinnerSteadyFrame, RefillingAHundredSpinnersAllocatesNothing) {
  engine::EnsureRegistered<EndlessWork>();
  // The ring is shared by all spinners and outlives a test, so it is reset here and again at the
  // end.
  NUIAssetLoadAnim::ResetShared();
  engine::Ref<EndlessWork> work = engine::New<EndlessWork>();
  toolkit::Panel* panel = MakePanel();
  std::vector<NUIAssetLoadAnim*> spinners;
  for (int i = 0; i < 100; ++i) {
    auto go = engine::GameObject::Create("s");
    go->transform()->SetParent(panel->transform(), false);
    // Added directly instead of through Creat, so the source, alpha and size that Creat and the
    // fade would supply are set by hand.
    auto* s = go->AddComponent<NUIAssetLoadAnim>().Get();
    s->mProgress = engine::Ref<engine::Object>(work);
    s->mAlpha = 0.5f;
    s->set_width(64);
    s->set_height(64);
    spinners.push_back(s);
  }
  auto frame = [&] {
    NUIAssetLoadAnim::_LastFrame = -1;  // a new frame: the ring's colours again
    // Marking each spinner makes the panel update refill it; unchanged widgets could be skipped
    // and the count would prove nothing.
    for (NUIAssetLoadAnim* s : spinners) s->MarkAsChanged();
    toolkit::Panel::UpdateAll(false);
  };
  for (int i = 0; i < 3; ++i) frame();  // the lists grow
  // Four mask corners and eight dots of four make 36, which shows that the geometry really was
  // filled before allocations are counted.
  ASSERT_EQ(spinners.front()->geometry().currentVertCount(), 36);
  const int64_t before = orlith::test::Allocations();
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(orlith::test::Allocations() - before, 0);
  engine::DestroyImmediate(work.Get());
  NUIAssetLoadAnim::ResetShared();
}

}  // namespace
}  // namespace orlith
