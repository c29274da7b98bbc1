// platform/engine/log.h
#pragma once
// The engine log. Any thread may write. Each entry reaches the threaded handlers on
// the writing thread, and the main-thread handlers when written on the main thread.
// Types are the engine's codes: error 0, assert 1, warning 2, message 3, exception 4.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogType : int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

std::string_view ToString(LogType type);

class Log {
 public:
  using Handler = std::function<void(std::string_view message, std::string_view stack, LogType type)>;

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Assert(std::string_view message);
  // The exception's message (its type and what()) with the stack text of where it was caught.
  static void Exception(const std::exception& e);
  static void Exception(std::string_view message, std::string_view stack = {});
  static void Write(LogType type, std::string_view message, std::string_view stack = {});

  // Handlers; the returned id removes them. Removal is safe from inside a handler.
  static int AddMainThreadHandler(Handler handler);
  static int AddThreadedHandler(Handler handler);
  static void RemoveHandler(int id);

  // The console sink writes entries at or above this severity to stderr; errors,
  // exceptions and asserts rank above warnings, warnings above messages.
  enum class Level { Off, Error, Warning, Info };
  static void SetConsoleLevel(Level level);
  static Level ConsoleLevel();
};

}  // namespace engine
