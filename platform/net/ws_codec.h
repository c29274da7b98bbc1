// platform/net/ws_codec.h
#pragma once
// What both sides of the web-socket transport share: the codec's error type and its
// texts, and the reading of a text-protocol message.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/net/protocol.h"

namespace net {

// A message that cannot be written or read by the protocol codec. Thrown out of the
// client's send calls (too big) and out of web-socket readers (empty text).
class CodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kEmptyTextError =
    "Unexpected empty string data: no readable informations available!";
// "Message size is too big: <length>, the server limit is: <limit>"
std::string MessageTooBigError(size_t length, size_t limit);

// Close codes (RFC 6455) a server ends a web socket with: a plain close, a frame that
// breaks the protocol, a message of a kind it does not take, a message whose content
// cannot be read, a message over the size limit.
inline constexpr uint16_t kWsCloseNormal = 1000;
inline constexpr uint16_t kWsCloseProtocolError = 1002;
inline constexpr uint16_t kWsCloseUnsupportedData = 1003;
inline constexpr uint16_t kWsCloseInvalidPayload = 1007;
inline constexpr uint16_t kWsCloseTooBig = 1009;
// The reason as a Close frame holds it: at most 123 bytes (125 of payload less the
// code), cut at a character boundary so the frame stays valid UTF-8.
std::string WsCloseReason(std::string_view reason);

// One text-protocol message (the JSON form of an envelope) into a message; nothing,
// with the reason, for empty, oversized or malformed text.
std::optional<Message> ParseWsText(std::string_view text, size_t maxMessageSize, std::string* reason);

}  // namespace net
