// platform/engine/detail/value_file.h
#pragma once
// The one file form for typed key-value stores (the preferences and the desktop
// SDK's own settings; docs/preferences.md): a first line naming the store, a line
// per key, and an end line with the count and a CRC-32. Written through a temporary
// file renamed over the old one; a file that does not read is moved aside, never
// written over.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine::detail {

using StoredValue = std::variant<int32_t, float, int64_t, std::string>;
using StoredValues = std::map<std::string, StoredValue, std::less<>>;

// `header` is the store's first line, newline included.
std::string SerialiseValues(std::string_view header, const StoredValues& values);

struct ParsedValues {
  StoredValues values;
  std::string error;  // empty when the text read
};
ParsedValues ParseValues(std::string_view header, std::string_view text);

enum class LoadOutcome {
  Missing,     // no file: a first run
  Loaded,
  Unreadable,  // the file could not be read (logged); nothing was moved
  MovedAside,  // it did not read: kept beside as .corrupt, .corrupt-1, ... (logged)
  Blocked,     // it did not read and could not be moved: never write over it (logged)
};
// Reads the store at `path` into `out` (emptied first). `who` names the store in
// messages.
LoadOutcome LoadValuesFile(const std::string& path, std::string_view header, std::string_view who,
                           StoredValues& out);

// Writes `text` to `path` through `path`.tmp, synced and renamed over it, then
// syncs the folder. False (logged, naming `who`) when it could not; the old file
// stays as it was then.
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string_view who,
                         uint32_t mode = 0644);

}  // namespace engine::detail
