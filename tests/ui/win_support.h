// tests/ui/win_support.h
#pragma once
// Windows under test: a recording window (RecWin) whose hooks write into one shared
// journal and obey a per-name script (throw here, return a routine there), a root,
// the class-wide state reset around each test, and warnings and errors written down.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/timer.h"
#include "core/ui_global_event.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/template.h"
#include "ui/status/status_bar.h"
#include "ui/ui_startup.h"
#include "ui/win/win.h"
#include "ui/win/win_root.h"

namespace orlith::testing {

// What a recording window does in its hooks, by window name.
struct WinScript {
  std::string throwIn;           // "init", "open", "close", "dispose", "open routine", "close routine"
  int openFrames = 0;            // frames the returned open routine takes (0: none returned)
  int closeFrames = 0;           // the same for the close routine
  std::function<void(Win&)> onInit;     // runs inside OnInit
  std::function<void(Win&)> onDispose;  // runs inside OnDispose
};

struct WinJournal {
  std::vector<std::string> notes;
  std::map<std::string, WinScript> scripts;
  static WinJournal& Get() {
    static WinJournal j;
    return j;
  }
};

class RecWin : public Win {
  ENGINE_SCRIPT(RecWin, Win)

 public:
  engine::Value lastArg;

  static void Note(const std::string& s) { WinJournal::Get().notes.push_back(s); }
  WinScript& Script() { return WinJournal::Get().scripts[name()]; }
  void Return() override { Note(name() + " return"); }
  void Refresh() override { Note(name() + " refresh"); }
  void Help() override { Note(name() + " help"); }

 protected:
  void OnInit(const engine::Value& arg) override {
    lastArg = arg;
    Note(name() + " init " + (arg.IsNone() ? "none" : arg.ToString()));
    if (Script().throwIn == "init") throw std::runtime_error("init broke");
    if (Script().onInit) Script().onInit(*this);
  }
  engine::Routine OnOpen() override {
    Note(name() + " open");
    if (Script().throwIn == "open") throw std::runtime_error("open broke");
    if (Script().openFrames > 0) return Frames(Script().openFrames, "open routine");
    return {};
  }
  engine::Routine OnClose() override {
    Note(name() + " close");
    if (Script().throwIn == "close") throw std::runtime_error("close broke");
    if (Script().closeFrames > 0) return Frames(Script().closeFrames, "close routine");
    return {};
  }
  void OnFocus(bool focus) override { Note(name() + (focus ? " focus" : " blur")); }
  void OnDispose() override {
    Note(name() + " dispose");
    if (Script().onDispose) Script().onDispose(*this);
    if (Script().throwIn == "dispose") throw std::runtime_error("dispose broke");
  }
  void OnDestroyed() override { Note(name() + " destroyed"); }

 private:
  engine::Routine Frames(int frames, std::string what) {
    std::string who = name();
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
    if (WinJournal::Get().scripts[who].throwIn == what) throw std::runtime_error(what + " broke");
    Note(who + " " + what + " done");
  }
};

class WinEnv {
 public:
  WinEnv() {
    EnsureUiTypes();
    engine::EnsureRegistered<RecWin>();
    Timer::Reset();
    Win::ResetForTests();
    StatusBar::ResetForTests();
    orlith::detail::ResetUIGlobalEvent();
    WinJournal::Get() = WinJournal{};
    consoleLevel_ = engine::Log::ConsoleLevel();
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    logId_ = engine::Log::AddMainThreadHandler([this](std::string_view m, std::string_view, engine::LogType t) {
      if (t != engine::LogType::Log) logs.emplace_back(m);
    });
  }
  ~WinEnv() {
    engine::Log::RemoveHandler(logId_);
    engine::Log::SetConsoleLevel(consoleLevel_);
    Win::ResetForTests();
    StatusBar::ResetForTests();
    Timer::Reset();
    WinJournal::Get() = WinJournal{};
  }
  WinEnv(const WinEnv&) = delete;
  WinEnv& operator=(const WinEnv&) = delete;

  // A root (a rect of 320 x 180 about its centre), registered once it starts.
  WinRoot* MakeRoot() {
    auto go = engine::GameObject::Create("root");
    auto* rt = go->AddComponent<canvas::RectTransform>().Get();
    if (rt) rt->set_sizeDelta({320, 180});
    WinRoot* root = go->AddComponent<WinRoot>().Get();
    player.Step(0.02f);
    return root;
  }
  // A window template: a rect of w x h carrying T.
  template <class T = RecWin>
  engine::Ref<engine::GameObject> Template(const std::string& name, Win::WinLevel level = Win::WinLevel::General,
                                           float w = 320, float h = 180) {
    auto go = engine::GameObject::CreateTemplate(name);
    if (auto rt = go->AddComponent<canvas::RectTransform>()) rt->set_sizeDelta({w, h});
    T* win = go->AddComponent<T>().Get();
    win->mLevel = level;
    return go;
  }
  // Registers and opens a window from a template, as a completed load would.
  RecWin* OpenNew(const std::string& name, Win::WinLevel level = Win::WinLevel::General,
                   const engine::Value& arg = engine::Value(), float w = 320, float h = 180) {
    Win::CreateWin(name, arg, Template(name, level, w, h).Get());
    return engine::Cast<RecWin>(Win::Get(name, true));
  }
  void Step(int frames = 1, float dt = 0.02f) {
    for (int i = 0; i < frames; ++i) player.Step(dt);
  }
  std::vector<std::string> TakeNotes() { return std::exchange(WinJournal::Get().notes, {}); }
  bool Logged(std::string_view part) const {
    for (const std::string& l : logs) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }

  engine::Player player;
  std::vector<std::string> logs;

 private:
  int logId_ = 0;
  engine::Log::Level consoleLevel_ = engine::Log::Level::Warning;
};

}  // namespace orlith::testing
