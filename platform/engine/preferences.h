// platform/engine/preferences.h
#pragma once
// PlayerPrefs: typed values by key (int, float, 64-bit long, text) kept across runs
// in one file in the persistent data folder (form: docs/preferences.md).
//
// The store is read on first use (or by Load) and written by Save, which goes
// through a temporary file in the same folder renamed over the old one, so a crash
// leaves either the old file or the new one. A file that does not read (truncated,
// corrupt, unknown form) is logged, renamed aside and never overwritten; the store
// then starts empty. Unsaved changes are also saved when the application is paused
// (goes to the background) and when it quits. A key holds one type at a time: Get
// of another type gives the default. Any thread; calls are serialised.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Type;

class PlayerPrefs {
 public:
  static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0);
  static int64_t GetLong(std::string_view key, int64_t defaultValue = 0);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});

  static void SetInt(std::string_view key, int32_t value);
  static void SetFloat(std::string_view key, float value);
  static void SetLong(std::string_view key, int64_t value);
  static void SetString(std::string_view key, std::string_view value);

  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();

  // Writes the store when it changed since the last load or save (creating the
  // folder when missing). False, with a logged error, when it could not.
  static bool Save();
  // Drops the store (unsaved changes too) and reads the file of the current
  // persistent data folder.
  static void Load();

  // The file in the current persistent data folder; empty when no folder is set.
  static std::string FilePath();
  static constexpr std::string_view kFileName = "preferences.txt";

  // The registered type of the script-facing declaration (reflection.h).
  static const Type& StaticType();
};

}  // namespace engine
