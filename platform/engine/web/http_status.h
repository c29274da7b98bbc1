// platform/engine/web/http_status.h
#pragma once
// Standard HTTP reason phrases, for status lines and error texts when the server
// sends none (HTTP/2 never does).

#include <string_view>

namespace engine {

// The standard phrase of an HTTP status code ("Not Found" for 404); empty for a
// code without one.
std::string_view HttpReasonPhrase(long code);

}  // namespace engine
