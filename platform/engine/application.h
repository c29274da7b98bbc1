// platform/engine/application.h
#pragma once
// The application as the engine reports it: data folders, identity, device facts,
// the network kind, and the focus, pause, quit and low-memory notices.
//
// Headless, nobody but the client and tests changes these: they set the folders and
// facts, and raise the notices through the Set*/Raise* calls. The Player subscribes
// to the events and forwards them to components. Getters may be called from any
// thread (texts are copied out under a lock); setters and events belong to the
// main thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/event.h"

namespace engine {

class EnumInfo;
class Type;

// How the device reaches the internet (the engine's codes).
enum class NetworkReachability : int32_t {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};
const EnumInfo& EngineEnumInfo(NetworkReachability*);  // a registered enum (enum_info.h)

// The colour space that colours are blended in (the engine's codes).
enum class ColorSpace : int32_t { Gamma = 0, Linear = 1 };
const EnumInfo& EngineEnumInfo(ColorSpace*);

class Application {
 public:
  // Writable folder kept across runs (preferences, logs, downloads).
  static std::string persistentDataPath();
  static void set_persistentDataPath(std::string path);
  // Writable folder the system may clear.
  static std::string temporaryCachePath();
  static void set_temporaryCachePath(std::string path);
  // The read-only folder shipped with the application (the built-in folder).
  static std::string streamingAssetsPath();
  static void set_streamingAssetsPath(std::string path);
  // The application's own data folder.
  static std::string dataPath();
  static void set_dataPath(std::string path);

  static std::string version();
  static void set_version(std::string version);
  static std::string identifier();
  static void set_identifier(std::string identifier);

  // "Linux" here.
  static std::string platform();
  // The system's description ("Linux 6.1.0-18-amd64 x86_64" from uname), settable.
  static std::string operatingSystem();
  static void set_operatingSystem(std::string text);
  // Physical memory in MB (from the system unless set).
  static int32_t systemMemorySize();
  static void set_systemMemorySize(int32_t megabytes);

  static NetworkReachability internetReachability();
  static void set_internetReachability(NetworkReachability kind);

  // True from the start of a Player until it has shut down (its objects' last hooks
  // included); false in code that runs without one (tools, plain tests).
  static bool isPlaying();
  // Gamma unless set: the rasteriser blends gamma-encoded values as they are.
  static ColorSpace colorSpace();
  static void set_colorSpace(ColorSpace space);

  // Whether frames keep running while the application is in the background.
  static bool runInBackground();
  static void set_runInBackground(bool run);

  // Focus and pause; a setter raises its event only when the state changes.
  // Paused means in the background.
  static bool isFocused();
  static void SetFocused(bool focused);
  static bool isPaused();
  static bool isBackground() { return isPaused(); }
  static void SetPaused(bool paused);
  // A low-memory notice with the system's level text.
  static void RaiseLowMemory(std::string_view level);

  // Asks the client loop to end; the loop reads quitRequested() and then quits
  // through NotifyQuit.
  static void Quit();
  static bool quitRequested();
  // Raises `quitting` the first time only (until ResetRunState).
  static void NotifyQuit();
  static bool hasQuit();

  // Asks the system to open a web address. Headless there is no browser, and this
  // must never start a program: the address is logged and recorded, in call order.
  static void OpenURL(std::string_view url);
  static std::vector<std::string> openedURLs();
  static void ClearOpenedURLs();

  // Back to a fresh run: focused, not paused, no quit requested or raised. Folders,
  // identity, device facts and listeners stay. A Player calls it when it starts.
  static void ResetRunState();

  static Event<bool>& focusChanged();           // true: focus gained
  static Event<bool>& pauseChanged();           // true: paused
  static Event<>& quitting();
  // Raised by NotifyQuit right after `quitting`, once its listeners (components
  // among them) have run: services that keep what they changed listen here.
  static Event<>& quitted();
  static Event<std::string_view>& lowMemory();  // the level text

  // The registered type of the script-facing declaration (reflection.h).
  static const Type& StaticType();
};

namespace detail {
// Written by Player only.
void SetPlaying(bool playing);
}  // namespace detail

}  // namespace engine
