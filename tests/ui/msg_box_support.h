// tests/ui/msg_box_support.h
#pragma once
// The message box's class-wide state reset around a test, with its warnings and
// errors written down.

#include <string>
#include <string_view>
#include <vector>

#include "core/timer.h"
#include "platform/engine/log.h"
#include "ui/msgbox/msg_box.h"
#include "ui/ui_startup.h"

namespace orlith::testing {

class MsgBoxEnv {
 public:
  MsgBoxEnv() {
    EnsureUiTypes();
    Timer::Reset();
    MsgBox::ResetForTests();
    logId_ = engine::Log::AddMainThreadHandler([this](std::string_view m, std::string_view, engine::LogType t) {
      // The resize notice looks for a start-up component these tests do not make.
      if (t != engine::LogType::Log && m != "main component can not find") logs.emplace_back(m);
    });
  }
  ~MsgBoxEnv() {
    engine::Log::RemoveHandler(logId_);
    MsgBox::ResetForTests();
    Timer::Reset();
  }
  MsgBoxEnv(const MsgBoxEnv&) = delete;
  MsgBoxEnv& operator=(const MsgBoxEnv&) = delete;

  std::vector<std::string> logs;

 private:
  int logId_ = 0;
};

}  // namespace orlith::testing
