// apps/devserver/preconditions.h
#pragma once
// Whether a GET or HEAD of a file goes on, from its If-Match and If-None-Match
// headers, as HTTP (RFC 9110) has them:
//
// - If-Match that names no tag of the file's, compared strongly (a weak tag never
//   matches), fails the request (412); "*" matches any file;
// - then If-None-Match that names the file's tag, compared weakly (W/ set aside),
//   or "*", answers that the client's copy is current (304);
// - an empty or absent header holds no condition. A list that does not read as
//   entity tags names no tag past the point where it stops reading.
//
// Only a file that exists is asked about; a request for none is 404 whatever its
// conditions. The If-Range of a ranged GET is byte_ranges.h's, after these.
// A pure function, for any thread.

#include <cstdint>
#include <string_view>

namespace orlith::devserver {

enum class Precondition : uint8_t { Proceed, NotModified, Failed };

struct ConditionalRequest {
  std::string_view ifMatch;      // "" when absent; several header lines joined by commas
  std::string_view ifNoneMatch;  // the same
  std::string_view etag;         // the file's current tag, quotes included
};

[[nodiscard]] Precondition CheckPreconditions(const ConditionalRequest& request);

}  // namespace orlith::devserver
