// The skill-name banner stepped at 0.05 s: the show's timeline and its labels per
// kind of name, the sweep on both sides, names asked for while one runs, a label
// the spark never reaches, a banner missing parts, switching it off midway, and
// "EF.ShowSkill" from real Lua.
#include "game/effects/ef_show_skill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/toolkit/panel.h"
#include "tests/game/game_fixture.h"

namespace orlith {
namespace {

using engine::Ref;
using engine::Vector3;

// The expected times below are multiples of this step: 0.1 s is two frames, 1.6 s is 32. Another
// value would shift the frame on which a wait ends or the spark passes a label.
constexpr float kDt = 0.05f;

class ShowSkillTest : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    root = engine::GameObject::Create("ui");
    root->AddComponent<toolkit::Panel>();
    engine::Ref<engine::GameObject> go = Child(root->transform(), "banner");
    banner = go->AddComponent<EFShowSkill>().Get();
    engine::Ref<engine::GameObject> gridGo = Child(go->transform(), "grid");
    banner->grid = gridGo->AddComponent<toolkit::Grid>();
    // Cells of 50 put the four labels at x 0, 50, 100 and 150. The moments at which the spark
    // wipes them are worked out from these places.
    banner->grid->cellWidth = 50;
    for (int k = 0; k < 4; ++k) {
      banner->words.push_back(Child(gridGo->transform(), "w" + std::to_string(k))->AddComponent<toolkit::Label>());
    }
    banner->skNm = Child(go->transform(), "name")->AddComponent<toolkit::Label>();
    banner->spark = Emitter(go.Get(), "spark");
    banner->lighting = Emitter(go.Get(), "lighting");
    banner->lighting->shape() = particle::EmitShape{};
    banner->hit = Emitter(go.Get(), "hit");
    engine::Ref<engine::GameObject> flashGo = Child(go->transform(), "flash");
    flashGo->AddComponent<toolkit::Sprite>();
    banner->flash = flashGo->AddComponent<toolkit::TweenAlpha>();
    banner->flash->from = 0;
    // Off at first, so finding it enabled after Show proves that the show started the flash.
    banner->flash->set_enabled(false);
    banner->bg = Child(go->transform(), "bg")->AddComponent<toolkit::Sprite>();
    go->SetActive(false);  // the scene's idle banner
  }
  void TearDown() override {
    // The time scale is static and outlives the test object. Left at 0.5 it would slow whatever
    // test runs next in the same process.
    engine::Time::set_timeScale(1);
    GameTest::TearDown();
  }

  static Ref<engine::GameObject> Child(engine::Transform* parent, const std::string& name) {
    Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent, false);
    return go;
  }
  static Ref<NUIParticle> Emitter(engine::GameObject* parent, const std::string& name) {
    Ref<NUIParticle> e = Child(parent->transform(), name)->AddComponent<NUIParticle>();
    e->set_playOnAwake(false);
    return e;
  }

  // Steps at kDt until `t` seconds have been stepped since the show.
  void StepTo(float t) {
    // The half step keeps float rounding from adding or losing a frame: for t = 0.1 the loop
    // compares 0.025 and 0.075, steps twice and stops at 0.125. A moment already passed steps
    // nothing, so a test must ask for rising times.
    while (static_cast<float>(frames_) * kDt + kDt / 2 < t) {
      player_.Step(kDt);
      ++frames_;
    }
  }
  void ShowNow(const std::string& skill, bool western = false) {
    frames_ = 0;
    banner->Show(skill, western);
  }

  // Reads the object's own flag, not whether the scene shows it, so a label under a switched-off
  // banner can still answer true. The component must not be null.
  bool Active(engine::Component* c) const { return c->gameObject()->activeSelf(); }
  std::vector<bool> Shown() const {
    std::vector<bool> out;
    for (const auto& w : banner->words) out.push_back(Active(w.Get()));
    return out;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& w : banner->words) out.push_back(w->text());
    return out;
  }
  float SparkX() const { return banner->spark->transform()->localPosition().x; }
  bool Idle() const { return banner->status == 0 && !banner->gameObject()->activeSelf(); }

  Ref<engine::GameObject> root;
  EFShowSkill* banner = nullptr;
  int frames_ = 0;
};

// The waits add up: 0.1 s to the labels, 1.5 s more to the sweep. The labels stand at x 0, 50 and
// 100; the spark sets off at 1.65 s and needs about 0.41 s to cover the 260 to the last one, so
// the show ends on the 2.1 s frame.
TEST_F(ShowSkillTest, HitThenLabelsThenTheSweepThenRest) {
  ShowNow("火球术");
  EXPECT_EQ(banner->status, 1);
  EXPECT_TRUE(banner->gameObject()->activeSelf());
  EXPECT_TRUE(banner->hit->isPlaying());
  EXPECT_TRUE(banner->flash->enabled());
  EXPECT_TRUE(banner->lighting->isPlaying());
  StepTo(0.05f);
  EXPECT_FALSE(Active(banner->bg.Get()));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));

  StepTo(0.1f);
  EXPECT_TRUE(Active(banner->bg.Get()));
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"火", "球", "术", ""}));
  EXPECT_FLOAT_EQ(banner->words[2]->transform()->localPosition().x, 100);  // the grid placed them

  StepTo(1.55f);
  EXPECT_EQ(banner->status, 1);
  StepTo(1.6f);
  EXPECT_EQ(banner->status, 2);
  EXPECT_TRUE(banner->spark->isPlaying());
  EXPECT_TRUE(banner->lighting->isStopped());
  EXPECT_FLOAT_EQ(SparkX(), -160);
  // The spark moves from the next frame: 640 a second from -160 at 1.65 s.
  StepTo(1.95f);
  // 0.3 s of travel is 192, and -160 + 192 = 32: past the label at 0, short of the one at 50. At
  // 2.05 s the spark is at 96, still short of 100, so the sweep goes on.
  EXPECT_NEAR(SparkX(), 32, 1e-3);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, true, true, false}));
  StepTo(2.05f);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, false}));
  EXPECT_LT(banner->bg->alpha(), 1);
  EXPECT_EQ(banner->status, 2);
  StepTo(2.1f);
  EXPECT_TRUE(Idle());
  EXPECT_FLOAT_EQ(SparkX(), -160);
  EXPECT_TRUE(banner->spark->isStopped());
  EXPECT_TRUE(banner->hit->isStopped());
  EXPECT_FALSE(Active(banner->bg.Get()));
  EXPECT_EQ(banner->bg->alpha(), 1);
  StepTo(2.15f);
  EXPECT_FALSE(banner->bg->GetComponent<toolkit::TweenAlpha>());
}

TEST_F(ShowSkillTest, NamesSizeTheLightningAndFillTheLabels) {
  struct Case {
    std::string skill;
    bool western;
    float width;
    int32_t rate;
    std::vector<bool> shown;
    std::vector<std::string> texts;
  };
  // The two three-character names share width 144 and rate 6 though one is nine bytes and the
  // other three, so characters count, not bytes. Six and ten characters both give 200 and 10. A
  // western name also fills the labels with its first four characters, but only skNm is shown.
  const std::vector<Case> cases = {
      {"火", false, 96, 3, {true, false, false, false}, {"火", "", "", ""}},
      {"火球术", false, 144, 6, {true, true, true, false}, {"火", "球", "术", ""}},
      {"一二三四五六", false, 200, 10, {true, true, true, true}, {"一", "二", "三", "四"}},
      {"Ice", true, 144, 6, {false, false, false, false}, {"I", "c", "e", ""}},
      {"Fireball!!", true, 200, 10, {false, false, false, false}, {"F", "i", "r", "e"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill);
    ShowNow(c.skill, c.western);
    EXPECT_EQ(banner->lighting->shape()->box.x, c.width);
    EXPECT_EQ(banner->lighting->emissionRateConst(), c.rate);
    StepTo(0.1f);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Texts(), c.texts);
    EXPECT_EQ(Active(banner->skNm.Get()), c.western);
    EXPECT_EQ(banner->skNm->text(), c.skill);
    // Ends the show before the next case. A name asked for during a running show would wait for a
    // sweep instead of starting at once.
    banner->Dispose();
    EXPECT_TRUE(Idle());
  }
}

TEST_F(ShowSkillTest, AWesternNameOnlyWaitsOutTheSweep) {
  ShowNow("Ice", true);
  StepTo(1.6f);
  EXPECT_EQ(banner->status, 2);
  StepTo(2.05f);
  EXPECT_EQ(banner->status, 2);
  StepTo(2.1f);
  EXPECT_TRUE(Idle());
}

TEST_F(ShowSkillTest, TheEnemySparkRunsLeftAndWipesFromTheRight) {
  banner->isOwn = false;
  banner->Dispose();
  EXPECT_FLOAT_EQ(SparkX(), 160);
  ShowNow("一二三四");
  StepTo(1.6f);
  EXPECT_FLOAT_EQ(SparkX(), 160);
  // From 160 at 1.65 s down by 640 a second: 96 at 1.75 s.
  StepTo(1.75f);
  EXPECT_NEAR(SparkX(), 96, 1e-3);
  // Coming from the right, the spark at 96 has passed the labels at 150 and 100 and has yet to
  // reach those at 50 and 0.
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, false, false}));
  StepTo(2.15f);
  EXPECT_TRUE(Idle());
  EXPECT_FLOAT_EQ(SparkX(), 160);
}

TEST_F(ShowSkillTest, AnEmptyNameDoesNothingAtAll) {
  banner->Show("", false);
  EXPECT_TRUE(Idle());
  StepTo(0.5f);
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(banner->hit->isStopped());
}

TEST_F(ShowSkillTest, ASecondNameCutsTheShowShortAndFollowsTheSweep) {
  ShowNow("火球术");
  StepTo(0.5f);
  // Called without ShowNow, so StepTo keeps counting from the first show. The request starts the
  // sweep at 0.5 s instead of 1.6 s, and the new name waits for its end.
  banner->Show("一二", false);
  EXPECT_EQ(banner->status, 2);  // the sweep began at once
  banner->Show("冰", false);     // while sweeping: replaces the waiting name
  EXPECT_EQ(banner->status, 2);
  // Swept from 0.55 s: the last label (x 100) goes at 1.0 s, the sweep ends then.
  StepTo(0.95f);
  EXPECT_EQ(banner->status, 2);
  StepTo(1.0f);
  EXPECT_EQ(banner->status, 1);
  EXPECT_TRUE(banner->gameObject()->activeSelf());
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
  EXPECT_FLOAT_EQ(SparkX(), -160);
  StepTo(1.1f);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"冰", "", "", ""}));
  // The spark starts its second run from its rest again.
  StepTo(2.6f);
  // The second show began at 1.0 s, so its sweep comes 1.6 s later. The spark moves from 2.65 s
  // and has covered 64 by 2.75 s.
  EXPECT_EQ(banner->status, 2);
  StepTo(2.75f);
  EXPECT_NEAR(SparkX(), -160 + 640 * 0.1f, 1e-3);
}

TEST_F(ShowSkillTest, SwitchingOffDropsTheWaitingName) {
  ShowNow("火球术");
  StepTo(0.5f);
  banner->Show("一二", false);
  banner->gameObject()->SetActive(false);
  EXPECT_TRUE(Idle());
  StepTo(3.0f);
  EXPECT_TRUE(Idle());
  // The first name's character is still there; had the waiting name been shown, the label would
  // hold its first character instead.
  EXPECT_EQ(banner->words[0]->text(), "火");
}

TEST_F(ShowSkillTest, ALabelPastTheSparksEndGoesWhenTheSparkArrives) {
  banner->grid->cellWidth = 85;  // the third label at x 170, beyond the spark's 160
  ShowNow("火球术");
  // At 2.1 s the spark is at -160 + 640 * 0.45 = 128, past the labels at 0 and 85. It stops at 160
  // and never passes 170, so the sweep must also end on the spark's arrival or the banner would
  // stay in status 2.
  StepTo(2.1f);
  EXPECT_EQ(banner->status, 2);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, false}));
  StepTo(2.2f);
  EXPECT_TRUE(Idle());
}

TEST_F(ShowSkillTest, SwitchedOffMidSweepItRestsAndShowsCleanlyAgain) {
  ShowNow("火球术");
  StepTo(1.8f);
  ASSERT_EQ(banner->status, 2);
  engine::LogCapture log;
  // By now the spark has moved to -64. Switching off the component alone has to bring it back to
  // rest and switch the whole object off too.
  banner->set_enabled(false);
  EXPECT_TRUE(Idle());
  EXPECT_FLOAT_EQ(SparkX(), -160);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(banner->bg->alpha(), 1);
  banner->Dispose();  // again: harmless
  EXPECT_EQ(log.Count(engine::LogType::Error), 0);
  banner->set_enabled(true);

  ShowNow("火球术");
  StepTo(0.05f);
  EXPECT_FLOAT_EQ(SparkX(), -160);  // the cut sweep's tween does not resume
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
  StepTo(1.75f);
  EXPECT_NEAR(SparkX(), -160 + 640 * 0.1f, 1e-3);
  StepTo(2.1f);
  EXPECT_TRUE(Idle());
}

TEST_F(ShowSkillTest, ADeactivatedParentLeavesTheLabelsHiddenForTheNextShow) {
  ShowNow("火球术");
  StepTo(0.5f);
  banner->transform()->parent()->gameObject()->SetActive(false);  // the labels change with it
  EXPECT_EQ(banner->status, 0);
  root->SetActive(true);
  ShowNow("冰");
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
  EXPECT_FALSE(Active(banner->bg.Get()));
  StepTo(0.1f);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false, false}));
}

TEST_F(ShowSkillTest, MissingPartsAreSkippedWithOneWarning) {
  Ref<engine::GameObject> go = Child(root->transform(), "bare");
  EFShowSkill* bare = go->AddComponent<EFShowSkill>().Get();
  // Two kinds of gap: words[1] is null and words[3] does not exist, and the warning names both.
  // Shown() cannot be used on this list, since it asks every entry for its object.
  bare->words = {banner->words[0], {}, banner->words[1]};
  go->SetActive(false);
  engine::LogCapture log;
  banner = bare;
  ShowNow("火球术");
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "grid, words[1], words[3], spark, lighting, hit, flash, bg"));
  StepTo(0.1f);
  EXPECT_TRUE(Active(bare->words[0].Get()));
  EXPECT_TRUE(Active(bare->words[2].Get()));
  // No spark to wait for: the labels go at once and the sweep waits out its time.
  StepTo(1.6f);
  EXPECT_FALSE(Active(bare->words[0].Get()));
  StepTo(2.1f);
  EXPECT_TRUE(Idle());
  ShowNow("冰");
  EXPECT_EQ(log.Count(engine::LogType::Warning), 1);
}

TEST_F(ShowSkillTest, WaitsAndTweensFollowTheTimeScale) {
  engine::Time::set_timeScale(0.5f);
  ShowNow("火球术");
  // Half of the stepped time counts: 0.15 s is 0.075 s to the banner, short of the 0.1 s wait, and
  // 0.2 s meets it.
  StepTo(0.15f);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
  StepTo(0.2f);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, false}));
}

TEST_F(ShowSkillTest, TheCharactersAreCodePoints) {
  EXPECT_EQ(EFShowSkill::Characters("a火😀"), (std::vector<std::string>{"a", "火", "😀"}));
  // The literal is split because "\xffb" would be read as a single hex escape. The byte 0xFF never
  // occurs in UTF-8; it becomes one U+FFFD, and the letter after it is kept.
  EXPECT_EQ(EFShowSkill::Characters("\xff" "b"), (std::vector<std::string>{"\xEF\xBF\xBD", "b"}));
  EXPECT_TRUE(EFShowSkill::Characters("").empty());
}

TEST_F(ShowSkillTest, EfShowSkillFromLua) {
  StartWithEntry("");
  // An ASSERT inside StartWithEntry returns from that helper only. Without this check the test
  // would go on with no open state and use a null pointer.
  ASSERT_FALSE(HasFatalFailure());
  SetGlobal("banner", banner->gameObject());
  frames_ = 0;
  Run("EF.ShowSkill(banner, '火球术')");
  EXPECT_EQ(banner->status, 1);
  StepTo(0.1f);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"火", "球", "术", ""}));
  // Asked for at 0.1 s: the spark moves from 0.15 s and passes x 100 by 0.6 s, where this name
  // starts. Its own sweep is due 1.6 s later, at 2.2 s, so status is still 1 at 2.0 s. The empty
  // name sent in between leaves the waiting one in place.
  Run("EF.ShowSkill(banner, 'Ice', true)");
  EXPECT_EQ(banner->status, 2);
  Run("EF.ShowSkill(banner, '')");
  StepTo(2.0f);
  EXPECT_EQ(banner->status, 1);  // the western name followed the sweep
  StepTo(2.1f);
  EXPECT_TRUE(Active(banner->skNm.Get()));
  EXPECT_EQ(banner->skNm->text(), "Ice");
}

}  // namespace
}  // namespace orlith
