// audio/album.h
#pragma once
// Album: a named, ordered list of music track names. Track names compare
// character by character ignoring ASCII letter case. Plain value; any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlith {

class Album {
 public:
  Album() = default;
  Album(std::string name, std::vector<std::string> bgms) : name(std::move(name)), bgms(std::move(bgms)) {}

  std::string name;
  std::vector<std::string> bgms;

  int32_t count() const { return static_cast<int32_t>(bgms.size()); }
  bool empty() const { return bgms.empty(); }

  // Drops empty names, keeping the order of the others.
  void TrimEmpty();
  // False for an empty name or album.
  bool Contains(std::string_view bgm) const;
  // The entry at index clamped to the list; none for an empty album.
  std::optional<std::string> Get(int32_t index) const;
  // A uniformly random entry (the engine's random generator); none when empty.
  std::optional<std::string> GetRandom() const;
  // The entry after bgm; past the end, for a one-entry album, an empty name or a
  // name not in the album: the first entry when loop, else none.
  std::optional<std::string> GetNext(std::string_view bgm, bool loop) const;
};

}  // namespace orlith
