// core/system_extend.h
#pragma once
// SystemExtend: class-wide helpers that convert values and format and inspect text:
// safe casts and integer parsing, Chinese numerals, abbreviated large numbers, a
// similarity ratio, BOM removal, separator fields, placeholder counting and
// replacement, an invisible-character test against a font, path normalisation.
//
// Texts are UTF-8; wherever a length or an index matters it counts UTF-16 code
// units, as the scripts' texts do. Nothing keeps state: any thread, except
// HasInvisibleChar with a font (fonts belong to the main thread).

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/callback.h"
#include "platform/engine/value.h"

namespace engine {
class Font;
}

namespace orlith {

namespace detail {
// The general value conversion behind SystemExtend::Cast: numbers convert between
// kinds with rounding to even and a range check, texts parse, anything converts to
// text. nullopt for none and for what does not convert.
std::optional<long double> CastIntegral(const engine::Value& value, long double min, long double max);
std::optional<double> CastFloating(const engine::Value& value);
std::optional<bool> CastBool(const engine::Value& value);
std::optional<char16_t> CastChar(const engine::Value& value);
std::optional<std::string> CastString(const engine::Value& value);
}  // namespace detail

struct SystemExtend {
  // The value converted to T, or `def` when it is none or does not convert.
  template <class T>
  static T Cast(const engine::Value& value, T def);
  template <class T>
  static T Cast(const engine::Value& value) {
    return Cast<T>(value, T{});
  }

  // False for none; true for a callback without a target (a static function);
  // otherwise true while the target exists and, for an engine object, is not
  // destroyed. A combined callback answers for its last part.
  static bool IsAvailable(const CallbackBase& callback) {
    return callback && (callback.IsStatic() || !callback.TargetDestroyed());
  }

  // Decimal with optional sign and surrounding white space; `def` when it does not
  // parse as a 32-bit integer.
  static int32_t ParseToInt(std::string_view text, int32_t def = 0);

  // 15 -> "十五", 100500 -> "十万零五百", -15 -> "负十五".
  static std::string ToCnString(int32_t num);
  // Above 1,000,000: in 万 (ten thousands), and above 10^9 (int) or 10^10 (long) in
  // 亿 (10^8), by integer division; otherwise the plain decimal text.
  static std::string ToAbridge(int32_t num);
  static std::string ToAbridge(int64_t num);

  // 1 - edit distance / longer length, over UTF-16 code units; two empty texts give
  // 1, one empty text 0.
  static float LevenshteinDistancePercent(std::string_view a, std::string_view b);

  // Without a leading U+FEFF.
  static std::string TrimBOM(std::string_view text);

  // Any of  " ' , | { } [ ] \ # : . ? < > ( ) * &
  static bool ContainsJsonChar(std::string_view text);
  // Each of  " ' , | { } [ ] \  replaced by a space.
  static std::string ReplaceJsonChar(std::string_view text);

  // Placeholders "{}" or "{digits}".
  static int32_t GetFormatParamCount(std::string_view text);

  // Field `position` (0 first) between separators, or `def` when there is none
  // (empty text, negative position, NUL or empty separator, too few fields).
  static std::string GetSplitString(std::string_view text, char16_t separator, int32_t position,
                                    std::string_view def);
  static std::string GetSplitString(std::string_view text, std::string_view separator,
                                    int32_t position, std::string_view def);

  // Replaces each "{key}" or "{key:format}" by the replacer's value for key; a
  // number with a format is formatted by it (core/value_format.h), any other
  // value appended as its text, none adds nothing. An empty replacer leaves the text.
  using Replacer = std::function<engine::Value(std::string_view key)>;
  static std::string StrFormatReplace(std::string_view text, const Replacer& replacer);

  // True when some character would not show: white space or U+0000, and with a live
  // font also a character without glyph information at `size` or with an advance
  // below size * 0.125. The font (when given) is read on the main thread only.
  static bool HasInvisibleChar(std::string_view text, const engine::Font* font, int32_t size);

  // Backslashes to slashes, then leading and trailing slashes removed.
  static std::string PathNorm(std::string_view text);
};

template <class T>
T SystemExtend::Cast(const engine::Value& value, T def) {
  using U = std::remove_cv_t<T>;
  if (value.IsNone()) return def;
  if constexpr (std::is_same_v<U, bool>) {
    return detail::CastBool(value).value_or(def);
  } else if constexpr (std::is_same_v<U, char16_t>) {
    return detail::CastChar(value).value_or(def);
  } else if constexpr (std::is_integral_v<U>) {
    auto v = detail::CastIntegral(value, static_cast<long double>(std::numeric_limits<U>::min()),
                                  static_cast<long double>(std::numeric_limits<U>::max()));
    return v ? static_cast<U>(*v) : def;
  } else if constexpr (std::is_floating_point_v<U>) {
    auto v = detail::CastFloating(value);
    return v ? static_cast<U>(*v) : def;
  } else if constexpr (std::is_same_v<U, std::string>) {
    return detail::CastString(value).value_or(def);
  } else {
    return value.template To<U>().value_or(def);
  }
}

}  // namespace orlith
