/*
 * Splits a Lua error's text around the traceback mark: the constructor records where the message
 * part ends, and Traceback searches the text again for what follows.
 */
#include "platform/script/script_error.h"

namespace script {

namespace {
constexpr std::string_view kTracebackMark = "stack traceback:";
}

ScriptError::ScriptError(const std::string& message, std::exception_ptr cause)
    : std::runtime_error(message), cause_(std::move(cause)) {
  size_t at = message.find(kTracebackMark);
  // For "boom\nstack traceback:..." at is 5 and split_ ends at 4.
  split_ = at == std::string::npos ? message.size() : at;
  // The handler puts the traceback on a line of its own.
  while (split_ > 0 && message[split_ - 1] == '\n') --split_;
}

std::string_view ScriptError::Traceback() const {
  std::string_view all(what());
  size_t at = all.find(kTracebackMark);
  if (at == std::string_view::npos) return {};
  at += kTracebackMark.size();
  while (at < all.size() && all[at] == '\n') ++at;
  return all.substr(at);
}

}  // namespace script
