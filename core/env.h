// core/env.h
#pragma once
// ENV: the framework's one door to the device: application identity and version,
// package meta data, locale, device id, network and battery state, memory figures,
// files inside the application package and on the device, the clipboard, package
// installation and the small key-value store the native side keeps.
//
// Nearly every operation is one static call of the native SDK's tool class
// (platform/engine/native_sdk.h); a failure of the bridge reaches the caller as
// engine::NativeCallError, except in the three byte-array reads, which give none.
// A native text of none is returned as none. Nothing is cached but the class
// handle. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/native_sdk.h"

namespace orlith {

class ENV {
 public:
  // Memory figures in MB, and shares of the total (0.25 for a quarter).
  struct MemoryInfo {
    int32_t totalMem = 0;
    int32_t availMem = 0;
    int32_t appUseMem = 0;
    float availPercent = 0;
    float appUsePercent = 0;

    MemoryInfo() = default;
    // From the native report "total,available,used" in bytes. Empty gives zeros; a
    // total or available figure of 0 or less is replaced by the engine's system
    // memory size and by GetSystemAvailableMemory.
    explicit MemoryInfo(std::string_view inf);
    MemoryInfo(int64_t total, int64_t avail, int64_t appUse);

    // The next field of the report from `i` in whole MB (0 for a field that does
    // not read or is not above 0); i becomes -1 after the last field.
    static int32_t Parse(std::string_view inf, int32_t& i);
    // "totalMem:{0}MB  availMem:{1}MB  appUseMem:{2}MB"
    std::string ToString() const;
    // 9999 -> "9999B", 12345 -> "12.06KB", then "MB" and "GB".
    static std::string GetMemoryStr(int64_t memByte);
  };

  // The tool class handle, opened on first use (which hands the native side the
  // engine's streaming-assets path) and kept.
  static engine::NativeClass& EnvClass();

  static std::optional<std::string> BundleIdentifier();
  static std::optional<std::string> BundleVersion();
  static int32_t BundleVersionCode();
  static std::optional<std::string> GetAppMetaData(std::string_view key);
  static std::optional<std::string> GetActivityMetaData(std::string_view key);
  static std::optional<std::string> GetDownloadPath();
  static std::optional<std::string> GetCountryCode();
  static std::optional<std::string> GetLanguage();
  static std::optional<std::string> DeviceId();
  static std::optional<std::string> GetPhoneNum();
  static bool WifiEnabled();
  static int32_t GetBatteryLevel();
  // Bytes.
  static int64_t GetSystemAvailableMemory();
  static MemoryInfo GetMemoryInfo();
  static void InstallAPK(std::string_view path);
  // A tip of none passes the empty text.
  static void CopyToClipboard(std::optional<std::string> txt, std::optional<std::string> tip = std::nullopt);
  static int32_t GetAssetsDataLength(std::string_view fileName);
  static std::optional<std::vector<uint8_t>> GetAssetsData(std::string_view fileName);
  static int32_t GetFileLength(std::string_view path);
  static std::optional<std::vector<uint8_t>> GetFileData(std::string_view path);
  // None passes the engine's streaming-assets path.
  static void SetStreamAssetPath(std::optional<std::string> path = std::nullopt);
  static int32_t GetStreamAssetLength(std::string_view name);
  static std::optional<std::vector<uint8_t>> LoadStreamAsset(std::string_view name);

  static std::optional<std::string> GetPersistString(std::string_view name);
  static int32_t GetPersistInt(std::string_view name);
  static int64_t GetPersistLong(std::string_view name);
  static float GetPersistFloat(std::string_view name);
  // True when the native side stored the value.
  static bool SetPersistString(std::string_view name, std::string_view value);
  static bool SetPersistInt(std::string_view name, int32_t value);
  static bool SetPersistLong(std::string_view name, int64_t value);
  static bool SetPersistFloat(std::string_view name, float value);

  // Computed here: the engine's description of the system, at most 48 characters
  // (UTF-16 code units).
  static std::string DeviceInfo();
  // The zero-terminated UTF-8 text at ptr; none for a null pointer.
  static std::optional<std::string> IntPtrToUTF8String(const void* ptr);
};

namespace detail {
// For tests: forget the class handle, so the next use opens it through the bridge
// installed then.
void ResetEnvClass();
}  // namespace detail

}  // namespace orlith
