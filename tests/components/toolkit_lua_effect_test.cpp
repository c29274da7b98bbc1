// The widget toolkit's keys of "EF" from real Lua on the host's main state, on
// stepped frames: scale transitions, the shared finish entry, toolkit tweens and
// their delays, animation playback, depth binding and clip-move subscriptions.

#include "components/toolkit/toolkit_lua_effect.h"

#include <gtest/gtest.h>

#include <string>

#include "delegates/lua_delegate_factory.h"
#include "host/lua/toolkit_finish_entry.h"
#include "platform/engine/animation.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/toolkit_types.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "platform/toolkit/widget.h"
#include "tests/components/components_fixture.h"
#include "platform/toolkit/controls/typewriter_effect.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/scroll/springs.h"
#include "widgets/effects/frame_animations.h"
#include "widgets/effects/sprite_timer.h"
#include "widgets/effects/widget_effects.h"
#include "widgets/effects/tweens.h"
#include "widgets/layout/binders.h"

namespace orlith {
namespace {

using engine::Vector3;
using test::ComponentsTest;

class ToolkitLuaEffectTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    toolkit::EnsureToolkitTypes();
    LuaDelegateFactory::RegisterType();  // the creator slots, filled at the host's bind
    Start();
    box_ = Object("box");
    scale_ = box_->AddComponent<toolkit::TweenScale>().Get();
    scale_->from = {0.5f, 0.5f, 0.5f};
    scale_->to = {2, 2, 2};
    scale_->animationCurve = engine::AnimationCurve();  // linear
    scale_->set_enabled(false);
  }
  void TearDown() override {
    for (auto& go : made_) {
      if (go.Live()) go->DestroyImmediate();
    }
    ComponentsTest::TearDown();
  }
  // A new object, also the script global `name`.
  engine::GameObject* Object(const std::string& name) {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create(name);
    made_.push_back(go);
    script::PushObject(L(), go.Get());
    lua_setglobal(L(), name.c_str());
    return go.Get();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame(0.25f);
  }
  Vector3 Scale() const { return box_->transform()->localScale(); }

  std::vector<engine::Ref<engine::GameObject>> made_;
  engine::GameObject* box_ = nullptr;
  toolkit::TweenScale* scale_ = nullptr;
};

TEST_F(ToolkitLuaEffectTest, ScaleTransitionsAtOnceWithNoDuration) {
  box_->SetActive(false);
  Run("EF.ScaleIn(box, 0)");
  EXPECT_TRUE(box_->activeSelf());
  EXPECT_EQ(Scale(), Vector3(2, 2, 2));
  EXPECT_FALSE(scale_->enabled());
  Run("EF.ScaleOut(box)");  // no duration: 0
  EXPECT_FALSE(box_->activeSelf());
  EXPECT_EQ(Scale(), Vector3(0.5f, 0.5f, 0.5f));
  EXPECT_FALSE(scale_->enabled());
  // Out again on an inactive object: nothing (not active itself).
  scale_->to = {3, 3, 3};
  Run("EF.ScaleOut(box, 0)");
  EXPECT_EQ(Scale(), Vector3(0.5f, 0.5f, 0.5f));
}

TEST_F(ToolkitLuaEffectTest, ScaleTransitionsPlayAndHideAtTheStart) {
  box_->SetActive(false);
  Run("EF.ScaleIn(box, 1)");  // shown at the start, then played
  EXPECT_TRUE(box_->activeSelf());
  EXPECT_EQ(Scale(), Vector3(0.5f, 0.5f, 0.5f));
  Frames(3);  // the start frame and half a second
  EXPECT_NEAR(Scale().x, 1.25f, 1e-5);
  Frames(3);
  EXPECT_EQ(Scale(), Vector3(2, 2, 2));
  EXPECT_TRUE(box_->activeSelf());  // finished at 1: stays

  Run("EF.ScaleOut(box, 1)");  // the tweener has started before: no start frame
  Frames(2);
  EXPECT_NEAR(Scale().x, 1.25f, 1e-5);
  Run("EF.ScaleIn(box, 1)");  // midway: forward from here
  Frames(1);
  EXPECT_NEAR(Scale().x, 1.625f, 1e-5);
  EXPECT_TRUE(box_->activeSelf());
  Run("EF.ScaleOut(box, 1)");
  Frames(6);
  EXPECT_FALSE(box_->activeSelf());  // the shared entry hid it at progress 0
  EXPECT_EQ(Scale(), Vector3(0.5f, 0.5f, 0.5f));

  // The shared entry went in once, however often a transition ran.
  EXPECT_EQ(scale_->onFinishedCount(), 1u);
  EXPECT_TRUE(scale_->ContainsOnFinished(ToolkitLuaEffect::_OnTweenOut));
  // Scripts get that one entry, the same value each time.
  EXPECT_EQ(Value("rawequal(EF.GetOnTweenOut(), EF.GetOnTweenOut())"), "true");
  Run("__entry = EF.GetOnTweenOut()");
  lua_getglobal(L(), "__entry");
  EXPECT_EQ(ToFinishEntry(L(), -1), ToolkitLuaEffect::_OnTweenOut);
  lua_pop(L(), 1);
}

TEST_F(ToolkitLuaEffectTest, TweensStartAfterTheirDelayAndRotateTakesDegrees) {
  // Two arguments: no value, nothing started.
  EXPECT_EQ(Value("select('#', EF.Move(box, 1))"), "0");
  EXPECT_FALSE(box_->GetComponent<toolkit::TweenPosition>().Live());

  Run("m = EF.Move(box, 1, Vector3(40, 0, 0), 0.5)");
  toolkit::TweenPosition* move = box_->GetComponent<toolkit::TweenPosition>().Get();
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(Value("m == box:GetComponent('Toolkit.TweenPosition') or m ~= nil"), "true");
  EXPECT_EQ(move->delay, 0.5f);
  move->animationCurve = engine::AnimationCurve();
  Frames(3);  // the first step fixes the start half a second later
  EXPECT_EQ(box_->transform()->localPosition(), Vector3(0, 0, 0));
  Frames(1);
  EXPECT_NEAR(box_->transform()->localPosition().x, 10, 1e-4);

  // (0, 0, 90) in degrees ends at a quarter turn about z.
  Run("EF.Rotate(box, 0.5, Vector3(0, 0, 90))");
  Frames(4);
  const engine::Quaternion q = box_->transform()->localRotation();
  const Vector3 x = q * Vector3(1, 0, 0);
  EXPECT_NEAR(x.x, 0, 1e-5);
  EXPECT_NEAR(x.y, 1, 1e-5);
  EXPECT_EQ(Value("select('#', EF.Rotate(box, 1))"), "0");
}

TEST_F(ToolkitLuaEffectTest, ExactCountsAndDefaults) {
  engine::GameObject* spr = Object("spr");
  spr->AddComponent<toolkit::Sprite>();
  Run("EF.SpriteTurn(spr, 'star')");
  TurnSprite* turn = spr->GetComponent<TurnSprite>().Get();
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->lifeTime, 0.2f);
  EXPECT_EQ(turn->toSpName, "star");
  Run("EF.SpriteTurn(spr, 'moon', 1.5)");
  EXPECT_EQ(turn->lifeTime, 1.5f);

  // Functions of an exact count do nothing, and return nothing, on other counts.
  for (const char* code : {"EF.AniIsPlaying()", "EF.AniIsPlaying(box, 1)", "EF.ResetToInit(box, true)",
                           "EF.MoveSVTo(box, Vector3(0, 0, 0))", "EF.OnClipMoveAdd(box)",
                           "EF.OnClipMoveRemove(box, print, 1)", "EF.SpringPos(box, Vector3(1, 1, 1))",
                           "EF.TypeText(box)", "EF.bdMinDis(box, spr)"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Value(std::string("select('#', ") + code + ")"), "0");
  }
  EXPECT_FALSE(box_->GetComponent<BindMinDis>().Live());
  EXPECT_EQ(Value("EF.AniIsPlaying(box)"), "false");  // no player: false

  // Missing and destroyed targets do nothing.
  spr->DestroyImmediate();
  for (const char* code : {"EF.FadeIn(nil)", "EF.ScaleIn(spr, 1)", "EF.Move(spr, 1, Vector3(1, 1, 1))",
                           "EF.TweenClear(spr)", "EF.SpriteTurn(spr, 'x')"}) {
    SCOPED_TRACE(code);
    Run(code);
  }
}

TEST_F(ToolkitLuaEffectTest, AddedBesideTheEarlierKeysAndTheirArgumentsChecked) {
  // Added beside the effect functions registered before, not in their place.
  EXPECT_EQ(Value("type(EF.Damp) == 'function' and type(EF.MoveTo) == 'function' and type(EF.ScaleIn) == 'function'"),
            "true");
  // The module's own texts are in the components' one table of error texts.
  ExpectErrors({
      {"EF.Move(box, 'x', Vector3(1, 1, 1))", "number expected, got string"},
  });
}

TEST_F(ToolkitLuaEffectTest, PlayAniPlaysALegacyAnimationUntilItsEnd) {
  Object("plain");
  EXPECT_EQ(Value("select('#', EF.PlayAni(plain, 'open'))"), "0");  // neither kind: no value
  engine::Animation* anim = box_->AddComponent<engine::Animation>().Get();
  anim->AddClip("open", 0.5f);
  script::PushObject(L(), anim);
  lua_setglobal(L(), "anim");
  EXPECT_EQ(Value("EF.PlayAni(box.transform, 'open')"), "true");  // any component finds it
  EXPECT_EQ(Value("EF.AniIsPlaying(box)"), "true");
  EXPECT_EQ(Value("EF.PlayAni(anim, 'missing')"), "false");
  EXPECT_EQ(Value("EF.PlayAni(anim, 'open', 1, 0, 1)"), "true");  // hide after forward
  Frames(3);
  EXPECT_EQ(Value("EF.AniIsPlaying(box)"), "false");
  EXPECT_FALSE(box_->activeSelf());
}

TEST_F(ToolkitLuaEffectTest, TweenClearDisablesOrDestroysEveryTweener) {
  Run("EF.Move(box, 5, Vector3(1, 0, 0)); EF.Alpha(box, 5, 0.5)");
  EXPECT_TRUE(box_->GetComponent<toolkit::TweenPosition>()->enabled());
  Run("EF.TweenClear(box.transform)");
  EXPECT_FALSE(box_->GetComponent<toolkit::TweenPosition>()->enabled());
  EXPECT_FALSE(box_->GetComponent<toolkit::TweenAlpha>()->enabled());
  Run("EF.TweenClear(box, true)");
  Frame();
  EXPECT_FALSE(box_->GetComponent<toolkit::TweenPosition>().Live());
  EXPECT_FALSE(box_->GetComponent<toolkit::TweenScale>().Live());
}

TEST_F(ToolkitLuaEffectTest, DepthBindsToTheTargetOfADepthBoundSource) {
  engine::GameObject* a = Object("a");
  engine::GameObject* b = Object("b");
  engine::GameObject* c = Object("c");
  toolkit::Widget* wa = a->AddComponent<toolkit::Sprite>().Get();
  toolkit::Widget* wb = b->AddComponent<toolkit::Sprite>().Get();
  c->AddComponent<toolkit::Sprite>();
  script::PushObject(L(), wb);
  lua_setglobal(L(), "wb");
  b->AddComponent<BindWidgetDepth>()->Bind(wa, 3);

  Run("EF.BindWidgetDepth(c, wb)");  // b follows a: c follows a, with b's offset
  BindWidgetDepth* bc = c->GetComponent<BindWidgetDepth>().Get();
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->bind.Get(), wa);
  EXPECT_EQ(bc->depthOffset, 3);
  Run("EF.BindWidgetDepth(c, 5, b)");  // offset first, source an object
  EXPECT_EQ(bc->bind.Get(), wa);
  EXPECT_EQ(bc->depthOffset, 5);
  Run("EF.BindWidgetDepth(c, a, 2)");  // a plain widget object
  EXPECT_EQ(bc->bind.Get(), wa);
  EXPECT_EQ(bc->depthOffset, 2);
  Run("EF.BindWidgetDepth(c, nil)");
  EXPECT_EQ(bc->bind.Get(), nullptr);
}

TEST_F(ToolkitLuaEffectTest, ClipMovesAddedTwiceAndRemovedOnce) {
  engine::GameObject* view = Object("view");
  toolkit::Panel* panel = view->AddComponent<toolkit::Panel>().Get();
  panel->set_clipping(toolkit::Clipping::HardClip);
  Run("moves = 0; seen = nil; function OnMove(p) moves = moves + 1; seen = p end\n"
      "EF.OnClipMoveAdd(view, OnMove); EF.OnClipMoveAdd(view.transform, OnMove)");
  EXPECT_EQ(panel->clipMoveListeners(), 2);
  panel->set_clipOffset({5, 0});
  EXPECT_EQ(Value("moves"), "2");
  EXPECT_EQ(Value("seen == view:GetComponent('Toolkit.Panel') or seen ~= nil"), "true");

  Run("EF.OnClipMoveRemove(view, OnMove)");
  EXPECT_EQ(panel->clipMoveListeners(), 1);
  panel->set_clipOffset({6, 0});
  EXPECT_EQ(Value("moves"), "3");
  // Another function removes nothing; the second removal takes the last.
  Run("EF.OnClipMoveRemove(view, function() end)");
  EXPECT_EQ(panel->clipMoveListeners(), 1);
  Run("EF.OnClipMoveRemove(view, OnMove); EF.OnClipMoveRemove(view, OnMove)");
  EXPECT_EQ(panel->clipMoveListeners(), 0);
  panel->set_clipOffset({7, 0});
  EXPECT_EQ(Value("moves"), "3");
}

TEST_F(ToolkitLuaEffectTest, AHandlerRemovingItselfWhileItRunsEndsCleanly) {
  engine::GameObject* view = Object("view");
  toolkit::Panel* panel = view->AddComponent<toolkit::Panel>().Get();
  Run("calls = 0\n"
      "function Once(p) calls = calls + 1; EF.OnClipMoveRemove(view, Once) end\n"
      "EF.OnClipMoveAdd(view, Once)");
  panel->set_clipOffset({1, 0});
  Frame();  // the released hold goes at the state's late beat
  panel->set_clipOffset({2, 0});
  EXPECT_EQ(Value("calls"), "1");
  EXPECT_EQ(panel->clipMoveListeners(), 0);
  Run("EF.OnClipMoveAdd(view, Once)");  // the same function subscribes again
  panel->set_clipOffset({3, 0});
  EXPECT_EQ(Value("calls"), "2");
}

TEST_F(ToolkitLuaEffectTest, ColourBindingOfAWholeTreeAddsMissingOnesAndRebindsWhenForced) {
  engine::GameObject* root = Object("root");
  toolkit::Widget* source = root->AddComponent<toolkit::Sprite>().Get();
  engine::GameObject* other = Object("other");
  toolkit::Widget* elsewhere = other->AddComponent<toolkit::Sprite>().Get();
  // root > plain (no widget) > deep (widget, already bound elsewhere); root > near (widget)
  engine::GameObject* plain = Object("plain");
  engine::GameObject* deep = Object("deep");
  engine::GameObject* nearby = Object("nearby");
  plain->transform()->SetParent(root->transform(), false);
  deep->transform()->SetParent(plain->transform(), false);
  nearby->transform()->SetParent(root->transform(), false);
  deep->AddComponent<toolkit::Sprite>();
  nearby->AddComponent<toolkit::Sprite>();
  deep->AddComponent<BindWidgetColor>()->set_Bind(engine::Ref<toolkit::Widget>(elsewhere));

  Run("EF.BindWidgetColor(root, false)");
  EXPECT_EQ(nearby->GetComponent<BindWidgetColor>()->Bind().Get(), source);
  EXPECT_EQ(deep->GetComponent<BindWidgetColor>()->Bind().Get(), elsewhere);  // kept
  EXPECT_FALSE(plain->GetComponent<BindWidgetColor>().Live());
  EXPECT_FALSE(root->GetComponent<BindWidgetColor>().Live());  // not its own object
  Run("EF.BindWidgetColor(root, true)");
  EXPECT_EQ(deep->GetComponent<BindWidgetColor>()->Bind().Get(), source);

  // A widget binds the target; nil unbinds; another kind of value does nothing.
  script::PushObject(L(), elsewhere);
  lua_setglobal(L(), "elsewhere");
  Run("EF.BindWidgetColor(nearby, elsewhere)");
  EXPECT_EQ(nearby->GetComponent<BindWidgetColor>()->Bind().Get(), elsewhere);
  Run("EF.BindWidgetColor(nearby, 5)");
  EXPECT_EQ(nearby->GetComponent<BindWidgetColor>()->Bind().Get(), elsewhere);
  Run("EF.BindWidgetColor(nearby, nil)");
  EXPECT_EQ(nearby->GetComponent<BindWidgetColor>()->Bind().Get(), nullptr);
}

TEST_F(ToolkitLuaEffectTest, FadeOutLeavesAnInactiveObjectAndFadeInShowsIt) {
  box_->SetActive(false);
  Run("EF.FadeOut(box, 1)");
  EXPECT_FALSE(box_->GetComponent<TweenFade>().Live());
  Run("EF.FadeIn(box, 1)");
  EXPECT_TRUE(box_->activeSelf());
  EXPECT_TRUE(box_->GetComponent<TweenFade>()->enabled());
}

TEST_F(ToolkitLuaEffectTest, KeysReachTheComponentsTheyDrive) {
  engine::GameObject* other = Object("other");
  other->transform()->set_localPosition({9, 0, 0});
  engine::GameObject* spr = Object("spr");
  spr->AddComponent<toolkit::Sprite>();
  spr->AddComponent<toolkit::Label>();
  toolkit::TypewriterEffect* typer = spr->AddComponent<toolkit::TypewriterEffect>().Get();
  toolkit::RectBase* rect = other->AddComponent<toolkit::Sprite>().Get();

  Run("EF.SpringPos(box, Vector3(3, 4, 0), 12)\n"
      "EF.bdMinDis(box, other, 2.5)\n"
      "EF.BindRectCorner(box, other, 1.5, 2)\n"
      "EF.TypeText(spr, 'hello')\n"
      "EF.TimerBegin(spr, 5)\n"
      "EF.wsCast(spr, 0.25)\n"
      "EF.wsCast(box, 0.25)");
  toolkit::SpringPosition* spring = box_->GetComponent<toolkit::SpringPosition>().Get();
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(spring->target, Vector3(3, 4, 0));
  EXPECT_EQ(spring->strength, 12.0f);
  BindMinDis* minDis = box_->GetComponent<BindMinDis>().Get();
  ASSERT_NE(minDis, nullptr);
  EXPECT_EQ(minDis->target.Get(), other->transform());
  EXPECT_EQ(minDis->minDis, 2.5f);
  BindRectCorner* corner = box_->GetComponent<BindRectCorner>().Get();
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->rect.Get(), rect);
  EXPECT_EQ(corner->offset, 1.5f);
  EXPECT_EQ(corner->dre, 2);
  EXPECT_EQ(typer->fullText(), "hello");
  EXPECT_TRUE(spr->GetComponent<NUISpriteTimer>().Live());
  WidgetShadow* shadow = spr->GetComponent<WidgetShadow>().Get();
  ASSERT_NE(shadow, nullptr);
  EXPECT_EQ(shadow->interval, 0.25f);
  EXPECT_EQ(shadow->lifeTime, 0.0f) << "the shadow stays";
  EXPECT_FALSE(box_->GetComponent<WidgetShadow>().Live()) << "no widget, no shadow";
}

}  // namespace
}  // namespace orlith
