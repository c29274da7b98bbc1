// platform/engine/native_sdk_store.h
#pragma once
// The desktop native SDK's own persistent key-value store (docs/native-sdk.md), kept
// apart from the engine preferences but in the same file form (value_file.h): read
// when first used, written whole after every change. A file that does not read is
// logged and moved aside; the store then starts empty. A key holds one type at a
// time. Thread safe.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/detail/value_file.h"

namespace engine::detail {

class NativeSdkStore {
 public:
  using Value = StoredValue;

  // The store file; the folder is made when missing.
  explicit NativeSdkStore(std::string path) : path_(std::move(path)) {}

  // The value when the key holds that type.
  std::optional<Value> Get(std::string_view key, size_t typeIndex);
  // Stores and writes the file; false (logged) when it could not be written. The
  // value stays in memory either way, as a later write may succeed.
  bool Set(std::string_view key, Value value);

  const std::string& path() const { return path_; }
  static constexpr std::string_view kHeader = "orlith-sdk-store 1\n";

 private:
  void LoadLocked();
  bool WriteLocked();

  std::mutex mutex_;
  std::string path_;
  bool loaded_ = false;
  bool blocked_ = false;  // the file did not read and is still in place
  StoredValues values_;
};

}  // namespace engine::detail
