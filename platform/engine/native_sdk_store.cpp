#include "platform/engine/native_sdk_store.h"

#include <fmt/format.h>

#include "platform/engine/log.h"

namespace engine::detail {

void NativeSdkStore::LoadLocked() {
  loaded_ = true;
  blocked_ = LoadValuesFile(path_, kHeader, "native SDK store", values_) == LoadOutcome::Blocked;
}

bool NativeSdkStore::WriteLocked() {
  if (blocked_) {
    Log::Error(fmt::format("native SDK store: not writing over \"{}\", which did not read", path_));
    return false;
  }
  // Only this user reads the device's own settings.
  return WriteFileAtomically(path_, SerialiseValues(kHeader, values_), "native SDK store", 0600);
}

std::optional<NativeSdkStore::Value> NativeSdkStore::Get(std::string_view key, size_t typeIndex) {
  std::lock_guard lock(mutex_);
  if (!loaded_) LoadLocked();
  auto it = values_.find(key);
  if (it == values_.end() || it->second.index() != typeIndex) return std::nullopt;
  return it->second;
}

bool NativeSdkStore::Set(std::string_view key, Value value) {
  std::lock_guard lock(mutex_);
  if (!loaded_) LoadLocked();
  values_.insert_or_assign(std::string(key), std::move(value));
  return WriteLocked();
}

}  // namespace engine::detail
