#include "platform/engine/log.h"

#include <cstdio>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "platform/engine/main_thread.h"

namespace engine {

namespace {

struct Entry {
  int id;
  bool mainThread;
  Log::Handler handler;
};

struct LogState {
  std::mutex mutex;
  std::vector<Entry> handlers;
  int nextId = 1;
  Log::Level consoleLevel = Log::Level::Warning;
  std::mutex consoleMutex;
};

LogState& State() {
  static LogState* state = new LogState();  // outlives static destructors that log
  return *state;
}

int Rank(LogType type) {
  switch (type) {
    case LogType::Log: return 3;
    case LogType::Warning: return 2;
    default: return 1;
  }
}

int LevelRank(Log::Level level) {
  switch (level) {
    case Log::Level::Off: return 0;
    case Log::Level::Error: return 1;
    case Log::Level::Warning: return 2;
    case Log::Level::Info: return 3;
  }
  return 0;
}

int Add(Log::Handler handler, bool mainThread) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.handlers.push_back({id, mainThread, std::move(handler)});
  return id;
}

}  // namespace

std::string_view ToString(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

void Log::Write(LogType type, std::string_view message, std::string_view stack) {
  LogState& s = State();
  if (Rank(type) <= LevelRank(s.consoleLevel)) {
    std::lock_guard lock(s.consoleMutex);
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(ToString(type).size()), ToString(type).data(),
                 static_cast<int>(message.size()), message.data());
    if (!stack.empty() && type != LogType::Log) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(stack.size()), stack.data());
    }
  }
  // Copy under the lock and call outside it, so handlers may log or unsubscribe.
  std::vector<Handler> calls;
  bool onMain = IsMainThread();
  {
    std::lock_guard lock(s.mutex);
    for (const Entry& e : s.handlers) {
      if (!e.mainThread) calls.push_back(e.handler);
    }
    if (onMain) {
      for (const Entry& e : s.handlers) {
        if (e.mainThread) calls.push_back(e.handler);
      }
    }
  }
  for (Handler& h : calls) h(message, stack, type);
}

void Log::Info(std::string_view message) { Write(LogType::Log, message); }
void Log::Warning(std::string_view message) { Write(LogType::Warning, message); }
void Log::Error(std::string_view message) { Write(LogType::Error, message); }
void Log::Assert(std::string_view message) { Write(LogType::Assert, message); }
void Log::Exception(std::string_view message, std::string_view stack) {
  Write(LogType::Exception, message, stack);
}
void Log::Exception(const std::exception& e) {
  std::string text = typeid(e).name();
  text += ": ";
  text += e.what();
  Write(LogType::Exception, text);
}

int Log::AddMainThreadHandler(Handler handler) { return Add(std::move(handler), true); }
int Log::AddThreadedHandler(Handler handler) { return Add(std::move(handler), false); }

void Log::RemoveHandler(int id) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  std::erase_if(s.handlers, [id](const Entry& e) { return e.id == id; });
}

void Log::SetConsoleLevel(Level level) { State().consoleLevel = level; }
Log::Level Log::ConsoleLevel() { return State().consoleLevel; }

}  // namespace engine
