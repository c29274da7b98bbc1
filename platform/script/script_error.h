// platform/script/script_error.h
#pragma once
// ScriptError: a Lua error seen from C++. It carries the Lua message (with the
// traceback the message handler added, when there was one) and, as its cause, the
// last native exception that a bound function turned into a Lua error in that state.

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace script {

class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& message, std::exception_ptr cause = nullptr);

  // The part of the message before "stack traceback:" (the whole message when none).
  std::string_view Message() const { return std::string_view(what()).substr(0, split_); }
  // The traceback text after "stack traceback:", empty when the message has none.
  std::string_view Traceback() const;
  // The last native exception recorded while Lua ran native code; may be null.
  const std::exception_ptr& Cause() const { return cause_; }

 private:
  size_t split_;
  std::exception_ptr cause_;
};

}  // namespace script
