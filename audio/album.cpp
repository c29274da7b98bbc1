/*
 * Looks up tracks in an ordered list, giving none or false for an empty album. Name lookups go
 * through Same, so Contains and GetNext agree on what matches.
 */
#include "audio/album.h"

#include <algorithm>

#include "platform/engine/math/random.h"
#include "util/string_util.h"

namespace orlith {

namespace {
bool Same(std::string_view a, std::string_view b) { return zorv::util::EqualsIgnoreCase(a, b); }
}  // namespace

void Album::TrimEmpty() { std::erase_if(bgms, [](const std::string& s) { return s.empty(); }); }

bool Album::Contains(std::string_view bgm) const {
  if (bgm.empty() || bgms.empty()) return false;
  return std::any_of(bgms.begin(), bgms.end(), [&](const std::string& s) { return Same(s, bgm); });
}

std::optional<std::string> Album::Get(int32_t index) const {
  if (bgms.empty()) return std::nullopt;
  // With three entries, index 7 gives entry 2 and -1 gives entry 0. The empty check must come
  // first, since clamp is undefined when its upper bound is -1.
  return bgms[static_cast<size_t>(std::clamp(index, 0, count() - 1))];
}

std::optional<std::string> Album::GetRandom() const {
  if (bgms.empty()) return std::nullopt;
  if (bgms.size() == 1) return bgms[0];
  // Relies on Range leaving out its upper bound, as count() is one past the last entry.
  return bgms[static_cast<size_t>(engine::Random::Range(0, count()))];
}

std::optional<std::string> Album::GetNext(std::string_view bgm, bool loop) const {
  if (bgms.empty()) return std::nullopt;
  auto first = [&]() -> std::optional<std::string> { return loop ? std::optional(bgms[0]) : std::nullopt; };
  if (bgms.size() == 1 || bgm.empty()) return first();
  for (size_t i = 0; i < bgms.size(); ++i) {
    // The first match wins: in A, B, A, C the entry after A is always B.
    if (!Same(bgms[i], bgm)) continue;
    if (i + 1 < bgms.size()) return bgms[i + 1];
    break;
  }
  return first();
}

}  // namespace orlith
