// The map's drag fade: which presses and drags fade the main interface, and that
// the scroll view still gets what it is sent.
#include "game/ui/drag_map_effect.h"

#include <gtest/gtest.h>

#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/toolkit/tweeners/tween_kinds.h"

namespace orlith {
namespace {

class DragMapEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = engine::GameObject::Create("MainUI");
    auto surface = engine::GameObject::Create("surface");
    effect_ = surface->AddComponent<DragMapEffect>();
    effect_->scrollView = engine::GameObject::Create("view")->AddComponent<toolkit::ScrollView>();
    player_.Step(0.02f);  // the start step finds "MainUI"
  }

  // The fade's target alpha, -1 when none ran.
  float FadeTo() {
    toolkit::TweenAlpha* fade = main_->GetComponent<toolkit::TweenAlpha>().Get();
    return fade ? fade->to : -1;
  }

  engine::Player player_;
  engine::Ref<engine::GameObject> main_;
  engine::Ref<DragMapEffect> effect_;
};

TEST_F(DragMapEffectTest, AReleaseWithoutADragStillFadesIn) {
  EXPECT_EQ(effect_->mainUI.Get(), main_.Get());
  effect_->OnPress(true);
  EXPECT_EQ(FadeTo(), -1);
  effect_->OnPress(false);
  EXPECT_EQ(FadeTo(), 1);
  EXPECT_EQ(main_->GetComponent<toolkit::TweenAlpha>()->duration, DragMapEffect::kFadeSeconds);
}

TEST_F(DragMapEffectTest, TheFadeOutStartsOncePerPressAtTheFirstDrag) {
  effect_->OnPress(true);
  effect_->OnDrag({1, 0});
  EXPECT_EQ(FadeTo(), 0);
  EXPECT_TRUE(effect_->isDrag);
  main_->GetComponent<toolkit::TweenAlpha>()->to = 0.5f;
  effect_->OnDrag({1, 0});
  EXPECT_EQ(FadeTo(), 0.5f);  // not begun again
  effect_->OnPress(false);
  EXPECT_FALSE(effect_->isDrag);
  effect_->OnPress(true);
  effect_->OnDrag({1, 0});
  EXPECT_EQ(FadeTo(), 0);
}

TEST_F(DragMapEffectTest, ADisabledScrollViewOrEffectFadesNothingOut) {
  effect_->scrollView->set_enabled(false);
  effect_->OnPress(true);
  effect_->OnDrag({1, 0});
  EXPECT_EQ(FadeTo(), -1);
  EXPECT_FALSE(effect_->isDrag);
  effect_->scrollView->set_enabled(true);
  effect_->set_enabled(false);  // messages still reach it
  effect_->OnDrag({1, 0});
  effect_->OnPress(false);
  EXPECT_EQ(FadeTo(), -1);
}

TEST_F(DragMapEffectTest, WithoutAMainInterfaceTheFadesAreSkipped) {
  auto surface = engine::GameObject::Create("other");
  engine::Ref<DragMapEffect> lone = surface->AddComponent<DragMapEffect>();
  lone->scrollView = effect_->scrollView;
  main_->SetActive(false);  // Find sees active objects only
  player_.Step(0.02f);
  EXPECT_FALSE(lone->mainUI.Live());
  lone->OnPress(true);
  lone->OnDrag({1, 0});
  lone->OnPress(false);
  EXPECT_FALSE(lone->isDrag);
  EXPECT_EQ(FadeTo(), -1);
}

}  // namespace
}  // namespace orlith
