// A window whose template carries toolkit tweeners and the tweener adapter: the
// opening waits for the forward play, the closing for the reverse one, on stepped
// frames of 0.02 s.

#include <gtest/gtest.h>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/transform.h"
#include "platform/engine/ticks.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "tests/ui/win_support.h"
#include "ui/win/win.h"
#include "ui/win/win_root.h"
#include "widgets/assets/ui_tweener_adapter.h"
#include "widgets/widgets_startup.h"

namespace orlith {
namespace {

TEST(TweenerAdapterWindow, OpensAndClosesThroughTheTweeners) {
  EnsureWidgetTypes();
  engine::ManualTicks ticks;
  engine::ScopedTickSource scope{ticks};
  testing::WinEnv env;
  env.MakeRoot();
  auto tpl = engine::GameObject::CreateTemplate("animated");
  tpl->AddComponent<canvas::RectTransform>()->set_sizeDelta({100, 100});
  tpl->AddComponent<Win>()->mCacheTime = -1;
  // A scale: the canvas lays out the window's position.
  auto* grow = tpl->AddComponent<toolkit::TweenScale>().Get();
  grow->duration = 0.1f;
  grow->set_enabled(false);
  tpl->AddComponent<UITweenerAdapter>();
  Win::CreateWin("animated", engine::Value(), tpl.Get());
  Win* w = Win::Get("animated", true);
  ASSERT_NE(w, nullptr);
  // The ends are set on the copy: the toolkit's tweens copy only their timing.
  toolkit::TweenScale* copy = w->gameObject()->GetComponent<toolkit::TweenScale>().Get();
  ASSERT_NE(copy, nullptr);
  copy->from = {1, 1, 1};
  copy->to = {2, 2, 2};
  auto* adapter = w->gameObject()->GetComponent<UITweenerAdapter>().Get();
  env.Step();
  EXPECT_TRUE(adapter->isPlaying());
  EXPECT_EQ(w->State(), Win::WinState::Opening) << "waits while the tweeners play";
  env.Step(10);
  EXPECT_EQ(w->State(), Win::WinState::Opened);
  EXPECT_FALSE(adapter->isPlaying());
  EXPECT_EQ(w->transform()->localScale().x, 2);

  w->Close();
  EXPECT_FALSE(adapter->isForward());
  EXPECT_EQ(w->State(), Win::WinState::Closing);
  env.Step(10);
  EXPECT_EQ(w->State(), Win::WinState::Closed);
  EXPECT_EQ(w->transform()->localScale().x, 1);
  EXPECT_FALSE(w->gameObject()->activeSelf());
}

}  // namespace
}  // namespace orlith
