// util/json/json_quote.h
#pragma once
// Texts in double quotes for the writers of strict JSON: the asset tree file, package
// manifests and the session's data-object JSON. Every form escapes the double quote, the
// backslash and each control character and leaves all other bytes (UTF-8 included) as they
// are. The forms differ only in which control characters take a two-character escape instead
// of \u00xx; each writer keeps its own, so its files stay byte for byte what they were.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::json {

enum class ShortEscapes : uint8_t {
  None,   // \" and \\ only: every control character as \u00xx (package manifests)
  Lines,  // also \n, \r and \t (asset tree files)
  All,    // also \b and \f: every short escape JSON has but the optional \/ (data objects)
};

struct QuoteOptions {
  ShortEscapes shortEscapes = ShortEscapes::All;
};

// Appends `text` in double quotes, escaped; hex digits are lower case.
void AppendQuoted(std::string& out, std::string_view text, QuoteOptions options = {});
[[nodiscard]] std::string Quoted(std::string_view text, QuoteOptions options = {});

}  // namespace zorv::json
