#include "core/log_rec.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/thread_manager.h"
#include "platform/engine/application.h"
#include "platform/engine/thread_pool.h"
#include "platform/engine/ticks.h"
#include "util/io/kpath.h"

namespace orlith {

namespace fs = std::filesystem;

namespace {

// Ticks from 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;
constexpr int64_t kTicksPerDay = 86'400 * engine::kTicksPerSecond;
constexpr int kTypeCount = 5;
constexpr const char* kCreationRecord = ".created";

// Indexed by the engine's log type: ordinary messages are not recorded.
constexpr bool kFilter[kTypeCount] = {false, false, false, true, false};
constexpr std::string_view kTag[kTypeCount] = {"ERROR", "ASSERT", "WARNING", "I", "EXCEPTION"};

struct State {
  // Guards fd and size and every write and file change. Nothing logs while it is
  // held: a log call would come back here on the same thread.
  std::mutex fileLock;
  int fd = -1;
  int64_t size = 0;

  std::mutex settingsMutex;
  std::optional<std::string> recDir;
  std::atomic<int32_t> keepDay{7};
  std::atomic<int32_t> singleSize{33554432};

  std::atomic<int> handlerId{0};
  std::atomic<engine::ThreadPool*> pool{nullptr};

  std::mutex recordMutex;  // the creation record files
  std::atomic<bool> ignoreBirthTimes{false};
};

State& S() {
  static State* state = new State();  // never destroyed: pool threads may log at exit
  return *state;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Civil {
  int year;
  unsigned month, day, hour, minute, second;
};

Civil ToCivil(int64_t wallTicks) {
  int64_t seconds = FloorDiv(wallTicks - kUnixEpochTicks, engine::kTicksPerSecond);
  int64_t days = FloorDiv(seconds, 86'400);
  int64_t inDay = seconds - days * 86'400;
  std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
          static_cast<unsigned>(inDay / 3600), static_cast<unsigned>(inDay / 60 % 60),
          static_cast<unsigned>(inDay % 60)};
}

int64_t LocalTicksOfUnix(int64_t seconds, uint32_t nanoseconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return kUnixEpochTicks + (seconds + local.tm_gmtoff) * engine::kTicksPerSecond + nanoseconds / 100;
}

std::string RecordPathOf(const fs::path& logFile) { return (logFile.parent_path() / kCreationRecord).string(); }

// ---- the creation record: "name<TAB>ticks" lines, rewritten whole -------------

std::map<std::string, int64_t> LoadRecord(const std::string& path) {
  std::map<std::string, int64_t> entries;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return entries;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    size_t tab = line.find('\t');
    if (tab != std::string_view::npos && tab > 0) {
      try {
        entries[std::string(line.substr(0, tab))] = std::stoll(std::string(line.substr(tab + 1)));
      } catch (const std::exception&) {
        // A damaged line only costs that file its recorded time.
      }
    }
    start = end + 1;
  }
  return entries;
}

bool SaveRecord(const std::string& path, const std::map<std::string, int64_t>& entries) {
  std::string text;
  for (const auto& [name, ticks] : entries) text += fmt::format("{}\t{}\n", name, ticks);
  std::string temp = path + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

bool HasBirthTime(int fd) {
  if (S().ignoreBirthTimes.load(std::memory_order_relaxed)) return false;
  struct statx stx {};
  return ::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME);
}

// Keeps the creation time of a file just made when the file system does not.
// False when the record could not be written.
bool NoteCreation(int fd, const fs::path& file) {
  if (HasBirthTime(fd)) return true;
  State& s = S();
  std::lock_guard lock(s.recordMutex);
  std::string recordPath = RecordPathOf(file);
  auto entries = LoadRecord(recordPath);
  entries[file.filename().string()] = engine::WallTicks();
  return SaveRecord(recordPath, entries);
}

// Drops the entries of files that are gone.
void PruneRecord(const fs::path& dir) {
  State& s = S();
  std::lock_guard lock(s.recordMutex);
  std::string recordPath = (dir / kCreationRecord).string();
  auto entries = LoadRecord(recordPath);
  bool changed = false;
  for (auto it = entries.begin(); it != entries.end();) {
    std::error_code ec;
    if (!fs::exists(dir / it->first, ec) && !ec) {
      it = entries.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  if (changed) SaveRecord(recordPath, entries);
}

// ---- files --------------------------------------------------------------------

std::string JoinDir(const std::string& dir, std::string_view name) { return zorv::io::KPath::Concat(dir, name); }

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

int64_t FileLength(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

[[noreturn]] void ThrowErrno(int err, std::string_view what, const std::string& path) {
  throw std::system_error(err, std::generic_category(), fmt::format("{} '{}'", what, path));
}

// Opens for reading and writing at the end; other readers may open the file, no
// other writer may hold it. Sets *warning when the creation time was not kept.
void OpenLogFile(const std::string& path, bool create, std::string* warning) {
  State& s = S();
  bool created = false;
  int fd = -1;
  if (create) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    created = fd >= 0;
    if (fd < 0 && errno != EEXIST) ThrowErrno(errno, "Could not create log file", path);
  }
  if (fd < 0) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) ThrowErrno(errno, "Could not open log file", path);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    ThrowErrno(err, "Log file is held by another writer", path);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    ThrowErrno(err, "Could not read log file", path);
  }
  if (created && !NoteCreation(fd, path)) {
    *warning = fmt::format("LogRec: the creation time of '{}' could not be recorded", path);
  }
  s.fd = fd;
  s.size = static_cast<int64_t>(st.st_size);
}

// Chooses and opens the file to write; the caller holds fileLock.
void GenFileStream(bool create, std::string* warning) {
  const std::string dir = LogRec::recDir();
  const int64_t now = engine::WallTicks();
  const std::string first = JoinDir(dir, LogRec::FileName(now, 0));
  if (!FileExists(first)) {
    OpenLogFile(first, true, warning);
    return;
  }
  int32_t n = 1;
  std::string last = first;
  std::string next = JoinDir(dir, LogRec::FileName(now, n));
  while (FileExists(next)) {
    last = std::move(next);
    next = JoinDir(dir, LogRec::FileName(now, ++n));
  }
  if (!create && FileLength(last) < LogRec::singleSize()) {
    OpenLogFile(last, false, warning);
  } else {
    OpenLogFile(next, true, warning);
  }
}

void Subscribe() {
  int id = engine::Log::AddThreadedHandler(&LogRec::OnEngineLog);
  if (int old = S().handlerId.exchange(id)) engine::Log::RemoveHandler(old);
}

// Never called with fileLock held: removal waits for handler calls on other
// threads, which may be waiting for that lock.
void Unsubscribe() {
  if (int id = S().handlerId.exchange(0)) engine::Log::RemoveHandler(id);
}

std::vector<fs::path> ListLogFiles() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(LogRec::recDir()))) {
    const fs::path& p = entry.path();
    std::error_code ec;
    if (p.extension() == ".log" && entry.is_regular_file(ec)) files.push_back(p);
  }
  return files;
}

int64_t AgeTicks(const fs::path& file) { return engine::WallTicks() - LogRec::CreationTicks(file.string()); }

void WriteAll(int fd, std::span<const uint8_t> bytes) {
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "Could not write the log file");
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// The in-memory stream of GetStream, through a gzip member when compressing.
class StreamSink {
 public:
  explicit StreamSink(bool compress, size_t capacity) : compress_(compress) {
    out_.reserve(capacity);
    if (compress_ && deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("could not start the gzip stream");
    }
  }
  ~StreamSink() {
    if (compress_) deflateEnd(&z_);
  }
  StreamSink(const StreamSink&) = delete;
  StreamSink& operator=(const StreamSink&) = delete;

  void Add(const uint8_t* data, size_t n) {
    if (!compress_) {
      out_.insert(out_.end(), data, data + n);
      return;
    }
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(n);
    Pump(Z_NO_FLUSH);
  }
  std::vector<uint8_t> Finish() {
    if (compress_) Pump(Z_FINISH);
    return std::move(out_);
  }

 private:
  void Pump(int flush) {
    uint8_t buffer[4096];
    int rc;
    do {
      z_.next_out = buffer;
      z_.avail_out = sizeof buffer;
      rc = deflate(&z_, flush);
      if (rc == Z_STREAM_ERROR) throw std::runtime_error("gzip stream failed");
      out_.insert(out_.end(), buffer, buffer + (sizeof buffer - z_.avail_out));
    } while (z_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  }

  bool compress_;
  z_stream z_{};
  std::vector<uint8_t> out_;
};

}  // namespace

// ---- settings -------------------------------------------------------------------

std::string LogRec::recDir() {
  State& s = S();
  std::lock_guard lock(s.settingsMutex);
  if (s.recDir) return *s.recDir;
  return engine::Application::persistentDataPath() + "/ulog/";
}

void LogRec::set_recDir(std::string dir) {
  State& s = S();
  std::lock_guard lock(s.settingsMutex);
  s.recDir = std::move(dir);
}

int32_t LogRec::keepDay() { return S().keepDay.load(std::memory_order_relaxed); }
void LogRec::set_keepDay(int32_t days) { S().keepDay.store(days, std::memory_order_relaxed); }
int32_t LogRec::singleSize() { return S().singleSize.load(std::memory_order_relaxed); }
void LogRec::set_singleSize(int32_t bytes) {
  S().singleSize.store(std::max(bytes, kMinSingleSize), std::memory_order_relaxed);
}

void LogRec::SetWorkerPool(engine::ThreadPool* pool) { S().pool.store(pool, std::memory_order_release); }

void detail::IgnoreBirthTimes(bool ignore) { S().ignoreBirthTimes.store(ignore, std::memory_order_relaxed); }

// ---- names and records ------------------------------------------------------------

std::string LogRec::FileName(int64_t wallTicks, int32_t n) {
  Civil c = ToCivil(wallTicks);
  if (n <= 0) return fmt::format("{:04}{:02}{:02}.log", c.year, c.month, c.day);
  return fmt::format("{:04}{:02}{:02}-{:03}.log", c.year, c.month, c.day, n);
}

std::string LogRec::FormatRecord(engine::LogType type, std::string_view cond, std::string_view stack,
                                 int64_t wallTicks) {
  Civil c = ToCivil(wallTicks);
  int index = static_cast<int>(type);
  std::string_view tag = index >= 0 && index < kTypeCount ? kTag[index] : std::string_view("I");
  return fmt::format("{}    {:04}-{:02}-{:02} {:02}:{:02}:{:02}    {}\n{}\n\r", tag, c.year, c.month, c.day, c.hour,
                     c.minute, c.second, cond, stack);
}

int64_t LogRec::CreationTicks(const std::string& path) {
  struct statx stx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) != 0) {
    throw fs::filesystem_error("cannot read the file's times", fs::path(path),
                               std::error_code(errno, std::generic_category()));
  }
  if ((stx.stx_mask & STATX_BTIME) && !S().ignoreBirthTimes.load(std::memory_order_relaxed)) {
    return LocalTicksOfUnix(stx.stx_btime.tv_sec, stx.stx_btime.tv_nsec);
  }
  {
    std::lock_guard lock(S().recordMutex);
    auto entries = LoadRecord(RecordPathOf(path));
    auto it = entries.find(fs::path(path).filename().string());
    if (it != entries.end()) return it->second;
  }
  return LocalTicksOfUnix(stx.stx_mtime.tv_sec, stx.stx_mtime.tv_nsec);
}

// ---- recording ----------------------------------------------------------------------

bool LogRec::IsRecording() {
  State& s = S();
  std::lock_guard lock(s.fileLock);
  return s.fd >= 0;
}

void LogRec::Start() {
  State& s = S();
  Unsubscribe();
  Subscribe();
  std::string warning;
  try {
    fs::create_directories(fs::path(recDir()));
    std::lock_guard lock(s.fileLock);
    if (s.fd < 0) GenFileStream(false, &warning);
  } catch (...) {
    Unsubscribe();
    throw;
  }
  if (!warning.empty()) engine::Log::Warning(warning);
}

void LogRec::Stop() {
  State& s = S();
  Unsubscribe();
  int fd;
  {
    std::lock_guard lock(s.fileLock);
    fd = std::exchange(s.fd, -1);
    s.size = 0;
  }
  if (fd >= 0) ::close(fd);
}

void LogRec::OnEngineLog(std::string_view cond, std::string_view stack, engine::LogType type) {
  int index = static_cast<int>(type);
  if (index < 0 || index >= kTypeCount || kFilter[index]) return;
  std::string record = FormatRecord(type, cond, stack, engine::WallTicks());
  auto bytes = std::make_shared<const std::vector<uint8_t>>(record.begin(), record.end());
  if (!ThreadManager::onMainThread()) {
    Write(*bytes);
    return;
  }
  engine::ThreadPool* pool = S().pool.load(std::memory_order_acquire);
  if (!pool) pool = &engine::ThreadPool::Shared();
  std::function<void()> work = [bytes] {
    // What the write throws ends here, logged, and never reaches the top of the
    // pool thread, where it would end the process.
    try {
      Write(*bytes);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    } catch (...) {
      engine::Log::Exception("LogRec.Write failed", engine::CaptureStackText());
    }
  };
  // A pool that takes no more work (shutting down) leaves the write to this thread.
  if (!pool->Submit(work)) work();
}

void LogRec::Write(std::span<const uint8_t> bytes) {
  State& s = S();
  bool rolled = false;
  std::exception_ptr openFailure;
  int closeError = 0;
  std::string warning;
  {
    std::lock_guard lock(s.fileLock);
    if (s.fd < 0) return;
    WriteAll(s.fd, bytes);
    s.size += static_cast<int64_t>(bytes.size());
    if (s.size >= singleSize()) {
      int old = std::exchange(s.fd, -1);
      s.size = 0;
      if (::close(old) != 0) closeError = errno;
      try {
        GenFileStream(true, &warning);
        rolled = true;
      } catch (...) {
        openFailure = std::current_exception();
      }
    }
  }
  if (openFailure) {
    Unsubscribe();
    std::rethrow_exception(openFailure);
  }
  if (!warning.empty()) engine::Log::Warning(warning);
  if (closeError) {
    throw std::system_error(closeError, std::generic_category(), "Could not flush the full log file");
  }
  if (rolled) Clear(keepDay());
}

// ---- reading back ---------------------------------------------------------------------

void LogRec::Clear(int32_t expDay) {
  const fs::path dir(recDir());
  bool deleted = false;
  for (const fs::path& file : ListLogFiles()) {
    try {
      double days = static_cast<double>(AgeTicks(file)) / static_cast<double>(kTicksPerDay);
      if (days >= expDay) {
        std::error_code ec;
        deleted = fs::remove(file, ec) || deleted;
      }
    } catch (const std::exception&) {
      // In use or removed meanwhile: the next one.
    }
  }
  if (deleted) PruneRecord(dir);
}

bool LogRec::Exists(int32_t day) {
  for (const fs::path& file : ListLogFiles()) {
    try {
      if (AgeTicks(file) / kTicksPerDay == day) return true;
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
  return false;
}

std::optional<std::vector<uint8_t>> LogRec::GetStream(int32_t day, bool compress) {
  std::vector<fs::path> files = ListLogFiles();
  if (files.empty()) return std::nullopt;
  std::vector<fs::path> chosen;
  uint64_t total = 0;
  for (const fs::path& file : files) {
    try {
      if (AgeTicks(file) / kTicksPerDay != day) continue;
      total += fs::file_size(file);
      chosen.push_back(file);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
  if (chosen.empty() || total == 0) return std::nullopt;
  StreamSink sink(compress, static_cast<size_t>(compress ? total / 2 : total));
  uint8_t buffer[4096];
  for (const fs::path& file : chosen) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      engine::Log::Exception(
          fs::filesystem_error("cannot open the log file", file, std::error_code(errno, std::generic_category())));
      continue;
    }
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        engine::Log::Exception(fs::filesystem_error("cannot read the log file", file,
                                                     std::error_code(errno, std::generic_category())));
        break;
      }
      if (n == 0) break;
      sink.Add(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
  }
  return sink.Finish();
}

}  // namespace orlith
