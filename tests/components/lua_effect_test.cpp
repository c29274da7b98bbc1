// "EF" from real Lua: argument counts and defaults, the tween package's start with
// pairs of options, clearing tweens, authored paths, and a second registration.
#include <gtest/gtest.h>

#include <string>

#include "components/effects/lua_effect.h"
#include "platform/script/registrar.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_path.h"
#include "tests/components/components_fixture.h"
#include "ui/effects/active_anima.h"

namespace orlith {
namespace {

using test::ComponentsTest;

// Starts the host and gives scripts one object in two forms, "go" as the game object and "tr" as
// its transform, because EF functions accept either as their target.
class LuaEffectTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    Start();
    go_ = engine::GameObject::Create("target");
    script::PushObject(L(), go_.Get());
    lua_setglobal(L(), "go");
    script::PushObject(L(), go_->transform());
    lua_setglobal(L(), "tr");
  }
  void TearDown() override {
    // A test may already have destroyed the target, so the reference is checked before it is used.
    if (go_.Live()) go_->DestroyImmediate();
    ComponentsTest::TearDown();
  }
  engine::Ref<engine::GameObject> go_;
};

TEST_F(LuaEffectTest, TweensTakePairsAndDropADanglingKey) {
  Run("EF.MoveTo(go, 'duration')");
  EXPECT_FALSE(tween::Tween::Find(go_.Get(), tween::Kind::Move).Live()) << "two arguments do nothing";
  // Seven values follow the target: three complete pairs and a key without a value. The pairs must
  // still apply, and the lookup by the name 'm' shows that they did.
  Run("EF.MoveTo(tr, 'position', Vector3(0, 5, 0), 'duration', 0.5, 'name', 'm', 'dangling')");
  engine::Ref<tween::Tween> t = tween::Tween::Find(go_.Get(), "m");
  ASSERT_TRUE(t.Live()) << "a component stands for its object";
  EXPECT_EQ(t->spec().duration, 0.5f);
  // A counter rather than a flag, so a second completion call would show as 2. The single number 2
  // scales all three axes.
  Run("done = 0; EF.ScaleTo(go, 'scale', 2, 'duration', 0, 'onComplete', function(tw) done = done + 1 end)");
  Frame();
  Frame();
  EXPECT_EQ(Value("done"), "1");
  EXPECT_EQ(go_->transform()->localScale(), (engine::Vector3{2, 2, 2}));
  Run("EF.MoveTo(nil, 'position', Vector3(0, 5, 0))");  // no target: nothing, no error
}

TEST_F(LuaEffectTest, ClearVexilDestroysTheObjectsTweens) {
  Run("EF.MoveTo(go, 'position', Vector3(0, 5, 0), 'duration', 5); EF.ScaleTo(go, 'scale', 3, 'duration', 5)");
  std::vector<engine::Ref<tween::Tween>> running;
  tween::Tween::Running(go_.Get(), running);
  ASSERT_EQ(running.size(), 2u);
  // A nil target is ignored, whereas the number 3 further down raises an error.
  Run("EF.ClearVexil(nil)");
  Run("EF.ClearVexil(tr)");
  Frame();
  // Emptied first so that the two references from the earlier query cannot be counted again.
  running.clear();
  tween::Tween::Running(go_.Get(), running);
  EXPECT_TRUE(running.empty());
  EXPECT_NE(ErrorOf("EF.ClearVexil(3)").find("EF.ClearVexil: the target must be a GameObject or a Component"),
            std::string::npos);
}

TEST_F(LuaEffectTest, DampDefaultsAndQueries) {
  Run("a = EF.Damp(go, Vector3(0, 100, 0), 1)");
  ActiveAnima* a = go_->GetComponent<ActiveAnima>().Get();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->loop, 0.0f);
  EXPECT_EQ(a->springFactor, 128.0f);
  EXPECT_EQ(a->dampFactor, 0.99f);
  // A second Damp on the same object returns the component that is already there, so the pointer
  // taken above sees loop go from 0 to 2.
  EXPECT_EQ(Value("a == EF.Damp(go, Vector3(0, 100, 0), 1, 2)"), "true");
  EXPECT_EQ(a->loop, 2.0f);
  EXPECT_EQ(a->springFactor, 128.0f);
  EXPECT_EQ(Value("EF.DampIsPlaying(go)"), "true");
  Run("EF.DampClear(go)");
  Frame();
  EXPECT_EQ(Value("EF.DampIsPlaying(go)"), "false");
  // Counting the results tells returning nothing apart from returning nil, which a plain
  // comparison would not.
  EXPECT_EQ(Value("select('#', EF.Damp(go, Vector3(0, 1, 0)))"), "0");
  go_->DestroyImmediate();
  EXPECT_EQ(Value("select('#', EF.DampIsPlaying(go))"), "0") << "a destroyed target returns nothing";
}

TEST_F(LuaEffectTest, WhirlingRefusesAMissingTarget) {
  Run("EF.Whirling(go, Vector3(0, 0, 1), 90, 2, 1)");
  Whirling* w = go_->GetComponent<Whirling>().Get();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->time, 2.0f);
  EXPECT_EQ(w->delay, 1.0f);
  EXPECT_NE(ErrorOf("EF.Whirling(3, Vector3(0, 0, 1), 90)").find("Whirling.Begin: the target is nil or destroyed"),
            std::string::npos);
  // The target is as wrong as the one above but raises nothing, because too few arguments end the
  // call before the target is looked at.
  Run("EF.Whirling(3, Vector3(0, 0, 1))");  // two arguments: nothing
}

TEST_F(LuaEffectTest, GetVexilPathGivesTheNodesFromZero) {
  EXPECT_EQ(Value("EF.GetVexilPath(go)"), "nil");
  tween::TweenPath* path = go_->AddComponent<tween::TweenPath>().Get();
  path->nodes = {{1, 2, 3}, {4, 5, 6}};
  // Indexes start at 0 as in the C++ vector, so [1] is the second node {4, 5, 6} and its y is 5.
  EXPECT_EQ(Value("EF.GetVexilPath(tr)[1].y"), "5");
  EXPECT_EQ(Value("EF.GetVexilPath(go)[0].x"), "1");
  EXPECT_EQ(Value("EF.GetVexilPath()"), "nil");
}

int Extra(lua_State* L) {
  lua_pushliteral(L, "extra");
  return 1;
}

TEST_F(LuaEffectTest, ASecondRegistrationAdds) {
  script::Registrar r(L());
  // Opening a library name that exists must extend its table. If it made a new one, MoveTo would
  // be gone in the last check.
  r.BeginStaticLib("EF");
  r.Function("Extra", &Extra);
  r.EndStaticLib();
  EXPECT_EQ(Value("EF.Extra()"), "extra");
  EXPECT_EQ(Value("type(EF.MoveTo)"), "function");
}

}  // namespace
}  // namespace orlith
