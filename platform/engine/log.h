// platform/engine/log.h
#pragma once
// The engine log. Any thread may write. Each entry reaches the threaded handlers on
// the writing thread. The main-thread handlers get it at once when written on the
// main thread; an entry of another thread is queued and reaches them on the main
// thread at the start of the next frame (DeliverQueued), in writing order. The queue
// holds at most kMaxQueued entries: past that the oldest go, and one warning at the
// next delivery says how many. Types are the engine's codes: error 0, assert 1,
// warning 2, message 3, exception 4.
//
// A handler that throws is reported on the console and the others still run: a log
// call must never fail its caller (it runs inside destructors and at thread edges).
// Once RemoveHandler returns, the handler is not running on any other thread and
// will not run again, so it may own what it captured.

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Type;

enum class LogType : int32_t { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

std::string_view ToString(LogType type);

class Log {
 public:
  using Handler = std::function<void(std::string_view message, std::string_view stack, LogType type)>;

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Assert(std::string_view message);
  // "<exception type>: <what()>", with the stack text of where it was logged (the
  // catch site); the second form takes the caller's stack text instead.
  static void Exception(const std::exception& e);
  static void Exception(const std::exception& e, std::string_view stack);
  static void Exception(std::string_view message, std::string_view stack = {});
  static void Write(LogType type, std::string_view message, std::string_view stack = {});

  // Handlers; the returned id removes them. Removal is safe from inside a handler.
  static int AddMainThreadHandler(Handler handler);
  static int AddThreadedHandler(Handler handler);
  static void RemoveHandler(int id);

  static constexpr size_t kMaxQueued = 10'000;
  // Hands the queued entries of other threads to the main-thread handlers. The
  // Player calls it first in every frame; main thread only (elsewhere it does
  // nothing). Entries queued while it runs wait for the next call.
  static void DeliverQueued();
  // Entries waiting for DeliverQueued.
  static size_t queuedCount();

  // The console sink writes entries at or above this severity to stderr; errors,
  // exceptions and asserts rank above warnings, warnings above messages.
  enum class Level { Off, Error, Warning, Info };
  static void SetConsoleLevel(Level level);
  static Level ConsoleLevel();
  // True when an entry of this type would reach anything now: the console takes its
  // severity, or a handler is registered. A caller may skip building a line for
  // which it is false.
  static bool Writes(LogType type);

  // The registered type of the script-facing declaration (reflection.h).
  static const Type& StaticType();
};

// The calling thread's stack as text, one frame per line ("  at <function>"),
// leaving out this function and `skip` more frames. Symbol names are readable where
// the binary exports them; otherwise a frame shows its module and offset.
std::string CaptureStackText(int skip = 0);

// The demangled name of an exception's dynamic type ("std::runtime_error").
std::string ExceptionTypeName(const std::exception& e);

// Records every entry written on any thread while it lives. For tests.
class LogCapture {
 public:
  struct Entry {
    LogType type;
    std::string message;
    std::string stack;
  };

  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Entry> Entries() const;
  int Count(LogType type) const;
  // True when an entry of this type has `part` in its message.
  bool Contains(LogType type, std::string_view part) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  int id_;
};

}  // namespace engine
