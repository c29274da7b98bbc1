// platform/net/protocol.h
#pragma once
// The protocol messages: the transports that carry them, an envelope data object
// {"k": kind, "p": parameters} and the parameters of each kind, with makers for what a
// side sends and readers for what it receives. Both the client and the server use these, so the two cannot drift. Table
// of kinds and keys in docs/protocol.md.
//
// Readers check the keys and types of outside messages and give a reason text when
// something is missing or of the wrong type. No shared state; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/data_codec.h"
#include "platform/net/data_object.h"
#include "platform/net/packet.h"

namespace net {

inline constexpr int32_t kProtocolVersion = 1;

// What carries the messages: packets over a byte stream, or web-socket messages.
enum class Transport : uint8_t { Stream, WebSocket };
std::string_view ToString(Transport transport);  // "tcp", "ws"

// The path of the web-socket endpoint.
inline constexpr std::string_view kWebSocketPath = "/websocket";

enum class MessageKind : uint8_t {
  Handshake = 0,
  Login = 1,
  Logout = 2,
  Extension = 3,
  Ping = 4,
  Pong = 5,
  Disconnect = 6,
  Resume = 7,
  DatagramInit = 8,
};
inline constexpr uint8_t kMessageKindCount = 9;
std::string_view ToString(MessageKind kind);

namespace keys {
inline constexpr std::string_view kKind = "k";
inline constexpr std::string_view kParams = "p";
inline constexpr std::string_view kVersion = "v";
inline constexpr std::string_view kMaxMessage = "ms";
inline constexpr std::string_view kErrorMessage = "em";
inline constexpr std::string_view kErrorCode = "ec";
inline constexpr std::string_view kZone = "z";
inline constexpr std::string_view kUser = "u";
inline constexpr std::string_view kPassword = "pw";
inline constexpr std::string_view kUserId = "id";
inline constexpr std::string_view kResumeToken = "rt";
inline constexpr std::string_view kDatagramKey = "uk";
inline constexpr std::string_view kCommand = "c";
inline constexpr std::string_view kReasonCode = "rc";
inline constexpr std::string_view kOk = "ok";
inline constexpr std::string_view kCountsRequests = "cn";
inline constexpr std::string_view kReceived = "n";
}  // namespace keys

struct Message {
  MessageKind kind = MessageKind::Ping;
  DataObjectPtr params;  // never null in a read message; may be null when sending
  // Set on client datagrams only.
  std::optional<int64_t> datagramKey;
};

// The envelope as a data object, and back. FromObject gives nothing with a reason for
// an unknown kind or a "p" that is not a data object.
DataObjectPtr ToEnvelope(const Message& message);
std::optional<Message> FromEnvelope(const DataObject& envelope, std::string* reason);

// Binary form of the envelope, and back (decoding with the limits).
[[nodiscard]] DataError EncodeMessage(const Message& message, std::vector<uint8_t>& out,
                                      const DataLimits& limits = {});
std::optional<Message> DecodeMessage(std::span<const uint8_t> bytes, const DataLimits& limits, std::string* reason);

// A message as one stream packet or one datagram appended to `out`; an empty text on
// success, else the reason.
std::string FrameMessage(const Message& message, const FrameSettings& settings, std::vector<uint8_t>& out);
std::string FrameDatagram(const Message& message, const FrameSettings& settings, std::vector<uint8_t>& out);
// The stream packet of MakeExtension(command, params), written without building the
// message around the parameters: the same bytes as FrameMessage gives for it, and the
// same errors (EncodeExtension, below, is its binary form).
std::string FrameExtension(std::string_view command, const DataObject& params, const FrameSettings& settings,
                           std::vector<uint8_t>& out);
// A received packet (or datagram payload with its header) back into a message.
std::optional<Message> OpenMessage(const PacketHeader& header, PacketBuffer& payload, PacketCipher* cipher,
                                   const DataLimits& limits, std::string* reason);
// As above, for a payload still in a read buffer: a plain one is decoded where it is.
std::optional<Message> OpenMessage(const PacketHeader& header, std::span<const uint8_t> payload,
                                   PacketCipher* cipher, const DataLimits& limits, std::string* reason);

// A description for debug logs: the kind and the parameters' dump, with the
// password and the resume token shown as "****" wherever they appear.
std::string Describe(const Message& message);
inline constexpr std::string_view kMasked = "****";

// --- what each kind carries -------------------------------------------------------

struct HandshakeReply {
  int32_t version = kProtocolVersion;
  int32_t maxMessageSize = 0;
  std::string refusal;  // empty when accepted
  // The server counts the extension requests it receives in a session and tells the
  // count in its resume replies and its pongs.
  bool countsRequests = false;
};

struct LoginRequest {
  std::string zone;
  std::string user;
  std::string password;
  DataObjectPtr params;  // never null once read
};

struct LoginReply {
  bool accepted = false;
  // accepted
  std::string zone;
  std::string user;
  int32_t userId = 0;
  std::string resumeToken;
  int64_t datagramKey = 0;
  DataObjectPtr data;  // never null once read
  // refused
  int16_t errorCode = 0;
  std::string errorMessage;
};

struct ExtensionMessage {
  std::string command;
  DataObjectPtr params;  // never null once read
};

struct ResumeReply {
  bool accepted = false;
  std::string newToken;  // empty: keep the old one
  // Accepted, from a server that counts: the extension requests it has received in the
  // session. None: it cannot tell, and its count starts again at this resume.
  std::optional<int64_t> received;
};

// A pong; from a server that counts, once logged in, the extension requests it has
// received in the session before the ping it answers.
struct Pong {
  std::optional<int64_t> received;
};

Message MakeHandshake();
Message MakeHandshakeReply(const HandshakeReply& reply);
Message MakeLogin(const LoginRequest& request);
Message MakeLoginReply(const LoginReply& reply);
Message MakeLogout();
Message MakeLogoutReply(std::string_view zone);
Message MakeExtension(std::string_view command, DataObjectPtr params);
Message MakePing();
Message MakePong(const Pong& pong = {});
// From a server that counts, the extension requests it received in the session before
// it ended it.
Message MakeDisconnect(uint8_t reasonCode, std::optional<int64_t> received = std::nullopt);
Message MakeResume(std::string_view token);
Message MakeResumeReply(const ResumeReply& reply);
Message MakeDatagramInit(int64_t datagramKey);
Message MakeDatagramInitReply(bool ok);

// Readers of the parameters of a message of the matching kind; nothing, with a reason,
// when a required key is missing or has the wrong type.
std::optional<int32_t> ReadHandshake(const Message& m, std::string* reason);
std::optional<HandshakeReply> ReadHandshakeReply(const Message& m, std::string* reason);
std::optional<LoginRequest> ReadLogin(const Message& m, std::string* reason);
std::optional<LoginReply> ReadLoginReply(const Message& m, std::string* reason);
std::optional<std::string> ReadLogoutReply(const Message& m, std::string* reason);
std::optional<ExtensionMessage> ReadExtension(const Message& m, std::string* reason);

// The extension request or response, the commonest message, straight between its
// parts and the binary form, without the objects that wrap the parameters on the way.
// EncodeExtension writes the bytes (and fails with the error) EncodeMessage gives for
// MakeExtension(command, params); a null `params` is an empty object.
[[nodiscard]] DataError EncodeExtension(std::string_view command, const DataObject* params, std::vector<uint8_t>& out,
                                        const DataLimits& limits = {});
// Reads the bytes when they are an extension message laid out as the encoders write it
// (and within the limits), giving what DecodeMessage and ReadExtension would; nothing
// otherwise, and then those two are the readers that decide, and say why.
std::optional<ExtensionMessage> DecodeExtension(std::span<const uint8_t> bytes, const DataLimits& limits);
// The reason code; the count of received requests, when told, into `received`.
std::optional<uint8_t> ReadDisconnect(const Message& m, std::string* reason,
                                      std::optional<int64_t>* received = nullptr);
std::optional<std::string> ReadResume(const Message& m, std::string* reason);
std::optional<ResumeReply> ReadResumeReply(const Message& m, std::string* reason);
std::optional<Pong> ReadPong(const Message& m, std::string* reason);
std::optional<bool> ReadDatagramInitReply(const Message& m, std::string* reason);

}  // namespace net
