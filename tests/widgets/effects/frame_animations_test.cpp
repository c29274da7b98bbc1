// Sprite flip-books, texture flip-books and sprite turns over stepped frames:
// the frames each style shows, the ends and what they report, frame ordering,
// and the turn point.

#include "widgets/effects/frame_animations.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/log.h"
#include "platform/engine/math/random.h"
#include "platform/engine/math/quaternion.h"

namespace orlith::testing {
namespace {

using engine::GameObject;
using engine::Ref;
using Style = FrameAnimation::Style;

class FrameAnimations : public EffectsFixture {
 protected:
  void SetUp() override {
    EffectsFixture::SetUp();
    frames = QuadrantAtlas(texture);
    frames->set_spriteList({Record("run_1", 0, 0, 4, 4), Record("run_2", 4, 0, 4, 4), Record("run_3", 0, 4, 4, 4),
                            Record("idle_1", 4, 4, 4, 4)});
    const int id = engine::Log::AddMainThreadHandler(
        [this](std::string_view m, std::string_view, engine::LogType) { logged.emplace_back(m); });
    logId = id;
  }
  void TearDown() override {
    engine::Log::RemoveHandler(logId);
    EffectsFixture::TearDown();
  }
  FrameAnimation* Animation(Style style, float fps = 8) {
    Ref<GameObject> go = GameObject::Create("anim");
    go->transform()->SetParent(panel->transform(), false);
    FrameAnimation* a = go->AddComponent<FrameAnimation>().Get();
    a->prefix = "run";
    a->style = style;
    a->FPS = fps;
    a->atlas = {frames};
    a->onFinished = [this](FrameAnimation*) { ++finished; };
    return a;
  }
  // The frame number ("run_N" gives N - 1) that the sprite shows.
  static int Shown(const FrameAnimation* a) { return a->sprite->spriteName().back() - '1'; }

  Ref<toolkit::Atlas> frames;
  std::vector<std::string> logged;
  int logId = 0;
  int finished = 0;
};

// Three frames at 8 a second stepped by 0.125 s: what each frame shows, and the
// frame (1-based) in which the animation ends (0: it goes on).
TEST_F(FrameAnimations, EachStyleShowsItsFrames) {
  struct Case {
    Style style;
    std::vector<int> shown;
    int endsIn;
  };
  const Case cases[] = {
      {Style::PingPong, {0, 0, 1, 2, 2, 1, 0, 0, 1}, 0},
      {Style::PingPongOnce, {0, 0, 1, 2, 2, 1, 0}, 8},
      {Style::Once, {0, 0, 1, 2}, 5},
      {Style::Loop, {0, 0, 1, 2, 0, 1, 2, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    finished = 0;
    FrameAnimation* a = Animation(c.style);
    Ref<GameObject> go(a->gameObject());
    a->Play();
    std::vector<int> got;
    int endedIn = 0;
    for (int frame = 1; frame <= 12 && go; ++frame) {
      player.Step(0.125f);
      if (finished && !endedIn) endedIn = frame;
      if (!endedIn && got.size() < c.shown.size()) got.push_back(Shown(a));
    }
    EXPECT_EQ(got, c.shown);
    EXPECT_EQ(endedIn, c.endsIn);
    EXPECT_EQ(go.Live(), c.endsIn == 0);  // destroyed at its end
    if (go) engine::DestroyImmediate(go);
  }
}

TEST_F(FrameAnimations, RandomNeverShowsAFrameTwiceInARow) {
  engine::Random::InitState(7);
  FrameAnimation* a = Animation(Style::Random);
  a->Play();
  player.Step(0.125f);
  player.Step(0.125f);  // frame 0 again, the first step
  int last = Shown(a), changes = 0;
  for (int i = 0; i < 1000; ++i) {
    player.Step(0.125f);
    ASSERT_NE(Shown(a), last) << "step " << i;
    last = Shown(a);
    ++changes;
  }
  EXPECT_EQ(changes, 1000);
}

TEST_F(FrameAnimations, ATimeLimitCountsAfterTheDelay) {
  FrameAnimation* a = Animation(Style::Loop);
  a->Play(1.0f, 0.5f);
  int frame = 0;
  while (!finished && frame < 40) {
    player.Step(0.125f);
    ++frame;
  }
  // Four frames of delay, eight of play, and the end test of the next one.
  EXPECT_EQ(frame, 13);
}

TEST_F(FrameAnimations, NoFrameWarnsAndEndsAtOnceAlsoWhenInactive) {
  for (bool active : {true, false}) {
    SCOPED_TRACE(active);
    finished = 0;
    logged.clear();
    FrameAnimation* a = Animation(Style::Loop);
    a->prefix = "walk";
    Ref<GameObject> go(a->gameObject());
    go->SetActive(active);
    a->Play();
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "未找到sprite列表！");
    player.Step(0.1f);
    EXPECT_FALSE(go.Live());
  }
}

TEST_F(FrameAnimations, FramesAreOrderedByTheirLastNumber) {
  frames->set_spriteList({Record("run_1", 0, 0, 4, 4), Record("run_10", 0, 0, 4, 4), Record("run_02", 0, 0, 4, 4),
                          Record("run", 0, 0, 4, 4), Record("run_x", 0, 0, 4, 4), Record("walk_0", 0, 0, 4, 4)});
  FrameAnimation* a = Animation(Style::Loop);
  a->ApplySprites();
  std::vector<std::string> names;
  for (const auto& f : a->sprites) names.push_back(f.spriteName);
  EXPECT_EQ(names, (std::vector<std::string>{"run", "run_x", "run_1", "run_02", "run_10"}));
  EXPECT_EQ(a->sprite->spriteName(), "run");
  EXPECT_EQ(a->sprite->color(), engine::Color::white);
  EXPECT_EQ(FrameAnimation::SortKey("a_007"), 7);
  EXPECT_EQ(FrameAnimation::SortKey("a_99999999999"), 0);
}

TEST_F(FrameAnimations, TheEndFadesThenReportsThenDestroys) {
  FrameAnimation* a = Animation(Style::Once, 100);
  a->disappear = true;
  Ref<GameObject> go(a->gameObject());
  std::vector<std::string> order;
  a->onFinished = [&](FrameAnimation* who) {
    order.push_back("finished");
    EXPECT_EQ(who, a);
    EXPECT_FALSE(who->IsPlay());
    EXPECT_LT(who->sprite->alpha(), 0.01f);  // faded over 0.3 s before the report
  };
  a->eventReceiver = Ref<GameObject>(panel->gameObject());  // has no such method: no error
  a->eventName = "OnAnimationEnd";
  a->Play();
  int frame = 0;
  while (order.empty() && frame < 20) {
    player.Step(0.05f);
    ++frame;
  }
  ASSERT_EQ(order.size(), 1u);
  EXPECT_GE(frame, 7 + 3);
  EXPECT_FALSE(go.Live());  // at the end of the report's frame
  EXPECT_TRUE(logged.empty());
}

TEST_F(FrameAnimations, AShrunkAtlasArraySkipsTheChange) {
  FrameAnimation* a = Animation(Style::Loop);
  a->Play();
  player.Step(0.125f);
  a->atlas.clear();
  for (int i = 0; i < 4; ++i) player.Step(0.125f);
  EXPECT_EQ(a->sprite->spriteName(), "run_1");
  EXPECT_TRUE(a->IsPlay());
}

// ---- texture flip-book

class TextureAnimations : public EffectsFixture {
 protected:
  std::vector<Ref<engine::Texture2D>> Textures(int n) {
    std::vector<Ref<engine::Texture2D>> out;
    for (int i = 0; i < n; ++i) out.push_back(engine::Texture2D::Create(2 + i, 2, engine::TextureFormat::RGBA32, false));
    return out;
  }
  TextureAnimation* Animation() {
    Ref<GameObject> go = GameObject::Create("flip");
    go->transform()->SetParent(panel->transform(), false);
    return go->AddComponent<TextureAnimation>().Get();
  }
  // Which of `texs` the widget shows (-1: none of them).
  static int Shown(const TextureAnimation* a, const std::vector<Ref<engine::Texture2D>>& texs) {
    for (size_t i = 0; i < texs.size(); ++i) {
      if (a->utx->texture().Get() == texs[i].Get()) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(TextureAnimations, ARunTimeGivesTheFrameRate) {
  TextureAnimation* a = Animation();
  a->Play(1.0f, TextureAnimation::Style::Once, Textures(10));
  EXPECT_EQ(a->framePerSec, 10);
  a->Play(0.0f, TextureAnimation::Style::Once, Textures(3));
  EXPECT_EQ(a->framePerSec, 300);
  a->Play(2.0f, TextureAnimation::Style::Once, {});  // nothing else changes
  EXPECT_EQ(a->framePerSec, 300);
}

TEST_F(TextureAnimations, AOncePlayEndsAfterTheLastTexture) {
  TextureAnimation* a = Animation();
  int ended = 0;
  a->onFinished = [&](TextureAnimation*) { ++ended; };
  const auto texs = Textures(10);
  a->Play(1.0f, TextureAnimation::Style::Once, texs);
  int frames = 0;
  while (!ended && frames < 100) {
    player.Step(0.1f);
    ++frames;
  }
  EXPECT_EQ(Shown(a, texs), 9);
  EXPECT_EQ(frames, 20 + 1);  // two frames a texture at 10 Hz, then the end
  EXPECT_FALSE(a->enabled());
}

TEST_F(TextureAnimations, LoopTurnsAtBothEnds) {
  TextureAnimation* a = Animation();
  const auto texs = Textures(3);
  a->Play(10, TextureAnimation::Style::Loop, texs);
  std::vector<int> got;
  for (int i = 0; i < 16; ++i) {
    player.Step(0.1f);
    if (i % 2 == 0) got.push_back(Shown(a, texs));
  }
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 2, 1, 0, 0, 1}));
}

// A stepping frame drops the overshoot, so a texture lasts ceil(period / frame) + 1
// frames (kept): 10 a second at 60, 25 and 10 Hz.
TEST_F(TextureAnimations, ATextureLastsOneFrameMoreThanItsPeriod) {
  const struct {
    float hz;
    int frames;
  } cases[] = {{60, 8}, {25, 4}, {10, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    TextureAnimation* a = Animation();
    const auto texs = Textures(3);
    a->Play(10, TextureAnimation::Style::Repeat, texs);
    player.Step(1.0f / c.hz);
    ASSERT_EQ(Shown(a, texs), 0);
    int n = 1;
    while (Shown(a, texs) == 0 && n < 100) {
      player.Step(1.0f / c.hz);
      ++n;
    }
    EXPECT_EQ(n - 1, c.frames);
    engine::DestroyImmediate(a->gameObject());
  }
}

TEST_F(TextureAnimations, ASizeSetsTheWholeWidgetSize) {
  TextureAnimation* a = Animation();
  a->size = {12.7f, 8.2f};
  a->Play(10, TextureAnimation::Style::Once, Textures(2));
  player.Step(0.1f);
  EXPECT_EQ(a->utx->width(), 12);
  EXPECT_EQ(a->utx->height(), 8);
  a->size = {};
  player.Step(0.1f);
  player.Step(0.1f);
  EXPECT_EQ(a->utx->width(), 3);  // pixel-perfect on the second texture
}

// Scene files and scripts can give any float: a size past the int range or not a
// number ends at the widget's minimum, a run time that is not a number plays no
// frame rate of its own.
TEST_F(TextureAnimations, SizesAndRunTimesOutsideTheIntRangeAreHeld) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  TextureAnimation* a = Animation();
  for (engine::Vector2 size : {engine::Vector2{inf, -inf}, engine::Vector2{nan, 3e9f}}) {
    a->size = size;
    a->Play(10, TextureAnimation::Style::Loop, Textures(2));
    player.Step(0.1f);
    EXPECT_EQ(a->utx->width(), a->utx->minWidth());
    EXPECT_EQ(a->utx->height(), a->utx->minHeight());
  }
  a->Play(nan, TextureAnimation::Style::Once, Textures(2));
  EXPECT_LE(a->framePerSec, 0);
  player.Step(0.1f);
}

TEST_F(TextureAnimations, APlayInTheFrameOfTheAddIsKept) {
  TextureAnimation* a = Animation();  // autoPlay off
  const auto texs = Textures(2);
  a->Play(10, TextureAnimation::Style::Once, texs);
  player.Step(0.1f);
  EXPECT_TRUE(a->enabled());
  EXPECT_EQ(Shown(a, texs), 0);
  // Without a Play it switches itself off before its first frame.
  TextureAnimation* idle = Animation();
  idle->textures = texs;
  player.Step(0.1f);
  EXPECT_FALSE(idle->enabled());
}

// ---- sprite turn

TEST_F(FrameAnimations, ASpriteTurnSwapsPastTheMiddle) {
  struct Case {
    const char* name;
    float startY, stepY, lifeTime;
    int swapsInFrame;
  };
  const Case cases[] = {
      {"no time left: the next frame, whatever the angle", 170, 0, 0, 1},
      // Euler y read back from a quaternion: kept away from 90 (and from 180,
      // which may read back as y 0 with x and z at 180).
      {"turning from 170 towards 0", 170, -35, 5, 4},  // 170, 135, 100, 65
      {"held at 120 until the time runs out", 120, 0, 0.25f, 4},
      {"already at 60", 60, 0, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolkit::Sprite* s = MakeSprite<toolkit::Sprite>({0, 0}, 8, 8, "run_1");
    s->set_atlas(frames);
    s->transform()->set_localRotation(engine::Quaternion::Euler(0, c.startY, 0));
    ASSERT_NE(TurnSprite::Begin(s, "run_2", c.lifeTime), nullptr);
    int frame = 0;
    while (s->spriteName() == "run_1" && frame < 20) {
      const float y = s->transform()->localEulerAngles().y + c.stepY;
      s->transform()->set_localRotation(engine::Quaternion::Euler(0, frame == 0 ? c.startY : y, 0));
      player.Step(0.1f);
      ++frame;
    }
    EXPECT_EQ(frame, c.swapsInFrame);
    player.Step(0.1f);
    EXPECT_FALSE(s->GetComponent<TurnSprite>());
  }
  EXPECT_EQ(TurnSprite::Begin(nullptr, "x", 1), nullptr);
}

TEST_F(FrameAnimations, ATurnDestroyedEarlyStillShowsItsName) {
  toolkit::Sprite* s = MakeSprite<toolkit::Sprite>({0, 0}, 8, 8, "run_1");
  s->transform()->set_localRotation(engine::Quaternion::Euler(0, 170, 0));
  TurnSprite* t = TurnSprite::Begin(s, "", 5);
  EXPECT_EQ(t->toSpName, "run_1");
  t->toSpName = "run_3";
  player.Step(0.1f);
  EXPECT_EQ(s->spriteName(), "run_1");
  engine::DestroyImmediate(t);
  EXPECT_EQ(s->spriteName(), "run_3");
}

}  // namespace
}  // namespace orlith::testing
