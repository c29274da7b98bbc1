// platform/net/ws_codec.cpp
#include "platform/net/ws_codec.h"

#include "fmt/format.h"

namespace net {

std::string MessageTooBigError(size_t length, size_t limit) {
  return fmt::format("Message size is too big: {}, the server limit is: {}", length, limit);
}

std::optional<Message> ParseWsText(std::string_view text, size_t maxMessageSize, std::string* reason) {
  if (text.empty()) {
    if (reason) *reason = std::string(kEmptyTextError);
    return std::nullopt;
  }
  if (text.size() > maxMessageSize) {
    if (reason) *reason = MessageTooBigError(text.size(), maxMessageSize);
    return std::nullopt;
  }
  DecodeResult decoded = DecodeJson(text, {.maxBytes = maxMessageSize});
  if (!decoded.ok()) {
    if (reason) *reason = "bad JSON data object: " + decoded.Message();
    return std::nullopt;
  }
  return FromEnvelope(*decoded.object, reason);
}

}  // namespace net
