// host/localization.h
#pragma once
// L: the class-wide translation table. Keys are texts as the authors wrote them in
// the source language; Get answers the current language's text. The language code
// is kept in the preferences under "language" ("en" until one is saved); switching
// it selects the asset system's sub-folder of that name and reloads the table from
// "dat_local.dat" in the data folder, else from the built-in "Data/dat_local".
// Keys the table lacks go to the fallback handlers (the script host installs one
// that asks the scripts); the last handler's answer counts, and none gives the key.
//
// The table file is UTF-8 "key=value" lines ending in LF, CR or CR LF, read as
// they are: no comments, escapes or trimming, the text between the last "=" before
// a value and the line end being the value (docs/stored-files.md). The table is
// filled only by Load (the framework calls it from the Language setter alone) and
// AppendToLib.
//
// Format uses the translation as a composite pattern (core/composite_format.h:
// "{0}", "{1,5}", "{0:F2}", "{{" and "}}" for braces); a malformed pattern or an index past the arguments
// raises zorv::util::Error (Format). Errors of fallback handlers pass through.
//
// Scripts reach the class through reflection ("L", module "Orlith.Host"). Main
// thread; no locking.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/reflection.h"
#include "platform/engine/value.h"

namespace orlith {

class L {
  ENGINE_PLAIN(L)

 public:
  static constexpr std::string_view FN_LANGUAGE = "language";
  static constexpr std::string_view DefaultLanguage = "en";

  // A key the table lacks: a text, or none to leave the key as it is.
  using Fallback = std::function<std::optional<std::string>(std::string_view txt)>;

  // Where Load reads: the asset system unless replaced (tests).
  struct Sources {
    std::function<void(std::string_view sub)> setSub;
    std::function<std::optional<std::vector<uint8_t>>(std::string_view name, bool isEnc)> loadExtData;
    std::function<std::optional<std::vector<uint8_t>>(std::string_view path, bool isEnc)> loadInData;
  };
  // Empty members take the asset system's calls.
  static void SetSources(Sources sources);

  static std::string Language();
  // Switches, saves the code (unflushed) and reloads; the same code or an empty one
  // does nothing.
  static void set_Language(std::string_view language);

  static void Load();
  // Adds the entries of a table file; existing keys are overwritten.
  static void AppendToLib(std::span<const uint8_t> data);

  static std::string Get(std::string_view key);
  // Get, with an empty name asked as "unkown".
  static std::string Name(std::string_view name);
  static std::string Format(std::string_view key, const engine::Value& arg0);
  static std::string Format(std::string_view key, const engine::Value& arg0, const engine::Value& arg1);
  static std::string Format(std::string_view key, const engine::Value& arg0, const engine::Value& arg1,
                            const engine::Value& arg2);
  static std::string Format(std::string_view key, std::span<const engine::Value> args);
  // A list of values is the arguments, not one argument.
  static std::string Format(std::string_view key, const std::vector<engine::Value>& args) {
    return Format(key, std::span<const engine::Value>(args));
  }

  // The handler id removes it.
  static int AddFallback(Fallback handler);
  static void RemoveFallback(int id);
  static bool HasFallback();
  // Raised after every Load.
  static engine::Event<>& onLoad();

  // The number of entries, for tests and tools.
  static size_t Count();
  // Back to the state of first use: empty table, language unread, no handlers, the
  // asset system's sources.
  static void Reset();
};

}  // namespace orlith
