/*
 * Keeps one table of translated texts and answers each lookup from the table, then from the
 * fallback handlers, then with the key itself. Changing the language saves the code and runs Load,
 * which selects the sub-folder, empties the table, parses one file into it through AppendToLib and
 * raises the loaded event. Name and the Format overloads go through Get and so share its
 * fallbacks. All of this lives in one State, built on first use.
 */
#include "host/localization.h"

#include <functional>
#include <unordered_map>
#include <utility>

#include "assets/core/asset_manager.h"
#include "core/composite_format.h"
#include "core/utf16.h"
#include "core/value_format.h"
#include "platform/engine/preferences.h"
#include "util/errors.h"

namespace orlith {

namespace {

// Lookups by string_view, without making a key string.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Table = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

struct State {
  Table dic = [] {
    Table d;
    d.reserve(2048);
    return d;
  }();
  std::string language;  // empty until first read or written
  L::Sources sources;
  // Each handler writes its answer over the one before, so the last one counts.
  engine::Event<std::string_view, std::optional<std::string>*> fallback;
  engine::Event<> loaded;
};

State& S() {
  static State state;
  return state;
}

L::Sources Filled(L::Sources s) {
  if (!s.setSub) s.setSub = [](std::string_view sub) { AssetManager::SetSub(sub); };
  if (!s.loadExtData) s.loadExtData = &AssetManager::LoadExtData;
  if (!s.loadInData) s.loadInData = &AssetManager::LoadInData;
  return s;
}

const L::Sources& CurrentSources() {
  State& s = S();
  // Filled sets all three members together, so an empty setSub alone shows that no sources have
  // been chosen yet.
  if (!s.sources.setSub) s.sources = Filled({});
  return s.sources;
}

std::string TextOf(const uint8_t* data, size_t from, size_t to) {
  return std::string(reinterpret_cast<const char*>(data) + from, to - from);
}

}  // namespace

ENGINE_REFLECT_PLAIN(L, "Orlith.L", "Orlith.Host") {
  r.StaticProperty("Language", &L::Language, &L::set_Language);
  r.StaticMethod("Load", &L::Load);
  r.StaticMethod("AppendToLib", [](std::vector<uint8_t> data) { L::AppendToLib(data); });
  r.StaticMethod("Get", [](std::string key) { return L::Get(key); });
  r.StaticMethod("Name", [](std::string name) { return L::Name(name); });
  r.StaticMethod("Format", [](std::string key, engine::Value a) { return L::Format(key, a); });
  r.StaticMethod("Format", [](std::string key, engine::Value a, engine::Value b) { return L::Format(key, a, b); });
  r.StaticMethod("Format", [](std::string key, engine::Value a, engine::Value b, engine::Value c) {
    return L::Format(key, a, b, c);
  });
  r.StaticMethod("Format", [](std::string key, std::vector<engine::Value> args) { return L::Format(key, args); });
}

// Registered at start-up, so scripts find "L" by name before anything here runs.
[[maybe_unused]] const bool kLRegistered = (L::StaticType(), true);

void L::SetSources(Sources sources) { S().sources = Filled(std::move(sources)); }

std::string L::Language() {
  State& s = S();
  if (s.language.empty()) {
    s.language = engine::PlayerPrefs::GetString(FN_LANGUAGE, DefaultLanguage);
    // A preference saved as an empty text gets the default too, so Load always has a sub-folder
    // name to pass on.
    if (s.language.empty()) s.language = std::string(DefaultLanguage);
  }
  return s.language;
}

void L::set_Language(std::string_view language) {
  State& s = S();
  // Before the first read the stored code is empty, so setting even the already saved language
  // then still saves it and loads the table.
  if (language.empty() || language == s.language) return;
  s.language = std::string(language);
  engine::PlayerPrefs::SetString(FN_LANGUAGE, language);
  Load();
}

void L::Load() {
  State& s = S();
  const Sources& from = CurrentSources();
  from.setSub(Language());
  // Cleared before reading, so texts of the old language do not linger when neither source has
  // data; the loaded event is raised in that case as well.
  s.dic.clear();
  std::optional<std::vector<uint8_t>> data = from.loadExtData("dat_local.dat", false);
  // Tried only when the external source gives nothing: a file that is present but empty counts as
  // found and leaves the table empty.
  if (!data) data = from.loadInData("Data/dat_local", false);
  if (data) AppendToLib(*data);
  s.loaded.Raise();
}

void L::AppendToLib(std::span<const uint8_t> data) {
  if (data.empty()) return;
  auto& dic = S().dic;
  const uint8_t* p = data.data();
  size_t start = 0;
  std::optional<std::string> key;
  // Each '=' ends a key and restarts the text after it, so "a=b=c" stores c under b. Scanning by
  // byte is enough because multi-byte UTF-8 characters never contain these ASCII values.
  for (size_t i = 0; i < data.size(); ++i) {
    const uint8_t c = p[i];
    if (c == '=') {
      key = TextOf(p, start, i);
      start = i + 1;
    } else if (c == '\n' || c == '\r') {
      if (key) dic.insert_or_assign(std::move(*key), TextOf(p, start, i));
      // Moving the key out leaves the optional engaged; without the reset, the LF of a CR LF pair
      // would store a second entry. A line without '=' has no key and is skipped.
      key.reset();
      start = i + 1;
    }
  }
  if (key) dic.insert_or_assign(std::move(*key), TextOf(p, start, data.size()));
}

std::string L::Get(std::string_view key) {
  State& s = S();
  if (auto it = s.dic.find(key); it != s.dic.end()) return it->second;
  if (s.fallback.Empty()) return std::string(key);
  std::optional<std::string> answer;
  s.fallback.Raise(key, &answer);
  return answer ? std::move(*answer) : std::string(key);
}

std::string L::Name(std::string_view name) { return Get(name.empty() ? std::string_view("unkown") : name); }

std::string L::Format(std::string_view key, const engine::Value& arg0) {
  const engine::Value args[] = {arg0};
  return Format(key, std::span<const engine::Value>(args));
}

std::string L::Format(std::string_view key, const engine::Value& arg0, const engine::Value& arg1) {
  const engine::Value args[] = {arg0, arg1};
  return Format(key, std::span<const engine::Value>(args));
}

std::string L::Format(std::string_view key, const engine::Value& arg0, const engine::Value& arg1,
                      const engine::Value& arg2) {
  const engine::Value args[] = {arg0, arg1, arg2};
  return Format(key, std::span<const engine::Value>(args));
}

// An untranslated key serves as the pattern itself, so its placeholders are still filled in.
std::string L::Format(std::string_view key, std::span<const engine::Value> args) {
  return FormatComposite(Get(key), args);
}

int L::AddFallback(Fallback handler) {
  // The wrapper assigns even an empty answer, so a later handler that declines wipes out the text
  // an earlier one gave.
  return S().fallback.Add([handler = std::move(handler)](std::string_view txt, std::optional<std::string>* out) {
    *out = handler(txt);
  });
}

void L::RemoveFallback(int id) { S().fallback.Remove(id); }
bool L::HasFallback() { return !S().fallback.Empty(); }
engine::Event<>& L::onLoad() { return S().loaded; }
size_t L::Count() { return S().dic.size(); }

// The saved preference stays, so the next Language call reads it again.
void L::Reset() {
  State& s = S();
  s.dic.clear();
  s.language.clear();
  s.sources = Filled({});
  s.fallback.Clear();
  s.loaded.Clear();
}

}  // namespace orlith
