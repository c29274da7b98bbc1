/*
 * Holds process-wide settings and run state behind static functions. Texts sit under one mutex and
 * are handed out as copies, while flags and numbers are atomics. Focus and pause setters raise
 * their event only when the value changes. Quitting has two steps: Quit records a request that
 * quitRequested reports, and NotifyQuit raises the quit events, once until ResetRunState.
 */
#include "platform/engine/application.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "platform/engine/enum_info.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_ENUM(NetworkReachability, "Engine.NetworkReachability", "Engine.CoreModule",
                   {"NotReachable", NetworkReachability::NotReachable},
                   {"ReachableViaCarrierDataNetwork", NetworkReachability::ReachableViaCarrierDataNetwork},
                   {"ReachableViaLocalAreaNetwork", NetworkReachability::ReachableViaLocalAreaNetwork})

ENGINE_DEFINE_ENUM(ColorSpace, "Engine.ColorSpace", "Engine.CoreModule", {"Gamma", ColorSpace::Gamma},
                   {"Linear", ColorSpace::Linear})

ENGINE_REFLECT_PLAIN(Application, "Engine.Application", "Engine.CoreModule") {
  // Properties given only a getter are read-only through reflection; runInBackground is the one
  // registered with a setter.
  r.StaticProperty("persistentDataPath", &Application::persistentDataPath);
  r.StaticProperty("temporaryCachePath", &Application::temporaryCachePath);
  r.StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath);
  r.StaticProperty("dataPath", &Application::dataPath);
  r.StaticProperty("version", &Application::version);
  r.StaticProperty("identifier", &Application::identifier);
  r.StaticProperty("platform", &Application::platform);
  r.StaticProperty("operatingSystem", &Application::operatingSystem);
  r.StaticProperty("systemMemorySize", &Application::systemMemorySize);
  r.StaticProperty("internetReachability", &Application::internetReachability);
  r.StaticProperty("runInBackground", &Application::runInBackground, &Application::set_runInBackground);
  r.StaticProperty("isFocused", &Application::isFocused);
  r.StaticProperty("isPlaying", &Application::isPlaying);
  r.StaticProperty("isBackground", &Application::isBackground);
  r.StaticMethod("Quit", &Application::Quit);
}

namespace {

// The mutex guards every field here. operatingSystemSet is separate from the text, so that an
// empty text can count as set.
struct Texts {
  std::mutex mutex;
  std::string persistentDataPath, temporaryCachePath, streamingAssetsPath, dataPath;
  std::string version = "1.0.0";
  std::string identifier = "local.orlith.client";
  std::string operatingSystem;
  bool operatingSystemSet = false;
};

Texts& T() {
  // Initialising a function-local static is thread-safe, so the first calls may come from several
  // threads at once.
  static Texts* texts = new Texts();  // read by threads that may outlive statics
  return *texts;
}

// The member pointer picks the text. The copy is made while the lock is held; a reference would be
// read after the unlock, while Set may be changing the string.
std::string Get(std::string Texts::*field) {
  Texts& t = T();
  std::lock_guard lock(t.mutex);
  return t.*field;
}

void Set(std::string Texts::*field, std::string value) {
  Texts& t = T();
  std::lock_guard lock(t.mutex);
  t.*field = std::move(value);
}

std::atomic<int32_t> gMemoryMb{-1};  // -1: ask the system
std::atomic<NetworkReachability> gReachability{NetworkReachability::ReachableViaLocalAreaNetwork};
std::atomic<bool> gRunInBackground{false};
std::atomic<bool> gFocused{true};
std::atomic<bool> gPaused{false};
std::atomic<bool> gPlaying{false};
std::atomic<ColorSpace> gColorSpace{ColorSpace::Gamma};
std::atomic<bool> gQuitRequested{false};
std::atomic<bool> gQuit{false};

std::string Uname() {
  utsname u{};
  // On failure the text is the same word platform() gives; otherwise it is system name, release
  // and machine, parted by spaces.
  if (uname(&u) != 0) return "Linux";
  std::string text = u.sysname;
  text += ' ';
  text += u.release;
  text += ' ';
  text += u.machine;
  return text;
}

}  // namespace

std::string Application::persistentDataPath() { return Get(&Texts::persistentDataPath); }
void Application::set_persistentDataPath(std::string path) { Set(&Texts::persistentDataPath, std::move(path)); }
std::string Application::temporaryCachePath() { return Get(&Texts::temporaryCachePath); }
void Application::set_temporaryCachePath(std::string path) { Set(&Texts::temporaryCachePath, std::move(path)); }
std::string Application::streamingAssetsPath() { return Get(&Texts::streamingAssetsPath); }
void Application::set_streamingAssetsPath(std::string path) { Set(&Texts::streamingAssetsPath, std::move(path)); }
std::string Application::dataPath() { return Get(&Texts::dataPath); }
void Application::set_dataPath(std::string path) { Set(&Texts::dataPath, std::move(path)); }

std::string Application::version() { return Get(&Texts::version); }
void Application::set_version(std::string version) { Set(&Texts::version, std::move(version)); }
std::string Application::identifier() { return Get(&Texts::identifier); }
void Application::set_identifier(std::string identifier) { Set(&Texts::identifier, std::move(identifier)); }

std::string Application::platform() { return "Linux"; }

std::string Application::operatingSystem() {
  Texts& t = T();
  std::lock_guard lock(t.mutex);
  // The system is asked at the first read only, and not at all if a text was set before. The lock
  // is held throughout, so calling Get or Set in here would lock the same mutex twice.
  if (!t.operatingSystemSet) {
    t.operatingSystem = Uname();
    t.operatingSystemSet = true;
  }
  return t.operatingSystem;
}

void Application::set_operatingSystem(std::string text) {
  Texts& t = T();
  std::lock_guard lock(t.mutex);
  t.operatingSystem = std::move(text);
  t.operatingSystemSet = true;
}

int32_t Application::systemMemorySize() {
  int32_t set = gMemoryMb.load(std::memory_order_relaxed);
  // A value that was set wins, 0 included.
  if (set >= 0) return set;
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened to 64 bits before multiplying, then shifted from bytes to megabytes: 2097152 pages of
  // 4096 bytes give 8192. The result is not stored, so each call asks again.
  return static_cast<int32_t>((static_cast<int64_t>(pages) * pageSize) >> 20);
}
void Application::set_systemMemorySize(int32_t megabytes) {
  // A negative number is stored as 0, because the getter takes a negative value as the sign to ask
  // the system.
  gMemoryMb.store(megabytes < 0 ? 0 : megabytes, std::memory_order_relaxed);
}

NetworkReachability Application::internetReachability() { return gReachability.load(std::memory_order_relaxed); }
void Application::set_internetReachability(NetworkReachability kind) {
  gReachability.store(kind, std::memory_order_relaxed);
}

bool Application::runInBackground() { return gRunInBackground.load(std::memory_order_relaxed); }
void Application::set_runInBackground(bool run) { gRunInBackground.store(run, std::memory_order_relaxed); }

bool Application::isFocused() { return gFocused.load(std::memory_order_relaxed); }
void Application::SetFocused(bool focused) {
  // The exchange stores and compares in one step, so when two threads set the same new value only
  // one raises the event. The flag is already changed when handlers run.
  if (gFocused.exchange(focused) == focused) return;
  focusChanged().Raise(focused);
}

bool Application::isPaused() { return gPaused.load(std::memory_order_relaxed); }
void Application::SetPaused(bool paused) {
  // Works as SetFocused does, on a flag of its own: pausing does not change the focus.
  if (gPaused.exchange(paused) == paused) return;
  pauseChanged().Raise(paused);
}

// The level is a view of the caller's text, so a handler that keeps it needs its own copy.
void Application::RaiseLowMemory(std::string_view level) { lowMemory().Raise(level); }

// Only leaves a mark and raises no event. The release store pairs with the acquire load in
// quitRequested: a thread that sees the request also sees what was written before it.
void Application::Quit() { gQuitRequested.store(true, std::memory_order_release); }
bool Application::quitRequested() { return gQuitRequested.load(std::memory_order_acquire); }

void Application::NotifyQuit() {
  // Later calls, including one made by a handler, return here. hasQuit is already true while the
  // handlers of both events run.
  if (gQuit.exchange(true)) return;
  quitting().Raise();
  quitted().Raise();
}
bool Application::hasQuit() { return gQuit.load(std::memory_order_relaxed); }

bool Application::isPlaying() { return gPlaying.load(std::memory_order_acquire); }
// Pairs with the acquire load in isPlaying, so a thread that sees the new value also sees the
// writes made before it.
void detail::SetPlaying(bool playing) { gPlaying.store(playing, std::memory_order_release); }

ColorSpace Application::colorSpace() { return gColorSpace.load(std::memory_order_acquire); }
void Application::set_colorSpace(ColorSpace space) {
  // A number cast to the enum that is neither of the two is ignored and the current value stays.
  if (space == ColorSpace::Gamma || space == ColorSpace::Linear) gColorSpace.store(space, std::memory_order_release);
}

// Lets NotifyQuit raise its events again. The flags are assigned directly, so neither focusChanged
// nor pauseChanged is raised. The playing flag, colour space, texts and event subscribers are left
// alone.
void Application::ResetRunState() {
  gFocused = true;
  gPaused = false;
  gQuitRequested = false;
  gQuit = false;
}

Event<bool>& Application::focusChanged() {
  // Made at the first call, so static initialisers elsewhere can subscribe whatever order they run
  // in. The events below are made the same way.
  static Event<bool> event;
  return event;
}
Event<bool>& Application::pauseChanged() {
  static Event<bool> event;
  return event;
}
Event<>& Application::quitting() {
  static Event<> event;
  return event;
}
Event<>& Application::quitted() {
  static Event<> event;
  return event;
}
Event<std::string_view>& Application::lowMemory() {
  static Event<std::string_view> event;
  return event;
}

namespace {
// This list has no lock, unlike the texts above, so its callers must not use it from several
// threads at once.
std::vector<std::string>& OpenedURLs() {
  static std::vector<std::string> urls;
  return urls;
}
}  // namespace

// Logs and records the address without opening it; openedURLs gives the addresses back in the
// order of the calls, repeats included.
void Application::OpenURL(std::string_view url) {
  Log::Info("Application.OpenURL: " + std::string(url));
  OpenedURLs().emplace_back(url);
}

// Returns a copy, which stays valid after ClearOpenedURLs.
std::vector<std::string> Application::openedURLs() { return OpenedURLs(); }
void Application::ClearOpenedURLs() { OpenedURLs().clear(); }

}  // namespace engine
