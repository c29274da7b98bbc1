// core/log_rec.h
#pragma once
// LogRec: records the engine log's warnings, errors, asserts and exceptions into
// daily files under recDir (by default the persistent data folder + "/ulog/"):
// "yyyyMMdd.log", then "yyyyMMdd-001.log", "-002", ... once a file reaches
// singleSize. Each record is
//
//   TAG "    " yyyy-MM-dd HH:mm:ss "    " message "\n" stack "\n\r"
//
// in UTF-8, local time from engine::WallTicks(). Ordinary messages are not
// recorded. Files are read back by age in whole days since their creation
// (GetStream, Exists) and deleted by age (Clear; also after each roll-over, with
// keepDay). Where the file system keeps no birth time, the creation time of each
// file the recorder makes is kept in a small record beside the files (".created",
// not a "*.log" name), so writes never change a file's age. Forms: docs/stored-files.md.
//
// Threads: the recorder listens to the engine's threaded log event. Records logged
// on the main thread are written on a pool thread (the main thread only formats);
// records of other threads are written on the logging thread. Writes and file
// changes happen under one lock; nothing logs while it is held. A failure of a
// pool-thread write is caught there and logged as an exception, so it never ends
// the process; a failure on a logging thread reaches that thread's log call, which
// reports it. A failed file open (in Start or at a roll-over) stops recording.
// Start, Stop and the settings may be called from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/log.h"

namespace engine {
class ThreadPool;
}

namespace orlith {

class LogRec {
 public:
  // Subscribes to the log (never twice), creates recDir and opens the day's file.
  // A failure to open it propagates, with recording stopped.
  static void Start();
  // Unsubscribes and closes the file; records still queued are dropped.
  static void Stop();
  static bool IsRecording();

  // Deletes the "*.log" files of recDir created at least expDay days ago; a file
  // that cannot be deleted is skipped silently. recDir missing: filesystem_error.
  static void Clear(int32_t expDay);
  // Whether some "*.log" file has this age in whole days.
  static bool Exists(int32_t day);
  // All "*.log" files of this age, concatenated in listing order (gzip-compressed
  // as one member when asked); none when there are none or they are all empty.
  static std::optional<std::vector<uint8_t>> GetStream(int32_t day, bool compress = false);

  static std::string recDir();
  static void set_recDir(std::string dir);
  static int32_t keepDay();
  static void set_keepDay(int32_t days);
  // In bytes; the setter keeps at least 1 MiB.
  static int32_t singleSize();
  static void set_singleSize(int32_t bytes);
  static constexpr int32_t kMinSingleSize = 1048576;

  // The log-event handler: filters, formats and writes (or queues) one record.
  static void OnEngineLog(std::string_view cond, std::string_view stack, engine::LogType type);
  // Appends one encoded record to the open file, starting a new file at the size
  // limit (and clearing old ones afterwards). Dropped when no file is open.
  static void Write(std::span<const uint8_t> bytes);

  // The record text for a time in local wall ticks (engine::WallTicks()).
  static std::string FormatRecord(engine::LogType type, std::string_view cond, std::string_view stack,
                                  int64_t wallTicks);
  // "20240131.log" for n = 0, "20240131-001.log" for n = 1, ...
  static std::string FileName(int64_t wallTicks, int32_t n);
  // The creation time of a file in local wall ticks: the file system's birth time,
  // else the side record, else its modification time. Throws filesystem_error when
  // the file cannot be read.
  static int64_t CreationTicks(const std::string& path);

  // The pool that writes main-thread records; null for the shared pool. A test
  // hands in its own pool to wait for its work.
  static void SetWorkerPool(engine::ThreadPool* pool);
};

namespace detail {
// Tests: act as if the file system kept no birth times, so the side record is used.
void IgnoreBirthTimes(bool ignore);
}  // namespace detail

}  // namespace orlith
