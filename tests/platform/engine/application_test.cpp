/*
 * Checks the application's state, the notices it raises on a change, and how an event treats
 * listeners that are edited during a raise. The state is static and outlives a test. The notice
 * test therefore resets the run before and after and removes its listeners, which hold references
 * to its locals, and the colour space test ends by setting Gamma again.
 */
#include "platform/engine/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(Application, NoticesRaiseOnChangeAndQuitOnlyOnce) {
  Application::ResetRunState();
  std::vector<std::string> seen;
  int f = Application::focusChanged().Add([&](bool v) { seen.push_back(v ? "focus+" : "focus-"); });
  int p = Application::pauseChanged().Add([&](bool v) { seen.push_back(v ? "pause+" : "pause-"); });
  int q = Application::quitting().Add([&] { seen.push_back("quit"); });
  int m = Application::lowMemory().Add([&](std::string_view level) { seen.push_back("mem " + std::string(level)); });

  Application::SetFocused(true);  // already focused: nothing
  Application::SetFocused(false);
  Application::SetPaused(true);
  EXPECT_TRUE(Application::isBackground());
  Application::SetPaused(true);
  Application::SetPaused(false);
  Application::RaiseLowMemory("80");
  EXPECT_FALSE(Application::quitRequested());
  Application::Quit();
  EXPECT_TRUE(Application::quitRequested());
  EXPECT_FALSE(Application::hasQuit());
  // Quit only records the request; this call raises the notice, and the second one finds the run
  // already over.
  Application::NotifyQuit();
  Application::NotifyQuit();
  EXPECT_EQ(seen, (std::vector<std::string>{"focus-", "pause+", "pause-", "mem 80", "quit"}));

  // The reset clears the state but keeps the listeners, so the next quit becomes the sixth entry.
  Application::ResetRunState();
  EXPECT_TRUE(Application::isFocused());
  EXPECT_FALSE(Application::quitRequested());
  Application::NotifyQuit();  // a fresh run quits again
  EXPECT_EQ(seen.back(), "quit");
  EXPECT_EQ(seen.size(), 6u);

  Application::focusChanged().Remove(f);
  Application::pauseChanged().Remove(p);
  Application::quitting().Remove(q);
  Application::lowMemory().Remove(m);
  Application::ResetRunState();
}

TEST(Application, DeviceFactsComeFromTheSystemUntilSet) {
  EXPECT_GT(Application::systemMemorySize(), 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(Application::operatingSystem().rfind("Linux", 0), 0u);
  Application::set_systemMemorySize(3072);
  EXPECT_EQ(Application::systemMemorySize(), 3072);
}

TEST(Event, ListenersAddedOrRemovedDuringARaise) {
  Event<int> event;
  std::vector<std::string> calls;
  int second = 0;
  // The id of the second listener is captured by reference, because it is assigned after this
  // lambda has been added.
  event.Add([&](int v) {
    calls.push_back("a" + std::to_string(v));
    event.Remove(second);  // not called in this raise any more
    event.Add([&](int w) { calls.push_back("late" + std::to_string(w)); });
  });
  second = event.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
  event.Raise(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1"}));
  calls.clear();
  // This drops the late listener too, which the first raise had added but not called.
  event.Clear();
  event.Raise(2);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(Application, ColorSpaceIsGammaUntilSetAndRefusesUnknownCodes) {
  EXPECT_EQ(Application::colorSpace(), ColorSpace::Gamma);
  Application::set_colorSpace(ColorSpace::Linear);
  EXPECT_EQ(Application::colorSpace(), ColorSpace::Linear);
  // 7 is no known code, so the setter keeps Linear.
  Application::set_colorSpace(static_cast<ColorSpace>(7));
  EXPECT_EQ(Application::colorSpace(), ColorSpace::Linear);
  Application::set_colorSpace(ColorSpace::Gamma);
  EXPECT_EQ(Application::colorSpace(), ColorSpace::Gamma);
}

}  // namespace
}  // namespace engine
