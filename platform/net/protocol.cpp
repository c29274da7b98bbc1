// platform/net/protocol.cpp
#include "platform/net/protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "fmt/format.h"

namespace net {

namespace {

// Turns protocol messages into wire bytes and back, in layers: typed parameters, the Message, its
// binary envelope, the packet or datagram. Sending goes from a maker through an encoder into
// FrameMessage or FrameDatagram; receiving goes from OpenMessage through DecodeMessage to the
// reader of that kind. Extension messages also have a direct path that writes and matches fixed
// bytes, which must stay equal to what the general path produces. The functions share constant
// tables but no mutable state, and output is appended to the caller's buffer, which is cut back
// when encoding or framing fails.
constexpr std::string_view kKindNames[kMessageKindCount] = {
    "handshake", "login", "logout", "extension", "ping", "pong", "disconnect", "resume", "datagram init",
};

// Always returns false, so a check can store its reason and leave in one statement. Callers that
// want no reason pass null, and the text is dropped.
bool Fail(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return false;
}

// Readers of one required key, naming the key when it is missing or mistyped.
bool Text(const DataObject& p, std::string_view key, std::string& out, std::string* reason) {
  // A value of another type fails with the same text as a missing key. `out` is written only on
  // success.
  const TypedValue* v = p.Get(key);
  if (!v || v->type() != DataType::UtfString) return Fail(reason, fmt::format("\"{}\" must be a UTF_STRING", key));
  out = *v->Get<std::string>();
  return true;
}

// T and `type` are given separately and must name the same stored type: Byte with uint8_t, Short
// with int16_t, Int with int32_t, Long with int64_t, Bool with bool. Nothing is widened, so an Int
// where a Long is expected is refused.
template <class T>
bool Number(const DataObject& p, std::string_view key, DataType type, T& out, std::string* reason) {
  const TypedValue* v = p.Get(key);
  if (!v || v->type() != type) return Fail(reason, fmt::format("\"{}\" must be a {}", key, ToString(type)));
  out = *v->Get<T>();
  return true;
}

// An optional object parameter: absent or null reads as an empty object.
bool Params(const DataObject& p, std::string_view key, DataObjectPtr& out, std::string* reason) {
  const TypedValue* v = p.Get(key);
  if (!v || v->IsNull()) {
    out = DataObject::Make();
    return true;
  }
  if (v->type() != DataType::DataObject) return Fail(reason, fmt::format("\"{}\" must be a DATA_OBJECT", key));
  // Copies the pointer, not the object: the result shares its parameters with the object it was
  // read from.
  out = *v->Get<DataObjectPtr>();
  return true;
}

// Readers call this first in their condition chains, so a message of the wrong kind is reported as
// such and not as a missing key.
bool Expect(const Message& m, MessageKind kind, std::string* reason) {
  if (m.kind == kind) return true;
  return Fail(reason, fmt::format("expected a {} message, got {}", ToString(kind), ToString(m.kind)));
}

// Replaces null parameters with an empty object, which is why the makers below can write through
// `m.params` without a check.
Message Make(MessageKind kind, DataObjectPtr params = nullptr) {
  Message m;
  m.kind = kind;
  m.params = params ? std::move(params) : DataObject::Make();
  return m;
}

// Goes by the key alone, whatever the message kind or the type of the value.
bool IsSecret(std::string_view key) { return key == keys::kPassword || key == keys::kResumeToken; }

// Builds a new object because the original belongs to a message that may still be sent or read;
// masking in place would put the mask on the wire. A secret entry becomes a text whatever its type
// was.
DataObjectPtr Masked(const DataObject& object, int depth) {
  auto copy = DataObject::Make();
  for (const DataObject::Entry& e : object.Entries()) {
    if (IsSecret(e.key)) {
      copy->PutUtfString(e.key, std::string(kMasked));
    } else if (e.value.type() == DataType::DataObject && depth < 8) {
      copy->PutDataObject(e.key, Masked(**e.value.Get<DataObjectPtr>(), depth + 1));
    } else {
      copy->Put(e.key, e.value);
    }
  }
  return copy;
}

}  // namespace

std::string_view ToString(Transport transport) { return transport == Transport::Stream ? "tcp" : "ws"; }

std::string_view ToString(MessageKind kind) {
  // An enum variable can hold a value outside the named ones, so the index is checked before the
  // table is read: 8 gives "datagram init", 9 gives "unknown".
  auto k = static_cast<uint8_t>(kind);
  return k < kMessageKindCount ? kKindNames[k] : "unknown";
}

// EncodeMessage writes these same entries by hand, in this order, so a change to one must be made
// in the other. Null parameters leave "p" out, and FromEnvelope reads that back as an empty
// object.
DataObjectPtr ToEnvelope(const Message& message) {
  auto envelope = DataObject::Make();
  envelope->PutByte(keys::kKind, static_cast<uint8_t>(message.kind));
  if (message.params) envelope->PutDataObject(keys::kParams, message.params);
  if (message.datagramKey) envelope->PutLong(keys::kDatagramKey, *message.datagramKey);
  return envelope;
}

std::optional<Message> FromEnvelope(const DataObject& envelope, std::string* reason) {
  Message m;
  uint8_t kind = 0;
  if (!Number(envelope, keys::kKind, DataType::Byte, kind, reason)) return std::nullopt;
  // Checked while still a plain number, so that no Message leaves here with a kind outside the
  // enum.
  if (kind >= kMessageKindCount) {
    Fail(reason, fmt::format("unknown message kind {}", kind));
    return std::nullopt;
  }
  m.kind = static_cast<MessageKind>(kind);
  if (!Params(envelope, keys::kParams, m.params, reason)) return std::nullopt;
  // The key is optional, but once present it must be a Long; a wrong type fails the whole message
  // instead of being ignored.
  if (envelope.ContainsKey(keys::kDatagramKey)) {
    int64_t key = 0;
    if (!Number(envelope, keys::kDatagramKey, DataType::Long, key, reason)) return std::nullopt;
    m.datagramKey = key;
  }
  return m;
}

namespace {

// A name is a two-byte big-endian length and then its characters. The high byte is fixed at 0, so
// this holds only for keys of up to 255 bytes; "uk" becomes 0, 2, 'u', 'k'.
void PutName(std::vector<uint8_t>& out, std::string_view key) {
  out.push_back(0);
  out.push_back(static_cast<uint8_t>(key.size()));
  out.insert(out.end(), key.begin(), key.end());
}

// For values whose body the caller writes itself. Where EncodeBinary follows, PutName is used
// instead, because EncodeBinary writes the type code and a second one would break the layout.
void PutKey(std::vector<uint8_t>& out, std::string_view key, DataType type) {
  PutName(out, key);
  out.push_back(static_cast<uint8_t>(type));
}

// The envelope's object code, its count and the kind.
void PutEnvelopeHead(std::vector<uint8_t>& out, MessageKind kind, uint16_t count) {
  out.push_back(static_cast<uint8_t>(DataType::DataObject));
  out.push_back(0);
  // The high byte of the count is written as 0 above, which is enough as an envelope has at most
  // three entries.
  out.push_back(static_cast<uint8_t>(count));
  PutKey(out, keys::kKind, DataType::Byte);
  out.push_back(static_cast<uint8_t>(kind));
}

// Room for a typical message before its first bytes, so the envelope's few bytes do
// not regrow a fresh buffer; by doubling, as a buffer gathering a batch of replies is
// never copied per message.
void MakeRoom(std::vector<uint8_t>& out) {
  constexpr size_t kRoom = 256;
  // A buffer with capacity 1000 and 900 bytes used has 100 free, so it grows to max(2000, 1156) =
  // 2000; an empty one gets 256.
  if (out.capacity() - out.size() < kRoom) out.reserve(std::max(out.capacity() * 2, out.size() + kRoom));
}

}  // namespace

DataError EncodeMessage(const Message& message, std::vector<uint8_t>& out, const DataLimits& limits) {
  // The envelope's bytes are written here, as ToEnvelope's object would encode, so no
  // envelope object is built around the parameters.
  MakeRoom(out);
  // `out` may already hold earlier packets or header room. Both the size check and the cut on
  // failure count from here, so those bytes are neither measured nor lost.
  const size_t start = out.size();
  // The count stands ahead of the entries, so it has to be worked out first and must agree with
  // the two conditions below: parameters without a datagram key give 2, both together give 3.
  const uint16_t count = 1 + (message.params ? 1 : 0) + (message.datagramKey ? 1 : 0);
  PutEnvelopeHead(out, message.kind, count);
  if (message.params) {
    PutName(out, keys::kParams);
    // The parameters stand one level down, under the envelope; EncodeBinary writes
    // their type code and body as a value inside it would be written.
    DataLimits inner{.maxBytes = SIZE_MAX, .maxDepth = limits.maxDepth - 1};
    // The inner byte limit is left open because the limit applies to the whole envelope, which is
    // measured at the end. The cut removes the envelope head already written.
    if (DataError error = EncodeBinary(*message.params, out, inner); error != DataError::None) {
      out.resize(start);
      return error;
    }
  }
  if (message.datagramKey) {
    PutKey(out, keys::kDatagramKey, DataType::Long);
    const auto key = static_cast<uint64_t>(*message.datagramKey);
    // Big-endian, the highest byte first. The cast to unsigned above keeps the bit pattern of a
    // negative key.
    for (int s = 56; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(key >> s));
  }
  // Measured after writing, so an oversized message is built in full before it is dropped. A
  // message of exactly maxBytes passes.
  if (out.size() - start > limits.maxBytes) {
    out.resize(start);
    return DataError::TooLarge;
  }
  return DataError::None;
}

namespace {


// An envelope of kind Extension with its parameters object, up to the command's type
// code: 2 entries, "k" BYTE 3, "p" DATA_OBJECT of 2 entries, "c" UTF_STRING.
constexpr uint8_t kExtensionHead[] = {
    static_cast<uint8_t>(DataType::DataObject), 0, 2,
    0, 1, 'k', static_cast<uint8_t>(DataType::Byte), static_cast<uint8_t>(MessageKind::Extension),
    0, 1, 'p', static_cast<uint8_t>(DataType::DataObject), 0, 2,
    0, 1, 'c', static_cast<uint8_t>(DataType::UtfString)};
// The key and type code of the parameters that follow the command.
constexpr uint8_t kExtensionParams[] = {0, 1, 'p', static_cast<uint8_t>(DataType::DataObject)};
// The depth of the request's parameters under the envelope.
constexpr int kExtensionDepth = 2;

// MakeExtension's bytes appended behind `room` bytes kept free (for a packet header),
// which are counted neither in the size limit nor in what is given back on failure.
// The parameters {"c": command, "p": params} stand under the envelope, with `params`
// two levels down; a null `params` is an empty object.
DataError AppendExtension(std::string_view command, const DataObject* params, std::vector<uint8_t>& out,
                          const DataLimits& limits, size_t room) {
  // The length field before the text has two bytes, so 65535 is the longest command that fits.
  const bool longCommand = command.size() > std::numeric_limits<uint16_t>::max();
  // A limit that leaves no room for the parameters fails as the general path does: at
  // the envelope's own level, or else at the command and then at the parameters.
  if (limits.maxDepth < kExtensionDepth) {
    // With a depth of 1 the command would still be written before the parameters are refused, so
    // an overlong command is the error found first. With less, the depth fails before the command
    // is reached.
    return limits.maxDepth == 1 && longCommand ? DataError::TooLong : DataError::TooDeep;
  }
  if (longCommand) return DataError::TooLong;
  MakeRoom(out);
  const size_t start = out.size();
  // Everything before the parameters' body is fixed but for the command: one piece.
  // The parameters' type code is the first byte EncodeBinary writes.
  constexpr size_t kParamsKey = sizeof kExtensionParams - 1;
  // For the command "move" and no room this is 18 + 2 + 4 + 3 = 27 bytes, after which EncodeBinary
  // appends the type code and body of the parameters.
  out.resize(start + room + sizeof kExtensionHead + 2 + command.size() + kParamsKey);
  // Taken after the resize, which may move the storage. It must not be used once EncodeBinary has
  // run, since that call appends to the same vector.
  uint8_t* p = out.data() + start + room;
  std::memcpy(p, kExtensionHead, sizeof kExtensionHead);
  p += sizeof kExtensionHead;
  *p++ = static_cast<uint8_t>(command.size() >> 8);
  *p++ = static_cast<uint8_t>(command.size());
  // An empty view may have a null data pointer, which memcpy must not be given even for zero
  // bytes. The length before it is big-endian: 300 is written as 1, 44.
  if (!command.empty()) std::memcpy(p, command.data(), command.size());
  p += command.size();
  // Copies three of the four bytes, leaving the type code to EncodeBinary.
  std::memcpy(p, kExtensionParams, kParamsKey);
  const DataLimits inner{.maxBytes = SIZE_MAX, .maxDepth = limits.maxDepth - kExtensionDepth};
  DataError error = params ? EncodeBinary(*params, out, inner) : EncodeBinary(DataObject(), out, inner);
  if (error == DataError::None && out.size() - start - room > limits.maxBytes) error = DataError::TooLarge;
  // Gives back the kept room along with the message, so a caller has nothing to undo.
  if (error != DataError::None) out.resize(start);
  return error;
}

}  // namespace

DataError EncodeExtension(std::string_view command, const DataObject* params, std::vector<uint8_t>& out,
                          const DataLimits& limits) {
  return AppendExtension(command, params, out, limits, 0);
}

namespace {

// The parameters of an envelope as EncodeMessage writes it when there is no datagram
// key: {"k": kind, "p": {...}}, the parameters last and running to the end. They are
// decoded as a root one level up, with no envelope object around them. Anything else
// is left to the whole decoder, which also gives every failure its reason.
std::optional<Message> DecodeUsualEnvelope(std::span<const uint8_t> bytes, const DataLimits& limits) {
  static constexpr uint8_t kHead[] = {static_cast<uint8_t>(DataType::DataObject), 0, 2, 0, 1, 'k',
                                      static_cast<uint8_t>(DataType::Byte)};
  static constexpr uint8_t kParamsKey[] = {0, 1, 'p'};
  // 7 + 1 + 3 = 11, the index of the parameters' type code. DecodeBinary is started there because
  // a root object begins with that code.
  constexpr size_t kParamsAt = sizeof(kHead) + 1 + sizeof(kParamsKey);
  // The size test comes first because the comparisons below read fixed offsets. Needing more than
  // 11 bytes leaves at least the type code to decode.
  if (bytes.size() <= kParamsAt || bytes.size() > limits.maxBytes || limits.maxDepth < 1) return std::nullopt;
  // Compared in two pieces because the kind byte at index 7 lies between them and varies. An
  // envelope with a datagram key has a count of 3 instead of 2, so it fails here and takes the
  // general path.
  if (std::memcmp(bytes.data(), kHead, sizeof(kHead)) != 0 ||
      std::memcmp(bytes.data() + sizeof(kHead) + 1, kParamsKey, sizeof(kParamsKey)) != 0) {
    return std::nullopt;
  }
  const uint8_t kind = bytes[sizeof(kHead)];
  if (kind >= kMessageKindCount) return std::nullopt;
  // The depth is lowered by one for the envelope that is skipped, so nesting is limited just as
  // when the whole message is decoded.
  DecodeResult params = DecodeBinary(bytes.subspan(kParamsAt), {.maxBytes = limits.maxBytes,
                                                                 .maxDepth = limits.maxDepth - 1});
  if (!params.ok()) return std::nullopt;
  Message m;
  m.kind = static_cast<MessageKind>(kind);
  m.params = std::move(params.object);
  return m;
}

}  // namespace

std::optional<Message> DecodeMessage(std::span<const uint8_t> bytes, const DataLimits& limits, std::string* reason) {
  // Nothing from the quick attempt is not yet an error: the bytes may be valid in another layout.
  // Malformed input is therefore examined twice, and the second pass supplies the reason.
  if (std::optional<Message> usual = DecodeUsualEnvelope(bytes, limits)) return usual;
  DecodeResult decoded = DecodeBinary(bytes, limits);
  if (!decoded.ok()) {
    Fail(reason, "bad data object: " + decoded.Message());
    return std::nullopt;
  }
  return FromEnvelope(*decoded.object, reason);
}

std::string FrameMessage(const Message& message, const FrameSettings& settings, std::vector<uint8_t>& out) {
  // Encoded straight behind room for the header, so a plain packet is never copied.
  MakeRoom(out);
  const size_t at = out.size();
  // Three bytes hold the header byte and a two-byte length. FrameInPlace expects exactly this room
  // in front of the body.
  out.resize(at + kFrameRoom);
  DataError error = EncodeMessage(message, out, {.maxBytes = settings.maxMessageSize});
  if (error != DataError::None) {
    // EncodeMessage cuts back only to where its own bytes began, behind the room, so the room has
    // to be removed here.
    out.resize(at);
    return std::string(ToString(error));
  }
  // No cut is needed on this failure, as FrameInPlace itself restores `out` to `at`.
  PacketError framed = FrameInPlace(out, at, settings);
  return framed == PacketError::None ? std::string() : std::string(ToString(framed));
}

std::string FrameExtension(std::string_view command, const DataObject& params, const FrameSettings& settings,
                           std::vector<uint8_t>& out) {
  const size_t at = out.size();
  // Unlike FrameMessage, this neither reserves the room nor removes it on failure; AppendExtension
  // does both.
  DataError error = AppendExtension(command, &params, out, {.maxBytes = settings.maxMessageSize}, kFrameRoom);
  if (error != DataError::None) return std::string(ToString(error));
  PacketError framed = FrameInPlace(out, at, settings);
  return framed == PacketError::None ? std::string() : std::string(ToString(framed));
}

std::string FrameDatagram(const Message& message, const FrameSettings& settings, std::vector<uint8_t>& out) {
  // The body is encoded apart and then copied by WriteDatagram, so an encoding error leaves `out`
  // untouched.
  std::vector<uint8_t> body;
  DataError error = EncodeMessage(message, body, {.maxBytes = settings.maxMessageSize});
  if (error != DataError::None) return std::string(ToString(error));
  PacketError framed = WriteDatagram(body, settings, out);
  return framed == PacketError::None ? std::string() : std::string(ToString(framed));
}

std::optional<Message> OpenMessage(const PacketHeader& header, PacketBuffer& payload, PacketCipher* cipher,
                                   const DataLimits& limits, std::string* reason) {
  // Works inside `payload`, which holds the binary form afterwards and no longer the received
  // bytes. The same byte limit caps the inflated size and the decoding.
  PacketError error = OpenPayload(header, payload, cipher, limits.maxBytes);
  if (error != PacketError::None) {
    Fail(reason, std::string(ToString(error)));
    return std::nullopt;
  }
  return DecodeMessage(payload.bytes, limits, reason);
}

std::optional<Message> OpenMessage(const PacketHeader& header, std::span<const uint8_t> payload,
                                   PacketCipher* cipher, const DataLimits& limits, std::string* reason) {
  // Deciphering and inflating change the payload in place, and a view into a read buffer is
  // read-only, so these packets get a copy of their own. The compressed flag goes with it for the
  // cipher to see.
  if (header.encrypted || header.compressed) {
    PacketBuffer copy{{payload.begin(), payload.end()}, header.compressed};
    return OpenMessage(header, copy, cipher, limits, reason);
  }
  // This path bypasses OpenPayload, so the size is checked here and reported with the packet
  // layer's text.
  if (payload.size() > limits.maxBytes) {
    Fail(reason, std::string(ToString(PacketError::TooLarge)));
    return std::nullopt;
  }
  return DecodeMessage(payload, limits, reason);
}

std::string Describe(const Message& message) {
  std::string text(ToString(message.kind));
  // An empty parameter object adds nothing, so a ping reads just "ping". A datagram key held on
  // the envelope is not part of the text.
  if (message.params && message.params->Size() > 0) {
    text.push_back(' ');
    text += Masked(*message.params, 0)->Dump();
    if (!text.empty() && text.back() == '\n') text.pop_back();
  }
  return text;
}

// --- makers -------------------------------------------------------------------

Message MakeHandshake() {
  Message m = Make(MessageKind::Handshake);
  m.params->PutInt(keys::kVersion, kProtocolVersion);
  return m;
}

Message MakeHandshakeReply(const HandshakeReply& reply) {
  Message m = Make(MessageKind::Handshake);
  m.params->PutInt(keys::kVersion, reply.version);
  m.params->PutInt(keys::kMaxMessage, reply.maxMessageSize);
  // The presence of this key is what tells the reader of a refusal. Version and size are sent
  // either way, but ReadHandshakeReply does not look at them once it finds the key.
  if (!reply.refusal.empty()) m.params->PutUtfString(keys::kErrorMessage, reply.refusal);
  // Only when set, so the reply of a server that does not count stays as it was.
  if (reply.countsRequests) m.params->PutBool(keys::kCountsRequests, true);
  return m;
}

Message MakeLogin(const LoginRequest& request) {
  Message m = Make(MessageKind::Login);
  m.params->PutUtfString(keys::kZone, request.zone);
  m.params->PutUtfString(keys::kUser, request.user);
  m.params->PutUtfString(keys::kPassword, request.password);
  m.params->PutDataObject(keys::kParams, request.params ? request.params : DataObject::Make());
  return m;
}

Message MakeLoginReply(const LoginReply& reply) {
  Message m = Make(MessageKind::Login);
  // The error code key marks a refusal for ReadLoginReply, so it is written even when the code is
  // 0 and must never appear in an accepted reply.
  if (!reply.accepted) {
    m.params->PutShort(keys::kErrorCode, reply.errorCode);
    m.params->PutUtfString(keys::kErrorMessage, reply.errorMessage);
    return m;
  }
  m.params->PutUtfString(keys::kZone, reply.zone);
  m.params->PutUtfString(keys::kUser, reply.user);
  m.params->PutInt(keys::kUserId, reply.userId);
  m.params->PutUtfString(keys::kResumeToken, reply.resumeToken);
  // Here the key is an ordinary parameter telling the client its value; in MakeDatagramInit it
  // stands on the envelope itself.
  m.params->PutLong(keys::kDatagramKey, reply.datagramKey);
  m.params->PutDataObject(keys::kParams, reply.data ? reply.data : DataObject::Make());
  return m;
}

Message MakeLogout() { return Make(MessageKind::Logout); }

Message MakeLogoutReply(std::string_view zone) {
  Message m = Make(MessageKind::Logout);
  m.params->PutUtfString(keys::kZone, std::string(zone));
  return m;
}

// The command goes in before the parameters, the order spelled out in kExtensionHead and
// kExtensionParams. Swapping them would make these bytes differ from EncodeExtension's, and
// DecodeExtension would no longer recognise them.
Message MakeExtension(std::string_view command, DataObjectPtr params) {
  Message m = Make(MessageKind::Extension);
  m.params->Reserve(2);
  m.params->PutUtfString(keys::kCommand, std::string(command));
  m.params->PutDataObject(keys::kParams, params ? std::move(params) : DataObject::Make());
  return m;
}

Message MakePing() { return Make(MessageKind::Ping); }
Message MakePong(const Pong& pong) {
  Message m = Make(MessageKind::Pong);
  // A count of 0 is sent as 0; only an absent count leaves the key out, so the receiver can tell
  // "none received" from "not counted".
  if (pong.received) m.params->PutLong(keys::kReceived, *pong.received);
  return m;
}

Message MakeDisconnect(uint8_t reasonCode, std::optional<int64_t> received) {
  Message m = Make(MessageKind::Disconnect);
  m.params->PutByte(keys::kReasonCode, reasonCode);
  if (received) m.params->PutLong(keys::kReceived, *received);
  return m;
}

Message MakeResume(std::string_view token) {
  Message m = Make(MessageKind::Resume);
  m.params->PutUtfString(keys::kResumeToken, std::string(token));
  return m;
}

Message MakeResumeReply(const ResumeReply& reply) {
  Message m = Make(MessageKind::Resume);
  m.params->PutBool(keys::kOk, reply.accepted);
  // A refused reply carries the verdict alone. An accepted one with an empty token leaves the key
  // out, which the reader returns as an empty text, meaning the old token stays.
  if (reply.accepted && !reply.newToken.empty()) m.params->PutUtfString(keys::kResumeToken, reply.newToken);
  if (reply.accepted && reply.received) m.params->PutLong(keys::kReceived, *reply.received);
  return m;
}

Message MakeDatagramInit(int64_t datagramKey) {
  Message m = Make(MessageKind::DatagramInit);
  // Set on the message, not in `params`, so it is encoded beside "p" as a third envelope entry.
  m.datagramKey = datagramKey;
  return m;
}

Message MakeDatagramInitReply(bool ok) {
  Message m = Make(MessageKind::DatagramInit);
  m.params->PutBool(keys::kOk, ok);
  return m;
}

// --- readers ------------------------------------------------------------------

std::optional<int32_t> ReadHandshake(const Message& m, std::string* reason) {
  int32_t version = 0;
  // The kind is checked first, then the parameters are dereferenced without a null test. Like the
  // other readers, this needs a message that came from decoding or from a maker. The version is
  // returned as sent, not compared with kProtocolVersion.
  if (!Expect(m, MessageKind::Handshake, reason) ||
      !Number(*m.params, keys::kVersion, DataType::Int, version, reason)) {
    return std::nullopt;
  }
  return version;
}

std::optional<HandshakeReply> ReadHandshakeReply(const Message& m, std::string* reason) {
  HandshakeReply r;
  if (!Expect(m, MessageKind::Handshake, reason)) return std::nullopt;
  if (m.params->ContainsKey(keys::kErrorMessage)) {
    if (!Text(*m.params, keys::kErrorMessage, r.refusal, reason)) return std::nullopt;
    // An empty `refusal` means accepted, so a refusal sent with an empty text must be given some
    // words or the caller would take it for a success.
    if (r.refusal.empty()) r.refusal = "refused";
    return r;
  }
  if (!Number(*m.params, keys::kVersion, DataType::Int, r.version, reason) ||
      !Number(*m.params, keys::kMaxMessage, DataType::Int, r.maxMessageSize, reason)) {
    return std::nullopt;
  }
  // Optional, so a reply without the key still reads and leaves the flag false; a present value
  // that is not a Bool fails the reply.
  if (m.params->ContainsKey(keys::kCountsRequests) &&
      !Number(*m.params, keys::kCountsRequests, DataType::Bool, r.countsRequests, reason)) {
    return std::nullopt;
  }
  return r;
}

namespace {

// An optional count of received requests: absent, or a LONG of 0 or more.
bool Received(const DataObject& p, std::optional<int64_t>& out, std::string* reason) {
  // Absence is a success that leaves `out` as it was, so callers pass an optional that is still
  // empty.
  if (!p.ContainsKey(keys::kReceived)) return true;
  int64_t n = 0;
  if (!Number(p, keys::kReceived, DataType::Long, n, reason)) return false;
  if (n < 0) return Fail(reason, fmt::format("\"{}\" must not be negative", keys::kReceived));
  out = n;
  return true;
}

}  // namespace

std::optional<LoginRequest> ReadLogin(const Message& m, std::string* reason) {
  LoginRequest r;
  // The checks stop at the first failure, so the reason names one key, the first bad one in this
  // order.
  if (!Expect(m, MessageKind::Login, reason) || !Text(*m.params, keys::kZone, r.zone, reason) ||
      !Text(*m.params, keys::kUser, r.user, reason) || !Text(*m.params, keys::kPassword, r.password, reason) ||
      !Params(*m.params, keys::kParams, r.params, reason)) {
    return std::nullopt;
  }
  return r;
}

std::optional<LoginReply> ReadLoginReply(const Message& m, std::string* reason) {
  LoginReply r;
  if (!Expect(m, MessageKind::Login, reason)) return std::nullopt;
  if (m.params->ContainsKey(keys::kErrorCode)) {
    if (!Number(*m.params, keys::kErrorCode, DataType::Short, r.errorCode, reason) ||
        !Text(*m.params, keys::kErrorMessage, r.errorMessage, reason)) {
      return std::nullopt;
    }
    // `accepted` is still false here, and `data` stays null because the accepted fields are not
    // read for a refusal.
    return r;
  }
  r.accepted = true;
  if (!Text(*m.params, keys::kZone, r.zone, reason) || !Text(*m.params, keys::kUser, r.user, reason) ||
      !Number(*m.params, keys::kUserId, DataType::Int, r.userId, reason) ||
      !Text(*m.params, keys::kResumeToken, r.resumeToken, reason) ||
      !Number(*m.params, keys::kDatagramKey, DataType::Long, r.datagramKey, reason) ||
      !Params(*m.params, keys::kParams, r.data, reason)) {
    return std::nullopt;
  }
  return r;
}

std::optional<std::string> ReadLogoutReply(const Message& m, std::string* reason) {
  std::string zone;
  if (!Expect(m, MessageKind::Logout, reason) || !Text(*m.params, keys::kZone, zone, reason)) return std::nullopt;
  return zone;
}

std::optional<ExtensionMessage> ReadExtension(const Message& m, std::string* reason) {
  ExtensionMessage r;
  if (!Expect(m, MessageKind::Extension, reason) || !Text(*m.params, keys::kCommand, r.command, reason) ||
      !Params(*m.params, keys::kParams, r.params, reason)) {
    return std::nullopt;
  }
  return r;
}

std::optional<uint8_t> ReadDisconnect(const Message& m, std::string* reason, std::optional<int64_t>* received) {
  uint8_t code = 0;
  // Collected locally so that the caller's `received` changes only when the whole message reads
  // well. It is then overwritten even if no count came, which clears an older value.
  std::optional<int64_t> count;
  if (!Expect(m, MessageKind::Disconnect, reason) ||
      !Number(*m.params, keys::kReasonCode, DataType::Byte, code, reason) || !Received(*m.params, count, reason)) {
    return std::nullopt;
  }
  if (received) *received = count;
  return code;
}

std::optional<std::string> ReadResume(const Message& m, std::string* reason) {
  std::string token;
  if (!Expect(m, MessageKind::Resume, reason) || !Text(*m.params, keys::kResumeToken, token, reason)) {
    return std::nullopt;
  }
  return token;
}

std::optional<ResumeReply> ReadResumeReply(const Message& m, std::string* reason) {
  ResumeReply r;
  if (!Expect(m, MessageKind::Resume, reason) || !Number(*m.params, keys::kOk, DataType::Bool, r.accepted, reason)) {
    return std::nullopt;
  }
  // A missing token is no error; `newToken` stays empty and the old one remains in use.
  if (m.params->ContainsKey(keys::kResumeToken) && !Text(*m.params, keys::kResumeToken, r.newToken, reason)) {
    return std::nullopt;
  }
  // The count matters only for an accepted resume, so in a refused one it is not looked at, even
  // if malformed.
  if (r.accepted && !Received(*m.params, r.received, reason)) return std::nullopt;
  return r;
}

std::optional<Pong> ReadPong(const Message& m, std::string* reason) {
  Pong r;
  if (!Expect(m, MessageKind::Pong, reason) || !Received(*m.params, r.received, reason)) return std::nullopt;
  return r;
}

std::optional<bool> ReadDatagramInitReply(const Message& m, std::string* reason) {
  bool ok = false;
  if (!Expect(m, MessageKind::DatagramInit, reason) || !Number(*m.params, keys::kOk, DataType::Bool, ok, reason)) {
    return std::nullopt;
  }
  return ok;
}



std::optional<ExtensionMessage> DecodeExtension(std::span<const uint8_t> bytes, const DataLimits& limits) {
  constexpr size_t kHead = sizeof kExtensionHead;
  // The size is tested before the comparison, and kHead + 2 makes sure that both length bytes
  // exist. The comparison covers the kind, the entry counts, the keys and their types at once.
  if (limits.maxDepth < kExtensionDepth || bytes.size() > limits.maxBytes || bytes.size() < kHead + 2 ||
      std::memcmp(bytes.data(), kExtensionHead, kHead) != 0) {
    return std::nullopt;
  }
  // Big-endian: 1, 44 gives 300. Two bytes give at most 65535, so the sum below cannot overflow.
  const size_t length = (static_cast<size_t>(bytes[kHead]) << 8) | bytes[kHead + 1];
  const size_t at = kHead + 2 + length;
  // The length comes from the sender, so the end of the command is checked against the real size
  // before anything is read there. For "move", `at` is 18 + 2 + 4 = 24, and 28 bytes are needed.
  if (bytes.size() < at + sizeof kExtensionParams ||
      std::memcmp(bytes.data() + at, kExtensionParams, sizeof kExtensionParams) != 0) {
    return std::nullopt;
  }
  // The parameters run to the end: the envelope and its parameters have no entry after them.
  DecodeResult decoded = DecodeBinary(bytes.subspan(at + sizeof kExtensionParams - 1),
                                      {.maxBytes = limits.maxBytes, .maxDepth = limits.maxDepth - kExtensionDepth});
  // Gives no reason, since the caller is expected to turn to DecodeMessage and ReadExtension. They
  // also accept layouts refused here, such as a message whose inner "p" is absent.
  if (!decoded.ok()) return std::nullopt;
  ExtensionMessage m;
  // Assigned with an explicit length, so zero bytes inside the command are kept. The text is a
  // copy and does not depend on `bytes` afterwards.
  m.command.assign(reinterpret_cast<const char*>(bytes.data() + kHead + 2), length);
  m.params = std::move(decoded.object);
  return m;
}

}  // namespace net
