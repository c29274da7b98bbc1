// assets/core/url.h
#pragma once
// Url: cache-busting URLs for the asset server. Main thread only (one generator).

#include <string>
#include <string_view>

namespace orlith {

struct Url {
  // url + "?" + a non-negative random integer from one generator made on first use.
  static std::string Dynamic(std::string_view url);
  // url unchanged when value is empty, else url + "?" + value.
  static std::string Dynamic(std::string_view url, std::string_view value);
};

}  // namespace orlith
