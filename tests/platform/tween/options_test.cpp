/*
 * Checks how a tween name and a list of keyed values become a Spec, and what is logged when they
 * cannot. The first three tests call ReadOptions directly and need no scene; the last two start
 * tweens on real objects through Tween::StartNamed. Wrong values are errors and stop the start,
 * while unknown keys are warnings and the tween still runs. LogCapture collects the messages from
 * where it is created, so it has to exist before the call under test.
 */
#include "platform/tween/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/engine/log.h"
#include "platform/tween/tween.h"
#include "tests/platform/tween/tween_fixture.h"

namespace tween::testing {
namespace {

using engine::GameObject;
using engine::LogCapture;
using engine::LogType;
using engine::Ref;
using engine::Value;
using engine::Vector3;

TEST(TweenOptions, TheTenNamesAndTheirKeys) {
  struct Case {
    const char* name;
    Options options;
    Kind kind;
    Mode mode;
    engine::Vector4 value;
    uint8_t axes;
  };
  // axes is a bit mask: 7 stands for x, y and z, and 15 adds the fourth component. A single axis
  // key sets its own bit, so "y" alone leaves x and z out of the tween, and it also overrides a
  // whole value: scale (1, 2, 3) with z 9 gives (1, 2, 9). Colour keys share the bits, with "g" on
  // y and "a" on w. One number for scale or amount fills three components.
  const Case cases[] = {
      {"MoveTo", {{"position", Value(Vector3(1, 2, 3))}}, Kind::Move, Mode::To, {1, 2, 3, 0}, 7},
      {"MoveFrom", {{"y", Value(5)}}, Kind::Move, Mode::From, {0, 5, 0, 0}, kAxisY},
      {"MoveTo", {{"x", Value(1.5)}, {"relative", Value(true)}}, Kind::Move, Mode::By, {1.5f, 0, 0, 0}, kAxisX},
      {"ScaleTo", {{"scale", Value(2)}}, Kind::Scale, Mode::To, {2, 2, 2, 0}, 7},
      {"ScaleFrom", {{"scale", Value(Vector3(1, 2, 3))}, {"z", Value(9.0f)}}, Kind::Scale, Mode::From, {1, 2, 9, 0}, 7},
      {"RotateTo", {{"rotation", Value(Vector3(0, 90, 0))}}, Kind::Rotate, Mode::To, {0, 90, 0, 0}, 7},
      {"RotateFrom", {{"z", Value(45)}}, Kind::Rotate, Mode::From, {0, 0, 45, 0}, kAxisZ},
      {"ColorTo", {{"color", Value(engine::Color(1, 0, 0, 0.5f))}}, Kind::Color, Mode::To, {1, 0, 0, 0.5f}, 15},
      {"ColorFrom", {{"a", Value(0)}, {"g", Value(1)}}, Kind::Color, Mode::From, {0, 1, 0, 0}, static_cast<uint8_t>(kAxisY | kAxisW)},
      {"ShakePosition", {{"amount", Value(Vector3(1, 0, 0))}}, Kind::ShakePosition, Mode::To, {1, 0, 0, 0}, 7},
      {"ShakeScale", {{"amount", Value(0.5)}}, Kind::ShakeScale, Mode::To, {0.5f, 0.5f, 0.5f, 0}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(IsTweenName(c.name));
    std::optional<Spec> spec = ReadOptions(c.name, c.options);
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->kind, c.kind);
    EXPECT_EQ(spec->mode, c.mode);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(spec->value[i], c.value[i]) << i;
    EXPECT_EQ(spec->axes, c.axes);
  }
  // By is a mode without a name of its own; it is reached through MoveTo with "relative" set to
  // true, as in the third row.
  EXPECT_FALSE(IsTweenName("MoveBy"));
}

TEST(TweenOptions, CommonKeys) {
  bool called = false;
  Options options = {
      {"x", Value(1)},
      {"duration", Value(0.5)},
      {"delay", Value(2)},
      {"ease", Value("inOutBack")},
      {"loop", Value("pingPong")},
      {"loops", Value(4)},
      {"unscaled", Value(true)},
      {"local", Value(true)},
      {"name", Value("rise")},
      {"onStart", Value("Began")},
      {"onComplete", OptionValue([&](Tween&) { called = true; })},
  };
  std::optional<Spec> spec = ReadOptions("MoveTo", options);
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->duration, 0.5f);
  EXPECT_EQ(spec->delay, 2.0f);
  EXPECT_EQ(spec->ease, Ease::InOutBack);
  EXPECT_EQ(spec->loop, Loop::PingPong);
  EXPECT_EQ(spec->loops, 4);
  EXPECT_TRUE(spec->unscaledTime);
  EXPECT_TRUE(spec->local);
  EXPECT_EQ(spec->name, "rise");
  // A callback option may be a string or a function. The string lands in method and the function
  // in function, and a callback that was not given tests as false.
  EXPECT_EQ(spec->onStart.method, "Began");
  ASSERT_TRUE(spec->onComplete.function);
  EXPECT_FALSE(spec->onUpdate);

  // Codes stand for names; defaults where nothing is given.
  spec = ReadOptions("ScaleTo", {{"scale", Value(1)}, {"ease", Value(0)}, {"loop", Value(1)}});
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->ease, Ease::Linear);
  EXPECT_EQ(spec->loop, Loop::Restart);
  EXPECT_EQ(ReadOptions("ScaleTo", {{"scale", Value(1)}})->ease, kDefaultEase);
  EXPECT_EQ(ReadOptions("ScaleTo", {{"scale", Value(1)}})->duration, 1.0f);
}

TEST(TweenOptions, BadValuesStopTheStartAndSayWhich) {
  struct Case {
    const char* name;
    Options options;
    const char* logged;
  };
  // The rows that test a common key such as "duration" also give a valid "x", so the error can
  // come from that key alone. The row with "duration" and no "x" fails for want of a target value.
  // An infinite "x" is an error here, unlike an infinite duration, which counts as zero further
  // down.
  const Case cases[] = {
      {"MoveTo", {{"x", Value("far")}}, "option \"x\" wants a finite number, got String"},
      {"MoveTo", {{"x", Value(std::numeric_limits<double>::infinity())}}, "option \"x\" wants a finite number"},
      {"MoveTo", {{"position", Value(2)}}, "option \"position\" wants a 3-vector, got Int32"},
      {"ScaleTo", {{"scale", Value(true)}}, "option \"scale\" wants a 3-vector or a number, got Boolean"},
      {"ColorTo", {{"color", Value(Vector3(1, 1, 1))}}, "option \"color\" wants a colour"},
      {"MoveTo", {{"x", Value(1)}, {"duration", Value("slow")}}, "option \"duration\" wants a number"},
      {"MoveTo", {{"x", Value(1)}, {"ease", Value("wobbly")}}, "option \"ease\" wants an ease name or code"},
      {"MoveTo", {{"x", Value(1)}, {"ease", Value(99)}}, "option \"ease\" wants an ease name or code"},
      {"MoveTo", {{"x", Value(1)}, {"loop", Value("twice")}}, "option \"loop\" wants \"once\""},
      {"MoveTo", {{"x", Value(1)}, {"local", Value(1)}}, "option \"local\" wants a boolean"},
      {"MoveTo", {{"x", Value(1)}, {"onComplete", Value(3)}}, "option \"onComplete\" wants a function or a method name"},
      {"MoveTo", {{"x", Value(1)}, {"onComplete", Value()}}, "got nil"},
      {"MoveTo", {{"x", Value(1)}, {"receiver", Value("me")}}, "option \"receiver\" wants a scene object or component"},
      {"MoveTo", {{"x", Value(1)}, {"delay", OptionValue([](Tween&) {})}}, "option \"delay\" wants a number, got Function"},
      {"MoveTo", {{"x", Value(1)}, {"onUpdate", OptionValue(std::function<void(Tween&)>())}}, "got an empty function"},
      {"MoveTo", {{"duration", Value(1)}}, "MoveTo: no \"position\" nor single axes given"},
      {"FadeTo", {{"x", Value(1)}}, "unknown tween \"FadeTo\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    LogCapture log;
    // A bad value gives an empty optional and not a Spec with defaults filled in, so a caller has
    // to test the result before using it.
    EXPECT_FALSE(ReadOptions(c.name, c.options));
    EXPECT_TRUE(log.Contains(LogType::Error, c.logged));
  }
}

TEST_F(TweenTest, UnknownKeysAreLoggedOnceAndIgnored) {
  LogCapture log;
  Ref<GameObject> go = Object("typo");
  for (int i = 0; i < 3; ++i) {
    // "relative" is known to To tweens only; a function for an unknown key is ignored too.
    EXPECT_TRUE(Tween::StartNamed("MoveTo", go.Get(), {{"x", Value(1)}, {"durashun", Value(2)}}));
    EXPECT_TRUE(Tween::StartNamed("ScaleFrom", go.Get(),
                                  {{"scale", Value(2)}, {"relative", Value(true)}, {"onEnd", OptionValue([](Tween&) {})}}));
  }
  // Three rounds use three different unknown keys, "durashun", "relative" and "onEnd", which makes
  // nine uses but three warnings. The starts still succeed, so a misspelt key leaves the default
  // in force: "durashun" does not change the duration.
  EXPECT_EQ(log.Count(LogType::Warning), 3);
  EXPECT_TRUE(log.Contains(LogType::Warning, "unknown option \"onEnd\" ignored"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "tween MoveTo: unknown option \"durashun\" ignored"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "tween ScaleFrom: unknown option \"relative\" ignored"));
  EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(TweenTest, NonFiniteOrNegativeTimesCountAsZero) {
  // NaN is in the list because it compares false with everything, so a plain check for values
  // below zero would let it through.
  const double kBad[] = {-1.0, std::nan(""), std::numeric_limits<double>::infinity()};
  for (double bad : kBad) {
    SCOPED_TRACE(bad);
    Ref<GameObject> go = Object("instant");
    int completes = 0;
    Ref<Tween> t = Tween::StartNamed("MoveTo", go.Get(),
                                {{"x", Value(3)}, {"duration", Value(bad)}, {"delay", Value(bad)},
                                 {"onComplete", OptionValue([&](Tween&) { ++completes; })}});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->spec().duration, 0.0f);
    EXPECT_EQ(t->spec().delay, 0.0f);
    // One short step of 1/16 s is enough: with no delay and no duration the tween goes straight to
    // x = 3, calls onComplete once and is gone afterwards.
    player.Step(0.0625f);
    EXPECT_FLOAT_EQ(go->transform()->position().x, 3);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.Live());
  }
  // A missing or destroyed target starts nothing and logs nothing.
  LogCapture log;
  // A null target is not treated as a mistake in the options, so the caller gets an empty Ref and
  // the log stays empty.
  EXPECT_FALSE(Tween::StartNamed("MoveTo", nullptr, {{"x", Value(1)}}));
  EXPECT_EQ(log.Entries().size(), 0u);
}

}  // namespace
}  // namespace tween::testing
