// Changes made to the scene while the Player walks a frame pass: who runs in that
// frame and in the next one.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace engine {
namespace {

std::string gCalls;

// Writes its letter on Update (upper case) and LateUpdate (lower case); runs its
// act once, in its next Update, before writing (fixedAct: in its next FixedUpdate).
class Actor : public ScriptBehaviour {
  ENGINE_SCRIPT(Actor, ScriptBehaviour)
 public:
  char letter = '?';
  std::function<void()> act;
  std::function<void()> fixedAct;
  int fixedUpdates = 0;

 protected:
  void FixedUpdate() override {
    ++fixedUpdates;
    if (fixedAct) std::exchange(fixedAct, nullptr)();
  }
  void Update() override {
    if (act) std::exchange(act, nullptr)();
    gCalls += letter;
  }
  void LateUpdate() override { gCalls += static_cast<char>(letter - 'A' + 'a'); }
};
ENGINE_DEFINE_TYPE(Actor, "Test.FrameWalk.Actor", "Test.FrameWalkModule")

class FrameWalkTest : public ::testing::Test {
 public:
  void SetUp() override { gCalls.clear(); }

  Ref<Actor> Make(char letter) {
    Ref<Actor> a = GameObject::Create(std::string(1, letter))->AddComponent<Actor>();
    a->letter = letter;
    actors[letter] = a;
    return a;
  }
  Actor& operator[](char letter) { return *actors.at(letter); }
  GameObject& ObjectOf(char letter) { return *actors.at(letter)->gameObject(); }
  std::string Frame() {
    gCalls.clear();
    player.Step(0.016f);
    return std::exchange(gCalls, {});
  }

  Player player;
  std::map<char, Ref<Actor>> actors;
};

struct WalkCase {
  const char* name;
  const char* off;        // disabled once they have started
  const char* unstarted;  // disabled before their first frame
  char actor;             // acts in its Update of the observed frame
  std::function<void(FrameWalkTest&)> act;
  const char* frame;      // calls of the observed frame
  const char* next;       // calls of the frame after it
};

TEST_F(FrameWalkTest, ChangesDuringTheUpdateWalk) {
  const WalkCase cases[] = {
      {"a later one disabled is skipped", "", "", 'A', [](FrameWalkTest& t) { t['C'].set_enabled(false); },
       "ABDEabde", "ABDEabde"},
      {"an earlier one disabled has run already", "", "", 'C', [](FrameWalkTest& t) { t['A'].set_enabled(false); },
       "ABCDEbcde", "BCDEbcde"},
      {"it disables itself", "", "", 'B', [](FrameWalkTest& t) { t['B'].set_enabled(false); }, "ABCDEacde",
       "ACDEacde"},
      {"a later started one enabled runs at once", "C", "", 'A', [](FrameWalkTest& t) { t['C'].set_enabled(true); },
       "ABCDEabcde", "ABCDEabcde"},
      {"a later one that never started starts in the next frame", "", "C", 'A',
       [](FrameWalkTest& t) { t['C'].set_enabled(true); }, "ABDEabde", "ABCDEabcde"},
      {"the last that runs enables the one after it", "E", "", 'D',
       [](FrameWalkTest& t) { t['E'].set_enabled(true); }, "ABCDEabcde", "ABCDEabcde"},
      {"the last enables an earlier one, which joins at the next pass", "A", "", 'E',
       [](FrameWalkTest& t) { t['A'].set_enabled(true); }, "BCDEabcde", "ABCDEabcde"},
      {"off and on again before its turn runs", "", "", 'A',
       [](FrameWalkTest& t) {
         t['C'].set_enabled(false);
         t['C'].set_enabled(true);
       },
       "ABCDEabcde", "ABCDEabcde"},
      {"several switched both ways", "BD", "", 'A',
       [](FrameWalkTest& t) {
         t['B'].set_enabled(true);
         t['C'].set_enabled(false);
         t['D'].set_enabled(true);
         t['E'].set_enabled(false);
       },
       "ABDabd", "ABDabd"},
      {"an object made inactive is skipped", "", "", 'A', [](FrameWalkTest& t) { t.ObjectOf('C').SetActive(false); },
       "ABDEabde", "ABDEabde"},
      {"an object made active again runs at once", "", "", 'A',
       [](FrameWalkTest& t) {
         t.ObjectOf('C').SetActive(false);
         t.ObjectOf('C').SetActive(true);
       },
       "ABCDEabcde", "ABCDEabcde"},
      {"destroyed at once is skipped", "", "", 'A', [](FrameWalkTest& t) { DestroyImmediate(&t.ObjectOf('C')); },
       "ABDEabde", "ABDEabde"},
      {"destroyed at the end of the frame still runs in it", "", "", 'A',
       [](FrameWalkTest& t) { Destroy(&t.ObjectOf('C')); }, "ABCDEabcde", "ABDEabde"},
      {"one added runs from the next frame", "", "", 'B', [](FrameWalkTest& t) { t.Make('F'); }, "ABCDEabcde",
       "ABCDEFabcdef"},
      {"one added in place of one destroyed", "", "", 'B',
       [](FrameWalkTest& t) {
         DestroyImmediate(&t.ObjectOf('A'));
         t.Make('F');
       },
       "ABCDEbcde", "BCDEFbcdef"},
      {"a throw after a change keeps the change", "", "", 'A',
       [](FrameWalkTest& t) {
         t['C'].set_enabled(false);
         throw std::runtime_error("act failed");
       },
       "BDEabde", "ABDEabde"},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    actors.clear();
    for (char l : std::string("ABCDE")) {
      Ref<Actor> a = Make(l);
      if (std::string(c.unstarted).find(l) != std::string::npos) a->set_enabled(false);
    }
    Frame();
    for (const char* l = c.off; *l; ++l) (*this)[*l].set_enabled(false);
    (*this)[c.actor].act = [this, &c] { c.act(*this); };
    EXPECT_EQ(Frame(), c.frame);
    EXPECT_EQ(Frame(), c.next);
    for (auto& [l, a] : actors) {
      if (a.Live()) DestroyImmediate(a->gameObject());
    }
    Frame();
  }
}

TEST_F(FrameWalkTest, AChangeInOneFixedStepHoldsForTheNextStepOfTheFrame) {
  for (char l : std::string("ABC")) Make(l);
  Frame();
  (*this)['A'].fixedAct = [this] { (*this)['B'].set_enabled(false); };
  const int beforeA = (*this)['A'].fixedUpdates;
  const int beforeB = (*this)['B'].fixedUpdates;
  const int beforeC = (*this)['C'].fixedUpdates;
  gCalls.clear();
  player.Step(0.05f);  // several fixed steps; A acts in the first
  const int steps = (*this)['A'].fixedUpdates - beforeA;
  EXPECT_GE(steps, 2);
  EXPECT_EQ((*this)['B'].fixedUpdates, beforeB);
  EXPECT_EQ((*this)['C'].fixedUpdates, beforeC + steps);
  EXPECT_EQ(gCalls, "ACac");
}

TEST_F(FrameWalkTest, LongRunsOfDestroyedAndRecreatedObjectsKeepTheOrder) {
  // Frame after frame the first one destroys the second and makes a new one at
  // the end, so dead entries are dropped and their places handed out again.
  std::string letters = "ABCDE";
  for (char l : letters) Make(l);
  Frame();
  for (char next = 'F'; next <= 'P'; ++next) {
    const char victim = letters[1];
    (*this)[letters[0]].act = [this, victim, next] {
      DestroyImmediate(&ObjectOf(victim));
      Make(next);
    };
    std::string expected = letters.substr(0, 1) + letters.substr(2);
    std::string lower = expected;
    for (char& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
    EXPECT_EQ(Frame(), expected + lower) << "frame making " << next;
    letters = expected + next;
  }
}

TEST_F(FrameWalkTest, ShuttingDownInsideAnUpdateEndsThePass) {
  // The handles held here keep every component's memory, so a walk that went on
  // over the cleared lists would still find them and call them.
  for (char l : std::string("ABCDE")) Make(l);
  Frame();
  (*this)['B'].act = [this] { player.Shutdown(); };
  EXPECT_EQ(Frame(), "AB");
  EXPECT_TRUE(player.isShutDown());
  EXPECT_EQ(Frame(), "");
}

}  // namespace
}  // namespace engine
