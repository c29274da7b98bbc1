// platform/net/ws_codec.cpp
#include "platform/net/ws_codec.h"

#include "fmt/format.h"

namespace net {

std::string MessageTooBigError(size_t length, size_t limit) {
  return fmt::format("Message size is too big: {}, the server limit is: {}", length, limit);
}

std::string WsCloseReason(std::string_view reason) {
  constexpr size_t kMax = 123;
  if (reason.size() <= kMax) return std::string(reason);
  // reason[cut] is the first byte left out; while it is a UTF-8 continuation byte, the cut would
  // split a character and moves back. A three-byte character starting at byte 122 moves the cut
  // from 123 to 122, dropping that character whole.
  size_t cut = kMax;
  while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
  return std::string(reason.substr(0, cut));
}

// `reason` may be null, so it is tested before each write here. Text of exactly maxMessageSize
// bytes is still accepted.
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
