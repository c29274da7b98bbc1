/*
 * Carries log entries from any thread to stderr and to registered handlers. Write prints to the
 * console if the level allows, collects handler slots under the state's mutex, then calls them
 * with the mutex released. Entries from other threads wait in a bounded queue for the main-thread
 * handlers until DeliverQueued runs. Each collected slot carries an in-flight count, which
 * RemoveHandler waits on, so a handler's captures may be destroyed once removal returns.
 * LogCapture is built on the same registration and removal.
 */
#include "platform/engine/log.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <typeinfo>

#include "platform/engine/main_thread.h"
#include "platform/engine/reflection.h"

namespace engine {

ENGINE_REFLECT_PLAIN(Log, "Engine.Log", "Engine.CoreModule") {
  r.StaticMethod("Info", &Log::Info);
  r.StaticMethod("Warning", &Log::Warning);
  r.StaticMethod("Error", &Log::Error);
}

namespace {

// Held by shared_ptr, so a slot erased from the list stays alive for calls that already collected
// it.
struct Slot {
  int id;
  bool mainThread;
  Log::Handler handler;
  std::atomic<int> inFlight{0};  // calls running now, on any thread
  // Stops calls that collected the slot before its removal but have not started the handler yet.
  std::atomic<bool> removed{false};
};

struct LogState {
  std::mutex mutex;
  std::vector<std::shared_ptr<Slot>> handlers;
  std::atomic<size_t> handlerCount{0};  // handlers.size(), readable without the lock
  int nextId = 1;
  std::atomic<Log::Level> consoleLevel{Log::Level::Warning};
  // Separate from `mutex`, so slow console output does not hold up registration or queueing.
  std::mutex consoleMutex;
  // Entries of other threads for the main-thread handlers (under `mutex`).
  struct Queued {
    LogType type;
    std::string message;
    std::string stack;
  };
  std::deque<Queued> queued;
  size_t dropped = 0;
};

LogState& State() {
  static LogState* state = new LogState();  // outlives static destructors that log
  return *state;
}

// Slots whose handler runs on this thread now, so that a handler removing itself
// (or one below it on the stack) does not wait for its own call to end. Plain
// arrays: they must stay usable while thread-local destructors log at thread exit.
constexpr int kMaxNesting = 16;
thread_local const Slot* tRunning[kMaxNesting];
thread_local int tDepth = 0;

// Lower is more severe. Write prints when Rank <= LevelRank: at Level::Warning (2) a warning (2)
// prints and a message (3) does not. Errors, asserts and exceptions share rank 1, so only Off (0)
// silences them.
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

void ConsoleWrite(LogType type, std::string_view message, std::string_view stack) {
  LogState& s = State();
  // Held across both prints, so an entry and its stack stay together when several threads write.
  std::lock_guard lock(s.consoleMutex);
  std::string_view name = ToString(type);
  // The explicit lengths are needed because a string_view need not end in a null character.
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
               static_cast<int>(message.size()), message.data());
  if (!stack.empty() && type != LogType::Log) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(stack.size()), stack.data());
  }
}

// The id is assigned and the slot appended under one lock, so handlers are kept, and called, in
// registration order within each kind.
int Add(Log::Handler handler, bool mainThread) {
  LogState& s = State();
  auto slot = std::make_shared<Slot>();
  slot->mainThread = mainThread;
  slot->handler = std::move(handler);
  std::lock_guard lock(s.mutex);
  int id = slot->id = s.nextId++;
  s.handlers.push_back(std::move(slot));
  s.handlerCount.store(s.handlers.size(), std::memory_order_relaxed);
  return id;
}

std::string Demangle(const char* name) {
  int status = 0;
  char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // A name that cannot be demangled is returned as it came.
  if (status != 0 || !out) return name;
  std::string text(out);
  // __cxa_demangle allocates its result with malloc, so it must go back through free.
  std::free(out);
  return text;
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

namespace {

// Runs slots already counted by TakeSlots, and must be called without the state's mutex, since
// handlers may log or unsubscribe.
void Call(const std::vector<std::shared_ptr<Slot>>& calls, std::string_view message, std::string_view stack,
          LogType type) {
  for (const auto& slot : calls) {
    if (!slot->removed.load(std::memory_order_acquire)) {
      // Recorded so RemoveHandler can tell this thread's own calls from those of others.
      if (tDepth < kMaxNesting) tRunning[tDepth] = slot.get();
      ++tDepth;
      try {
        slot->handler(message, stack, type);
      } catch (const std::exception& e) {
        // Goes straight to the console: through Write, a handler that throws on every entry would
        // recurse.
        ConsoleWrite(LogType::Exception, "a log handler threw " + ExceptionTypeName(e) + ": " + e.what(), {});
      } catch (...) {
        ConsoleWrite(LogType::Exception, "a log handler threw an unknown exception", {});
      }
      --tDepth;
    }
    // Given back even when the handler was skipped or threw; otherwise RemoveHandler would wait
    // forever.
    slot->inFlight.fetch_sub(1, std::memory_order_release);
    slot->inFlight.notify_all();
  }
}

// The slots of one kind, counted in flight; caller holds the state's mutex.
void TakeSlots(LogState& s, bool mainThread, std::vector<std::shared_ptr<Slot>>& calls) {
  for (const auto& slot : s.handlers) {
    if (slot->mainThread == mainThread) {
      // Counting under the mutex leaves no gap: a removal either erases the slot before it is seen
      // here or finds the raised count.
      slot->inFlight.fetch_add(1, std::memory_order_relaxed);
      calls.push_back(slot);
    }
  }
}

}  // namespace

void Log::Write(LogType type, std::string_view message, std::string_view stack) {
  LogState& s = State();
  if (Rank(type) <= LevelRank(s.consoleLevel.load(std::memory_order_relaxed))) {
    ConsoleWrite(type, message, stack);
  }
  // Take the slots under the lock and call outside it, so handlers may log or
  // unsubscribe; the in-flight count lets RemoveHandler wait for running calls.
  bool onMain = IsMainThread();
  std::vector<std::shared_ptr<Slot>> calls;
  {
    std::lock_guard lock(s.mutex);
    calls.reserve(s.handlers.size());
    TakeSlots(s, false, calls);
    // Threaded handlers are taken first, so on the main thread they run before the main-thread
    // ones.
    if (onMain) {
      TakeSlots(s, true, calls);
    } else if (std::any_of(s.handlers.begin(), s.handlers.end(), [](const auto& p) { return p->mainThread; })) {
      // When full, the oldest entry makes room, so the queue never exceeds kMaxQueued and keeps
      // the latest entries.
      if (s.queued.size() >= kMaxQueued) {
        s.queued.pop_front();
        ++s.dropped;
      }
      s.queued.push_back({type, std::string(message), std::string(stack)});
    }
  }
  Call(calls, message, stack, type);
}

void Log::DeliverQueued() {
  if (!IsMainThread()) return;
  LogState& s = State();
  {
    // The usual frame has nothing queued: return before making the deque, which
    // allocates even when empty.
    std::lock_guard lock(s.mutex);
    if (s.queued.empty() && s.dropped == 0) return;
  }
  std::deque<LogState::Queued> entries;
  size_t dropped = 0;
  {
    std::lock_guard lock(s.mutex);
    // Taking the whole queue in one swap lets other threads keep queueing while handlers run.
    entries.swap(s.queued);
    std::swap(dropped, s.dropped);
  }
  if (dropped > 0) {
    // Written before the entries, since those lost were older than the ones that remain.
    Warning("Log: " + std::to_string(dropped) + " entries of other threads were dropped (more than " +
            std::to_string(kMaxQueued) + " waited)");
  }
  for (const LogState::Queued& e : entries) {
    // Slots are collected afresh for each entry, so a handler removed during one entry does not
    // get the next, and one added does.
    std::vector<std::shared_ptr<Slot>> calls;
    {
      std::lock_guard lock(s.mutex);
      TakeSlots(s, true, calls);
    }
    Call(calls, e.message, e.stack, e.type);
  }
}

size_t Log::queuedCount() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  return s.queued.size();
}

void Log::Info(std::string_view message) { Write(LogType::Log, message); }
void Log::Warning(std::string_view message) { Write(LogType::Warning, message); }
void Log::Error(std::string_view message) { Write(LogType::Error, message); }
void Log::Assert(std::string_view message) { Write(LogType::Assert, message); }
void Log::Exception(std::string_view message, std::string_view stack) {
  Write(LogType::Exception, message, stack);
}
void Log::Exception(const std::exception& e, std::string_view stack) {
  Write(LogType::Exception, ExceptionTypeName(e) + ": " + e.what(), stack);
}
void Log::Exception(const std::exception& e) {
  // The 1 leaves this overload out of the stack, so the text starts at its caller.
  Exception(e, CaptureStackText(1));
}

int Log::AddMainThreadHandler(Handler handler) { return Add(std::move(handler), true); }
int Log::AddThreadedHandler(Handler handler) { return Add(std::move(handler), false); }

void Log::RemoveHandler(int id) {
  LogState& s = State();
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(s.mutex);
    auto it = std::find_if(s.handlers.begin(), s.handlers.end(),
                           [id](const auto& p) { return p->id == id; });
    // An unknown or already removed id returns at once, without waiting.
    if (it == s.handlers.end()) return;
    slot = std::move(*it);
    s.handlers.erase(it);
    s.handlerCount.store(s.handlers.size(), std::memory_order_relaxed);
    // Must come before the wait below, so that collected calls not yet started are skipped.
    slot->removed.store(true, std::memory_order_release);
  }
  // Wait for calls on other threads; calls of this handler further up this
  // thread's own stack cannot end before we return.
  int own = static_cast<int>(std::count(tRunning, tRunning + std::min(tDepth, kMaxNesting), slot.get()));
  for (int n = slot->inFlight.load(std::memory_order_acquire); n > own;
       n = slot->inFlight.load(std::memory_order_acquire)) {
    // Sleeps only while the count still equals n, so a decrement just after the load is not
    // missed.
    slot->inFlight.wait(n, std::memory_order_acquire);
  }
}

void Log::SetConsoleLevel(Level level) { State().consoleLevel.store(level, std::memory_order_relaxed); }
Log::Level Log::ConsoleLevel() { return State().consoleLevel.load(std::memory_order_relaxed); }

// Takes no lock, so it is cheap to ask before building a line; the answer may be outdated once
// another thread changes the level or handlers.
bool Log::Writes(LogType type) {
  LogState& s = State();
  return Rank(type) <= LevelRank(s.consoleLevel.load(std::memory_order_relaxed)) ||
         s.handlerCount.load(std::memory_order_relaxed) > 0;
}

// typeid on a reference to a polymorphic type gives the dynamic type, not std::exception.
std::string ExceptionTypeName(const std::exception& e) { return Demangle(typeid(e).name()); }

std::string CaptureStackText(int skip) {
  void* frames[64];
  int n = backtrace(frames, 64);
  std::string text;
  // Frame 0 is this function itself; a negative skip counts as 0. At most 64 frames are captured,
  // skipped ones included.
  for (int i = 1 + std::max(skip, 0); i < n; ++i) {
    if (!text.empty()) text += '\n';
    text += "  at ";
    Dl_info info{};
    if (dladdr(frames[i], &info) && info.dli_sname) {
      text += Demangle(info.dli_sname);
    } else if (info.dli_fname) {
      // Keeps what follows the last slash: "/usr/lib/libm.so" becomes "libm.so".
      const char* base = info.dli_fname;
      for (const char* p = base; *p; ++p) {
        if (*p == '/') base = p + 1;
      }
      char offset[32];
      std::snprintf(offset, sizeof offset, "+0x%zx",
                    static_cast<size_t>(static_cast<char*>(frames[i]) - static_cast<char*>(info.dli_fbase)));
      text += base;
      text += offset;
    } else {
      // With neither symbol nor module known, the raw address is shown.
      char addr[32];
      std::snprintf(addr, sizeof addr, "%p", frames[i]);
      text += addr;
    }
  }
  return text;
}

LogCapture::LogCapture() {
  // A threaded handler records on the writing thread, so an entry is stored before its Write
  // returns.
  id_ = Log::AddThreadedHandler([this](std::string_view message, std::string_view stack, LogType type) {
    std::lock_guard lock(mutex_);
    entries_.push_back({type, std::string(message), std::string(stack)});
  });
}

// Waits for recordings running on other threads, so none touches the members once they are
// destroyed.
LogCapture::~LogCapture() { Log::RemoveHandler(id_); }

// Returns a copy, which later entries do not change.
std::vector<LogCapture::Entry> LogCapture::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

int LogCapture::Count(LogType type) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [type](const Entry& e) { return e.type == type; }));
}

bool LogCapture::Contains(LogType type, std::string_view part) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.type == type && e.message.find(part) != std::string::npos;
  });
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace engine
