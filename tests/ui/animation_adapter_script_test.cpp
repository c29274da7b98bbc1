// The script class "AnimationAdapter" from Lua: every form of the play members, the
// flags, a wait that takes no frame and one that ends with the play, onFinished.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/timer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/script/objects.h"
#include "tests/support/lua_state.h"
#include "ui/anim/animation_adapter.h"
#include "ui/ui_startup.h"

namespace orlith {

// An adapter that writes down each call; `playing` is set by the test.
class NoteAnimation : public AnimationAdapter {
  // Gives the test class its engine type with AnimationAdapter as base; the name and assembly
  // strings follow in ENGINE_DEFINE_TYPE below.
  ENGINE_SCRIPT(NoteAnimation, AnimationAdapter)

 public:
  std::vector<std::string> notes;
  bool playing = false;
  bool isForward() const override { return true; }
  void Reset() override { notes.push_back("Reset"); }
  void Play() override { notes.push_back("Play"); }
  void PlayReverse() override { notes.push_back("PlayReverse"); }
  void Play(int32_t index, bool forward) override { notes.push_back(Form("Play", index, forward)); }
  void Play(std::string_view name, bool forward) override {
    notes.push_back("Play " + std::string(name) + (forward ? " fwd" : " rev"));
  }
  void Pause() override { notes.push_back("Pause"); }
  void Pause(int32_t index) override { notes.push_back("Pause " + std::to_string(index)); }
  void Pause(std::string_view name) override { notes.push_back("Pause " + std::string(name)); }
  void Stop() override { notes.push_back("Stop"); }
  void Stop(int32_t index) override { notes.push_back("Stop " + std::to_string(index)); }
  void Stop(std::string_view name) override { notes.push_back("Stop " + std::string(name)); }
  bool isPlaying() const override { return playing; }
  // True for index 2 alone, as the name form is for "walk" alone, so the Lua asserts can tell from
  // the answer which overload ran and with which argument.
  bool IsPlaying(int32_t index) const override { return index == 2; }
  bool IsPlaying(std::string_view name) const override { return name == "walk"; }
  bool isPause() const override { return false; }
  // The name form is not overridden here, so IsPause("walk") from Lua gets the base class's
  // answer, which the test expects to be false.
  bool IsPause(int32_t index) const override { return index == 3; }

 private:
  // Builds the note for the index form of Play: ("Play", 2, false) becomes "Play 2 rev".
  static std::string Form(const char* what, int32_t index, bool forward) {
    return std::string(what) + " " + std::to_string(index) + (forward ? " fwd" : " rev");
  }
};

ENGINE_DEFINE_TYPE(NoteAnimation, "Test.NoteAnimation", "Test.UI")
ENGINE_REFLECT(NoteAnimation) {}

namespace {

class AnimationAdapterScript : public test::LuaStateTest<> {
 protected:
  void SetUp() override {
    EnsureUiTypes();
    engine::EnsureRegistered<NoteAnimation>();
    Timer::Reset();
    // The state has to be open, with the adapter's class registered, before anima_ can be pushed
    // into it.
    OpenState([](lua_State* L) { AnimationAdapter::Register(L); });
    anima_ = engine::GameObject::Create("anima")->AddComponent<NoteAnimation>().Get();
    script::PushObject(L, anima_);
    lua_setglobal(L, "anima");
  }
  void TearDown() override {
    // TearDown runs before the members are destroyed, so the Lua state closes while player_ still
    // exists.
    CloseState();
    Timer::Reset();
  }
  engine::Player player_;
  // Also the Lua global "anima": a test can change the component from C++ and look at the same
  // object from Lua.
  NoteAnimation* anima_ = nullptr;
};

TEST_F(AnimationAdapterScript, EveryFormReachesItsSlot) {
  Run(R"(
    anima:Play(); anima:Play(2, false); anima:Play("walk", true); anima:PlayReverse()
    anima:Pause(); anima:Pause(1); anima:Pause("walk")
    anima:Stop(); anima:Stop(4); anima:Stop("run"); anima:Reset()
    assert(anima:IsPlaying(2) and not anima:IsPlaying(1))
    assert(anima:IsPlaying("walk") and not anima:IsPlaying("run"))
    assert(anima:IsPause(3) and not anima:IsPause("walk"))
    assert(anima.isForward and not anima.isPlaying and not anima.isPause)
  )");
  // Comparing the whole list checks order and count too, so a call that reached two overloads, or
  // none, would fail. The queries leave no note.
  EXPECT_EQ(anima_->notes,
            (std::vector<std::string>{"Play", "Play 2 rev", "Play walk fwd", "PlayReverse", "Pause", "Pause 1",
                                      "Pause walk", "Stop", "Stop 4", "Stop run", "Reset"}));
  // Two arguments fit a form of Play, so the error is about the type of the first; Play(1) fits no
  // form by count, so its error names the method.
  EXPECT_EQ(ErrorOf("anima:Play(true, false)"), "number or string expected, got boolean");
  EXPECT_EQ(ErrorOf("anima:Play(1)"), "invalid arguments to method: AnimationAdapter.Play");
  EXPECT_EQ(ErrorOf("anima:IsPlaying()"), "invalid arguments to method: AnimationAdapter.IsPlaying");
}

TEST_F(AnimationAdapterScript, FlagsAndTimeout) {
  Run(R"(
    assert(anima.canForward and anima.canReverse and not anima.playActive and not anima.reverseInactive)
    anima.timeout = 0.2; assert(anima.timeout == 1)
    anima.timeout = 3; assert(anima.timeout == 3)
    anima.reverseInactive = true
    anima.canForward = false
    assert(anima.reverseInactive and anima.canReverse and not anima.canForward)
  )");
  // Two flags are left on, canReverse and reverseInactive, and 10 is binary 1010, two bits set.
  EXPECT_EQ(static_cast<uint32_t>(anima_->mPlayTag), 10u);
  // Lua itself treats 1 as true, but the setter takes real booleans only.
  EXPECT_EQ(ErrorOf("anima.canReverse = 1"), "boolean expected, got number");
  EXPECT_EQ(ErrorOf("anima.timeout = 'long'"), "number expected, got string");
  EXPECT_EQ(ErrorOf("anima.isPlaying = true"), "property 'AnimationAdapter.isPlaying' is read-only");
}

TEST_F(AnimationAdapterScript, AWaitEndsWithThePlay) {
  // Not playing: done at once, no frame taken.
  Run("idle = anima:WaitCoroutine(); assert(idle.isDone)");
  anima_->playing = true;
  // `wait` is a Lua global, so the later Run calls look at this same wait and not at a new one.
  Run("wait = anima:WaitCoroutine(); assert(not wait.isDone)");
  // The two steps add up to 0.2 seconds, less than the smallest timeout the adapter keeps, 1, so
  // the wait is still open because of `playing`.
  player_.Step(0.1f);
  player_.Step(0.1f);
  Run("assert(not wait.isDone)");
  anima_->playing = false;
  player_.Step(0.1f);
  Run("assert(wait.isDone)");
}

TEST_F(AnimationAdapterScript, OnFinishedCallsTheLuaFunctionUntilCleared) {
  Run(R"(
    calls = 0
    f = function(a) calls = calls + 1; assert(a == anima) end
    anima.onFinished = f
    assert(anima.onFinished == f)
  )");
  // Assigning a Lua function must also fill the C++ delegate, which is what native code invokes.
  ASSERT_TRUE(anima_->onFinished);
  anima_->onFinished.Invoke<void, AnimationAdapter*>(anima_);
  Run("assert(calls == 1)");
  // Nil has to clear both sides: the delegate turns empty and luaFinished returns null.
  Run("anima.onFinished = nil; assert(anima.onFinished == nil)");
  EXPECT_FALSE(anima_->onFinished);
  EXPECT_EQ(anima_->luaFinished(), nullptr);
  EXPECT_EQ(ErrorOf("anima.onFinished = 5"), "function expected, got number");
}

}  // namespace
}  // namespace orlith
