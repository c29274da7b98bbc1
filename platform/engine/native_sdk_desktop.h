// platform/engine/native_sdk_desktop.h
#pragma once
// The desktop's native SDK: the tool class (kNativeToolClass) answered from real
// sources (docs/native-sdk.md):
//   identity, version and meta data   a "key=value" file, package.conf in the built-in
//                                      folder unless configured
//   memory                             /proc/meminfo and /proc/self/status
//   language, country                  the locale of the environment
//   device id                          derived from /etc/machine-id for this package
//   stream assets and assets data      files in the built-in folder (relative names
//                                      only: no "..", no absolute paths)
//   files                              the file system
//   persisted settings                 a store of its own in the persistent data
//                                      folder, apart from the engine preferences
//   clipboard                          in memory
// Calls without meaning here (installing a package, the phone number, Wi-Fi, a
// battery the machine lacks) are logged once per method and answer as a refusal:
// none, false, -1 or nothing is done; never as a success. The main class
// (kNativeMainClass) refuses every call so: a desktop has no channel SDK, accounts,
// payments, sharing or permissions, and its "Init" answers "OnSdkInit" with a
// failure at the next frame. Any thread.

#include <memory>
#include <string>

#include "platform/engine/native_sdk.h"

namespace engine {

struct DesktopSdkOptions {
  // The package description; empty: package.conf in the built-in folder.
  std::string configPath;
  // The settings store; empty: sdk_store.txt in the persistent data folder.
  std::string storePath;
  // The machine's id, the key of the device id.
  std::string machineIdPath = "/etc/machine-id";
};

class DesktopNativeSdk final : public NativeBridge {
 public:
  explicit DesktopNativeSdk(DesktopSdkOptions options = {});
  ~DesktopNativeSdk() override;

  std::shared_ptr<NativeClass> FindClass(std::string_view name) override;

  // What CopyToClipboard put there last.
  std::string Clipboard() const;

  static constexpr std::string_view kConfigFile = "package.conf";
  static constexpr std::string_view kStoreFile = "sdk_store.txt";

 private:
  class Tool;
  std::shared_ptr<Tool> tool_;
  std::shared_ptr<NativeClass> main_;  // detail/native_sdk_desktop_main.h
};

}  // namespace engine
