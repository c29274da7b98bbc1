// platform/net/client.h
#pragma once
// The socket client: one connection to the game server over the stream or the
// web-socket transport (optionally TLS), a zone login, extension requests and their
// responses, an optional datagram channel, and a short reconnection of its own that
// resumes the server-side session after a drop.
//
// Threads: the client owns one I/O thread. Its events are queued there and reach the
// listeners only inside ProcessEvents, on the thread that calls it (the main thread);
// nothing calls a listener from the I/O thread. Every other member is for the main
// thread too, except the queries, which any thread may read. A listener may remove
// listeners, disconnect, or drop the last handle to the client.
//
// Secrets: the login password and the resume token never appear in a log or a debug
// event in the clear, and the token is never handed out.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/clock.h"
#include "platform/net/data_object.h"
#include "platform/net/protocol.h"
#include "platform/net/socket_engine.h"

namespace net {

enum class ClientEventType : uint8_t {
  Connection,        // success, errorMessage
  ConnectionRetry,   // the connection dropped; reconnecting within the grace window
  ConnectionResume,  // reconnected and the session resumed; undelivered
  ConnectionLost,    // reason (a reason text), detail, undelivered
  Login,             // params (the login data), zone, user
  LoginError,        // errorMessage, errorCode
  Logout,            // zone
  ExtensionResponse, // command, params, datagram
  DatagramStarted,
  DebugLog,          // message
};
std::string_view ToString(ClientEventType type);

// An extension request the client took and cannot show delivered: never written (it
// was held for a resume that did not come, or was still waiting when the connection
// ended), or, with `maybeDelivered`, cut off where it may have reached the server.
struct UndeliveredRequest {
  std::string command;
  DataObjectPtr params;
  // The link ended while the request may have reached the server, and the server did
  // not tell whether it had: sending it again could do it twice.
  bool maybeDelivered = false;
};

struct ClientEvent {
  ClientEventType type = ClientEventType::DebugLog;
  bool success = false;
  std::string errorMessage;
  int16_t errorCode = 0;
  std::string reason;
  std::string detail;  // why the connection was lost, for logs
  std::string command;
  DataObjectPtr params;
  std::string zone;
  std::string user;
  bool datagram = false;  // the response came over the datagram channel
  std::string message;
  int reasonCode = -1;    // a kick's code; `reason` is its text
  // Connection lost: the requests not delivered since the previous event that carried
  // them, oldest first: those never written, for the application to send again on a
  // new connection, and those that may have been delivered, never to send again.
  // Connection resume: those that may have been delivered (the rest went out again).
  std::vector<UndeliveredRequest> undelivered;
};

struct ClientSettings {
  Transport transport = Transport::Stream;
  // TLS over either transport. The certificate is checked against the system's roots,
  // or the CA file when one is given; verifyPeer off is for local experiments only.
  bool tls = false;
  bool verifyPeer = true;
  std::string caFile;
  // Web socket: the binary protocol (stream packets) instead of the text protocol.
  bool wsBinaryProtocol = false;
  double connectTimeoutSeconds = 10;
  // The short reconnection: how long a dropped session may be resumed, and how often
  // a reconnection is tried within that window. A window of 0 turns it off.
  double reconnectGraceSeconds = 5;
  double reconnectRetrySeconds = 1;
  size_t maxMessageSize = kDefaultMaxMessageSize;
  // Output waiting for the socket (or for a resume) beyond this is refused.
  size_t maxPendingBytes = 8 << 20;
  // What the waits above and the datagram channel's init retries go by; none is the
  // steady clock.
  std::shared_ptr<Clock> clock;
};

// Switches the packet cipher on; the bytes are not used by the library itself (the
// cipher is a hook), so an empty key is enough.
struct CryptoKey {
  std::vector<uint8_t> key;
  std::vector<uint8_t> iv;
};

class Client {
 public:
  explicit Client(bool debug, ClientSettings settings = {});
  ~Client();  // closes the connection without events and joins the I/O thread
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  using Listener = std::function<void(const ClientEvent&)>;
  int AddEventListener(ClientEventType type, Listener listener);
  void RemoveEventListener(int id);
  void RemoveAllEventListeners();
  // Delivers the queued events, in order. An exception from a listener leaves the
  // events after it queued for the next call and propagates.
  void ProcessEvents();

  void Connect(const std::string& host, int port);
  // Closes the connection; a live connection reports ConnectionLost with "manual".
  void Disconnect();

  bool IsConnected() const;     // handshake done, including while reconnecting
  bool IsConnecting() const;    // the first connection is under way
  bool InZone() const;          // logged in
  bool IsReconnecting() const;
  bool Debug() const;

  void Login(const std::string& zone, const std::string& user, const std::string& password,
             DataObjectPtr params);
  void Logout();
  // Over the datagram channel when asked and started, else over the connection.
  // Throws CodecError for a message over the server's size limit. A request over the
  // connection that is never written (a resume refused or too late) comes back in
  // the ConnectionLost event's `undelivered`; one that a dropped link may have
  // delivered, when the server does not tell, comes back marked `maybeDelivered` with
  // the resume or the loss, and never goes out again.
  void SendExtension(const std::string& command, DataObjectPtr params, bool datagram = false);
  // The undelivered requests no ConnectionLost event has carried yet, for an owner
  // that replaces the client without delivering its last events.
  std::vector<UndeliveredRequest> TakeUndelivered();

  // Requests whose binary form is longer than this are compressed.
  void SetCompressionThreshold(size_t bytes);
  size_t CompressionThreshold() const;
  // A key turns the packet cipher on (when one is installed), none turns it off.
  void SetCryptoKey(std::optional<CryptoKey> key);
  bool HasCryptoKey() const;

  // The datagram channel (UDP to the server's datagram port).
  bool DatagramAvailable() const;
  bool DatagramStarted() const;
  void StartDatagram(const std::string& host, int port);
  void DisconnectDatagram();

  SocketEngine& Engine();
  const ClientSettings& Settings() const;

  // The class-wide reason texts, indexed by the server's disconnection code.
  static constexpr std::string_view kReasonIdle = "idle";
  static constexpr std::string_view kReasonKick = "kick";
  static constexpr std::string_view kReasonBan = "ban";
  static constexpr std::string_view kReasonUnknown = "unknown";
  static constexpr std::string_view kReasonManual = "manual";
  static std::vector<std::string> DisconnectionReasons();
  // Replaces the table (an application widens it with codes of its own).
  static void SetDisconnectionReasons(std::vector<std::string> reasons);
  // The text of a code; "unknown" outside the table.
  static std::string ReasonText(int code);

  struct Core;  // internal

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace net
