// platform/engine/errors.h
#pragma once
// The engine's error for use of something absent: a null source or destination,
// or an object used after it was disposed. Index errors are std::out_of_range, as
// elsewhere in the engine. Plain exception types, any thread.

#include <stdexcept>
#include <string>

namespace engine {

class NullReferenceError : public std::runtime_error {
 public:
  // "null reference: <what>"
  explicit NullReferenceError(const std::string& what) : std::runtime_error("null reference: " + what) {}
};

}  // namespace engine
