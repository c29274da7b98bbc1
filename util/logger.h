// util/logger.h
#pragma once
// The library's log facade. The application installs a sink (IKLogger) at start-up;
// until then, and after it is removed, every call is silent. The library logs from
// worker threads (the CRC-32 worker, file functions on any thread), so a sink must
// accept calls from any thread. The facade does not own the sink: it must stay alive
// while installed.

#include <string_view>

namespace zorv::util {

class IKLogger {
 public:
  virtual ~IKLogger() = default;
  virtual void Log(std::string_view message) = 0;
  virtual void LogError(std::string_view message) = 0;
};

class KLogger {
 public:
  // The installed sink, or nullptr.
  static IKLogger* Logger();
  // Installs a sink (nullptr removes it); returns the one it replaces.
  static IKLogger* SetLogger(IKLogger* sink);

  static void Log(std::string_view message);
  static void LogError(std::string_view message);
};

}  // namespace zorv::util
