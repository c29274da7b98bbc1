// core/klogger.h
#pragma once
// KLogger: the utility library's log sink, forwarding into the engine log at the same
// level (ordinary message, error, warning, exception), where the log handlers and
// the log recorder see it. The start-up component installs the shared instance; the
// library logs from worker threads too, and the engine log takes any thread.

#include <exception>
#include <string_view>

#include "util/logger.h"

namespace orlith {

class KLogger final : public zorv::util::IKLogger {
 public:
  void Log(std::string_view message) override;
  void LogError(std::string_view message) override;
  void LogWarning(std::string_view message);
  void LogException(const std::exception& e);

  // The one instance the start-up component installs. It lives for the whole
  // process, so a thread that is inside a call when a sink is swapped never holds
  // a dead one.
  static KLogger& Shared();
};

}  // namespace orlith
