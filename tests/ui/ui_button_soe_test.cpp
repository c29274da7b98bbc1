// The sound button: it loads its effect by name, plays it on a click once the
// clip is there, stays silent while disabled, and follows a new name.

#include <gtest/gtest.h>

#include "platform/canvas/event_handlers.h"
#include "platform/engine/game_object.h"
#include "tests/audio/audio_fixture.h"
#include "ui/buttons/ui_button_soe.h"
#include "ui/ui_startup.h"

namespace orlith::test {
namespace {

class UIButtonSoeTest : public AudioTest {
 protected:
  void Click(UIButtonSoe* button) {
    canvas::PointerEventData e;
    button->OnPointerClick(e);
    Step(0.1f);  // past the guard against the same effect twice in 50 ms
  }
};

TEST_F(UIButtonSoeTest, PlaysItsEffectOnceLoaded) {
  Tracks({{"click", 0.5f}, {"pop", 0.5f}});
  Manager();
  EnsureUiTypes();
  engine::AudioSource* soe = AudioManager::soeSource();
  auto go = engine::GameObject::Create("button");
  UIButtonSoe* button = go->AddComponent<UIButtonSoe>().Get();
  button->mSoeName = "click";
  Click(button);
  EXPECT_EQ(soe->oneShotCount(), 0) << "not started: nothing loaded yet";
  Step();
  ASSERT_TRUE(button->mClip);
  EXPECT_EQ(button->mClip->name(), "click");
  EXPECT_TRUE(button->Contains(button->mAsset.Get()));
  Click(button);
  EXPECT_EQ(soe->oneShotCount(), 1);
  button->set_enabled(false);
  Click(button);
  EXPECT_EQ(soe->oneShotCount(), 1) << "disabled: silent";
  button->set_enabled(true);

  engine::Ref<Asset> click = button->mAsset;
  button->set_soeName("pop");
  ASSERT_TRUE(button->mClip);
  EXPECT_EQ(button->mClip->name(), "pop");
  EXPECT_FALSE(button->Contains(click.Get())) << "the old asset is let go";
  Click(button);
  EXPECT_EQ(soe->oneShotCount(), 2);
  button->set_soeName("");
  EXPECT_EQ(button->soeName(), "pop") << "an empty name changes nothing";
}

}  // namespace
}  // namespace orlith::test
