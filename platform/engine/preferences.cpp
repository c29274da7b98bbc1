/*
 * Keeps typed preference values in one process-wide store, guarded by a mutex and backed by a
 * file. The calls that touch values lock the store and then go through Loaded, which reads the
 * file on first use. Changes stay in memory behind a dirty flag until Save writes the whole store.
 * Save also runs on the application's pause and quit events, once a call on the main thread has
 * subscribed to them. LoadLocked, SubscribeSaves and Loaded expect the lock to be held already,
 * because the mutex is not recursive.
 */
#include "platform/engine/preferences.h"

#include <filesystem>
#include <mutex>

#include <fmt/format.h>

#include "platform/engine/application.h"
#include "platform/engine/detail/value_file.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/reflection.h"

namespace engine {

ENGINE_REFLECT_PLAIN(PlayerPrefs, "Engine.PlayerPrefs", "Engine.CoreModule") {
  // A function pointer carries no default arguments, so the one-argument form of each getter is
  // declared as a separate lambda overload. GetInt called by name with just a key binds to this
  // one and falls back to 0.
  r.StaticMethod("GetInt", [](std::string key) { return PlayerPrefs::GetInt(key); });
  r.StaticMethod("GetInt", &PlayerPrefs::GetInt);
  r.StaticMethod("SetInt", &PlayerPrefs::SetInt);
  r.StaticMethod("GetFloat", [](std::string key) { return PlayerPrefs::GetFloat(key); });
  r.StaticMethod("GetFloat", &PlayerPrefs::GetFloat);
  r.StaticMethod("SetFloat", &PlayerPrefs::SetFloat);
  r.StaticMethod("GetString", [](std::string key) { return PlayerPrefs::GetString(key); });
  r.StaticMethod("GetString", &PlayerPrefs::GetString);
  r.StaticMethod("SetString", &PlayerPrefs::SetString);
  r.StaticMethod("HasKey", &PlayerPrefs::HasKey);
  r.StaticMethod("DeleteKey", &PlayerPrefs::DeleteKey);
  r.StaticMethod("DeleteAll", &PlayerPrefs::DeleteAll);
  r.StaticMethod("Save", &PlayerPrefs::Save);
}

namespace {

namespace fs = std::filesystem;

using Value = detail::StoredValue;

// Passed both when the file is read and when it is written, so the two uses must share the same
// text.
constexpr std::string_view kHeader = "orlith-preferences 1\n";

struct Store {
  // Guards the fields below and also the static flag in SubscribeSaves, which runs only with this
  // lock held.
  std::mutex mutex;
  bool loaded = false;
  // True while the values hold changes not yet written. A failed save leaves it set, so a later
  // Save tries again.
  bool dirty = false;
  bool saveBlocked = false;  // the file did not read and is still in place
  detail::StoredValues values;
};

// Allocated once and not deleted, so the store stays usable by code that runs during static
// destruction.
Store& S() {
  static Store* store = new Store();
  return *store;
}

void LoadLocked(Store& s) {
  s.values.clear();
  // Set before the folder is checked, so a missing folder gives an empty store and one logged
  // error rather than a new attempt on each call. After that only Load reads again.
  s.loaded = true;
  s.dirty = false;
  s.saveBlocked = false;
  std::string folder = Application::persistentDataPath();
  if (folder.empty()) {
    Log::Error("PlayerPrefs: no persistent data folder is set; preferences start empty and cannot be saved");
    return;
  }
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    Log::Error(fmt::format("PlayerPrefs: persistent data folder \"{}\" does not exist; preferences start empty",
                           folder));
    return;
  }
  std::string path = (fs::path(folder) / PlayerPrefs::kFileName).string();
  // Never write over a file that did not read and could not be kept aside.
  s.saveBlocked = detail::LoadValuesFile(path, kHeader, "PlayerPrefs", s.values) == detail::LoadOutcome::Blocked;
}

// As the engine does, unsaved changes are written when the application goes to
// the background or quits. The events belong to the main thread, so the first
// load there subscribes.
void SubscribeSaves() {
  static bool subscribed = false;
  // Off the main thread this returns without setting the flag, so a later call from the main
  // thread still subscribes.
  if (subscribed || !IsMainThread()) return;
  subscribed = true;
  Application::pauseChanged().Add([](bool paused) {
    if (paused) PlayerPrefs::Save();
  });
  // After the quitting listeners, so what components store on quit is kept.
  Application::quitted().Add([] { PlayerPrefs::Save(); });
}

Store& Loaded() {
  Store& s = S();
  if (!s.loaded) LoadLocked(s);
  SubscribeSaves();
  return s;
}

template <class T>
T GetTyped(std::string_view key, T defaultValue) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  Loaded();
  auto it = s.values.find(key);
  if (it == s.values.end()) return defaultValue;
  // The stored type must match exactly, with no numeric conversion: after SetInt("n", 5),
  // GetLong("n", 7) finds the key but returns 7.
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return defaultValue;
}

void SetValue(std::string_view key, Value value) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  Loaded();
  auto it = s.values.find(key);
  // An equal value leaves the store clean and saves a file write. The comparison includes the
  // type, so replacing int 1 with float 1 is a change.
  if (it != s.values.end() && it->second == value) return;
  s.values.insert_or_assign(std::string(key), std::move(value));
  s.dirty = true;
}

}  // namespace

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t defaultValue) { return GetTyped(key, defaultValue); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return GetTyped(key, defaultValue); }
int64_t PlayerPrefs::GetLong(std::string_view key, int64_t defaultValue) { return GetTyped(key, defaultValue); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
  // The default is turned into a std::string because that is the type SetString stores, and
  // GetTyped looks for exactly the type it is given.
  return GetTyped(key, std::string(defaultValue));
}

void PlayerPrefs::SetInt(std::string_view key, int32_t value) { SetValue(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { SetValue(key, value); }
void PlayerPrefs::SetLong(std::string_view key, int64_t value) { SetValue(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { SetValue(key, std::string(value)); }

bool PlayerPrefs::HasKey(std::string_view key) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  return Loaded().values.contains(key);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  auto it = Loaded().values.find(key);
  if (it == s.values.end()) return;
  s.values.erase(it);
  s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  Loaded();
  if (s.values.empty()) return;
  s.values.clear();
  s.dirty = true;
}

bool PlayerPrefs::Save() {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  Loaded();
  // Checked before the folder and the block, so having nothing to write counts as success even
  // with no folder set.
  if (!s.dirty) return true;
  std::string folder = Application::persistentDataPath();
  if (folder.empty()) {
    Log::Error("PlayerPrefs.Save: no persistent data folder is set");
    return false;
  }
  if (s.saveBlocked) {
    Log::Error("PlayerPrefs.Save: the preferences file did not read and could not be moved aside; not saving over it");
    return false;
  }
  std::string path = (fs::path(folder) / kFileName).string();
  if (!detail::WriteFileAtomically(path, detail::SerialiseValues(kHeader, s.values), "PlayerPrefs.Save")) {
    return false;
  }
  s.dirty = false;
  return true;
}

void PlayerPrefs::Load() {
  Store& s = S();
  std::lock_guard lock(s.mutex);
  LoadLocked(s);
  SubscribeSaves();
}

std::string PlayerPrefs::FilePath() {
  std::string folder = Application::persistentDataPath();
  if (folder.empty()) return {};
  return (fs::path(folder) / kFileName).string();
}

}  // namespace engine
