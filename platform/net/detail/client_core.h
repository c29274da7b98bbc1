// platform/net/detail/client_core.h
#pragma once
// The inside of the client, shared by its parts: client.cpp (events and the
// main-thread face), client_send.cpp (the outbox and framing), client_connection.cpp
// (connecting, the TLS and web-socket layers, handshake and resume) and
// client_datagram.cpp (the datagram channel).
//
// The main-thread side holds the listeners and delivers events; the I/O side connects,
// handshakes, reads and reconnects. Operations started for one Connect carry its
// generation; a later Connect or Disconnect makes them stale and they end without
// events. Each member below is marked with the threads that may touch it.

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/client.h"
#include "platform/net/clock.h"
#include "platform/net/detail/asio.h"
#include "platform/net/detail/clock_timer.h"
#include "platform/net/detail/link.h"
#include "platform/net/io_thread.h"

namespace net::detail {

enum class State : uint8_t { Idle, Connecting, Connected, Reconnecting, Closed };

// Where the current connection attempt stands (I/O thread).
enum class Phase : uint8_t { None, Opening, Handshaking, Resuming, Ready };

// The largest datagram a UDP socket takes.
inline constexpr size_t kMaxDatagram = 65507;
// The most written requests kept for the sending thread to free; past it the I/O
// thread frees them, so a client that never processes events does not grow.
inline constexpr size_t kMaxRetired = 4096;
// A server that counts is asked for its count (a ping) once this many requests wait
// for it, or a quarter of the output limit in bytes.
inline constexpr size_t kConfirmEvery = 64;
// The most bytes of requests kept for a server that counts before it confirms them;
// past it the link ends and the resume settles them.
inline constexpr size_t kMaxUnconfirmed = 64 << 20;

inline Clock::Duration Seconds(double s) {
  return std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(std::max(0.0, s)));
}

struct Outgoing {
  std::vector<uint8_t> bytes;
  bool text = false;
  bool datagram = false;
  uint64_t generation = 0;
  // The extension request these bytes carry, handed back when they are never written.
  std::optional<UndeliveredRequest> request;
  // Its number among the session's requests, from the first time it was handed to a
  // link (0 until then); a request sent again after a resume keeps it.
  uint64_t seq = 0;
  // Kept for a resume and handed over with it: what was held is bounded already, so
  // the link's output limit does not stop it.
  bool resumed = false;
  // Taken while the link was up (the rest of the batch it ended in, say): not counted
  // as output sent while reconnecting.
  bool beforeDrop = false;
  // Where the bytes lie in the link's outgoing stream, once handed to it.
  uint64_t start = 0;
  uint64_t end = 0;
};

// How far a request got on a link that has ended.
enum class Sent : uint8_t {
  Not,    // a byte of it never left: the server cannot have taken it
  Maybe,  // its end was in the write the close cut short
  Whole,  // the socket took all of it
};

// A request handed to a link, kept with its bytes until it is known to have reached
// the server: from a server that counts, until its count covers it; else until the
// socket took it whole. Once the link ends, how far it got decides its fate.
struct InLink {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t generation = 0;
  uint64_t seq = 0;
  bool text = false;
  std::vector<uint8_t> bytes;
  UndeliveredRequest request;
  // Once the link has ended:
  Sent sent = Sent::Not;
  bool counted = false;  // the link's server counts, so a whole one was kept too
};

// An event on its way to the listeners: held by the I/O thread until the end of the
// loop's turn, then queued for ProcessEvents. The stale ones are dropped at the hand-over.
struct HeldEvent {
  HeldEvent() = default;
  HeldEvent(ClientEvent&& e, uint64_t gen, bool queueAlways) : event(std::move(e)), generation(gen), always(queueAlways) {}
  ClientEvent event;
  uint64_t generation = 0;
  bool always = false;  // queued whatever the generation
};

}  // namespace net::detail

namespace net {

struct Client::Core : SocketEngine, std::enable_shared_from_this<Client::Core> {
  using State = detail::State;
  using Phase = detail::Phase;
  using Outgoing = detail::Outgoing;
  using Link = detail::Link;
  using HeldEvent = detail::HeldEvent;

  Core(bool debugFlag, ClientSettings s)
      : debug(debugFlag), settings(std::move(s)), clock(settings.clock ? settings.clock : SteadyClock()) {}

  const bool debug;
  const ClientSettings settings;
  const std::shared_ptr<Clock> clock;

  // --- shared between the threads ---
  std::atomic<State> state{State::Idle};
  std::atomic<bool> inZone{false};
  std::atomic<bool> datagramStarted{false};
  std::atomic<bool> hasKey{false};
  std::atomic<bool> shutdown{false};
  std::atomic<bool> warnedNoCipher{false};
  std::atomic<size_t> threshold{kNoCompressionThreshold};
  std::atomic<size_t> serverMax{0};
  std::atomic<uint64_t> generation{0};

  std::mutex eventsMutex;
  std::vector<HeldEvent> events;
  std::atomic<bool> hasEvents{false};
  // A delivered batch, for the I/O thread that made its events to free.
  std::vector<HeldEvent> retiredEvents;

  // Recursive: a link that fails while Flush hands it bytes closes at once, and the
  // close comes back here on the same thread.
  std::recursive_mutex outMutex;
  std::vector<Outgoing> outbox;
  std::vector<Outgoing> spareOutgoing;  // the last flushed batch's storage, for the next
  std::vector<Outgoing> retiredOutgoing;  // flushed requests, for ProcessEvents to free
  bool flushing = false;                 // Flush is handing a batch to the link
  // The ready link, for writes straight from the sending thread (under outMutex).
  std::shared_ptr<Link> directLink;
  // A direct write went out since the I/O thread last read or flushed.
  std::atomic<bool> directSpent{false};
  // Requests that will never be written, until a ConnectionLost event carries them
  // (under outMutex).
  std::vector<UndeliveredRequest> undelivered;
  // The request SendExtension is framing now (main thread): its first write carries it.
  std::optional<UndeliveredRequest> sending;
  // Requests handed to the ready link (`directLink`), oldest first from inLinkHead,
  // until they are known delivered (under outMutex, with what follows). They are let
  // go on the sending thread, which made them; when the link ends, they wait in
  // `dropped` for the resume to say which go out again.
  std::vector<detail::InLink> inLink;
  size_t inLinkHead = 0;
  size_t inLinkBytes = 0;
  std::vector<detail::InLink> handed;  // Flush's, before they join inLink (I/O thread)
  // The ready link's server counts the session's requests (its handshake said so).
  bool counting = false;
  // Requests handed to links in this session, and how many of them the server has
  // confirmed it received.
  uint64_t sessionSent = 0;
  uint64_t confirmed = 0;
  bool pingOut = false;  // a ping for the count is on its way
  int stalePongs = 0;    // pongs still due for pings of an earlier session
  bool overUnconfirmed = false;  // the ready link is being closed for it

  PacketHandler packetHandler;
  mutable std::mutex engineMutex;
  std::shared_ptr<WsIoHandler> ioHandler;
  std::shared_ptr<DatagramManager> datagram;

  // --- main thread ---
  struct ListenerEntry {
    int id;
    ClientEventType type;
    Listener listener;
    bool active = true;
  };
  std::vector<std::shared_ptr<ListenerEntry>> listeners;
  int nextListenerId = 1;
  bool dispatching = false;
  std::vector<std::shared_ptr<ListenerEntry>> matching;  // Deliver's, kept for its capacity
  // The storage of the last delivered batch, which the next one takes over: the event
  // queues trade buffers instead of growing new ones.
  std::vector<HeldEvent> spareEvents;

  // --- I/O thread ---
  // Events of this turn of the loop, handed to `events` once it is over.
  std::vector<HeldEvent> heldEvents;
  bool reading = false;  // inside the packets of one read
  std::string host;
  int port = 0;
  std::shared_ptr<Link> link;
  Phase phase = Phase::None;
  bool badData = false;  // the link was dropped for unreadable bytes
  std::vector<Outgoing> held;  // sent while reconnecting, written after the resume
  size_t heldBytes = 0;
  // The requests of links that ended, until the resume (or the loss) settles them.
  std::vector<detail::InLink> dropped;
  std::string resumeToken;
  int64_t datagramKey = 0;
  Clock::Duration graceDeadline{};
  std::unique_ptr<detail::ClockTimer> retryTimer;
  std::unique_ptr<detail::ClockTimer> attemptTimer;
  std::shared_ptr<detail::ssl::context> tlsContext;
  struct Udp {
    Udp(detail::asio::io_context& context, std::shared_ptr<Clock> clock)
        : socket(context), initTimer(context.get_executor(), std::move(clock)) {}
    detail::udp::socket socket;
    detail::ClockTimer initTimer;
    std::array<uint8_t, 65536> buffer{};
    int initTries = 0;
    bool open = false;
    std::string where;
  };
  std::shared_ptr<Udp> udpSocket;

  IoThread io{"client"};

  // ==== SocketEngine (client.cpp) ===============================================

  Transport transport() const override { return settings.transport; }
  bool Debug() const override { return debug; }
  bool IsReconnecting() const override { return state.load() == State::Reconnecting; }
  size_t CompressionThreshold() const override { return threshold.load(); }
  size_t MaxMessageSize() const override {
    size_t server = serverMax.load();
    return server ? std::min(server, settings.maxMessageSize) : settings.maxMessageSize;
  }
  bool UseBinaryProtocol() const override { return settings.wsBinaryProtocol; }
  PacketHandler* StreamPacketHandler() override {
    return settings.transport == Transport::Stream ? &packetHandler : nullptr;
  }
  std::shared_ptr<WsIoHandler> IoHandler() const override;
  void SetIoHandler(std::shared_ptr<WsIoHandler> handler) override;
  bool HasStandardIoHandler() const override;
  std::shared_ptr<DatagramManager> Datagram() const override;
  void WriteText(std::string text) override { Write(std::vector<uint8_t>(text.begin(), text.end()), true); }
  void WriteBinary(std::vector<uint8_t> bytes) override { Write(std::move(bytes), false); }
  void LogDebug(std::string_view message) override;
  // A message the web-socket codec read (client_connection.cpp).
  void ReceiveEnvelope(const DataObject& envelope) override;

  // ==== events (client.cpp) =====================================================

  void Queue(ClientEvent&& event, uint64_t gen);
  void QueueAlways(ClientEvent&& event);
  void Hold(ClientEvent&& event, uint64_t gen, bool always);  // I/O thread
  void Held();  // I/O thread: after an event was added to heldEvents
  void HandOver();                                            // I/O thread
  void Lost(std::string reason, std::string detail, uint64_t gen, int code = -1);
  void Deliver(const ClientEvent& event);
  void Shutdown();

  // ==== sending, any thread (client_send.cpp) ===================================

  void Write(std::vector<uint8_t> bytes, bool text);
  void Enqueue(Outgoing out);
  bool EnqueueLocked(Outgoing&& out);  // under outMutex; true when a flush must be posted
  void PostFlush();
  void SetDirect(std::shared_ptr<Link> l);
  void ForgetWritten();  // sending thread, under outMutex
  // Under outMutex: a request handed to the ready link. True when the server should
  // be asked for its count (post AskCount once the lock is let go).
  bool Keep(detail::InLink&& entry);
  void AskCount();  // I/O thread
  // I/O thread, once `l` has closed: its requests wait in `dropped`, and are settled
  // at once when its server does not count.
  void Reclaim(Link& l);
  // I/O thread: what becomes of the dropped requests. With the server's count, those
  // past it go out again; without one, those that never wholly left go out again and
  // the rest may have been delivered. After a loss (`lost`) nothing goes out again.
  void Settle(std::optional<int64_t> received, bool lost);
  PacketCipher* SendCipher(std::shared_ptr<PacketCipher>& holder);
  void SendMessage(const Message& message);
  // An extension request (main thread): framed without the message objects around it.
  void SendRequest(const std::string& command, const DataObjectPtr& params);
  // A stream packet encoded behind kFrameRoom bytes: checked, framed and written.
  void WritePacket(std::vector<uint8_t> packet);
  void Flush();  // I/O thread

  // ==== the connection, I/O thread (client_connection.cpp) ======================

  void Start(uint64_t gen);
  void Attempt(uint64_t gen);
  detail::LinkLimits Limits() const { return {settings.maxMessageSize, settings.maxPendingBytes}; }
  template <class L>
  void Open(std::shared_ptr<L> l, uint64_t gen);
  template <class L>
  void SecureLayer(std::shared_ptr<L> l, uint64_t gen);
  template <class L>
  void WebSocketLayer(std::shared_ptr<L> l, uint64_t gen);
  bool Current(Link* l, uint64_t gen) const { return gen == generation.load() && link.get() == l; }
  void OpenFailed(const std::shared_ptr<Link>& l, uint64_t gen, const std::string& reason);
  void Opened(const std::shared_ptr<Link>& l, uint64_t gen);
  void SendControl(const Message& message);
  void DropLink(const std::string& reason);
  void OnPacket(FrameReader::Frame& frame);
  void OnWsMessage(std::string& data, bool text);
  void OnMessage(Message& m);
  void OnExtension(ExtensionMessage& ext, uint64_t gen);
  void CloseLink(const std::string& reason);
  // `received`: the server's count of what it got, when it told one.
  template <class F>
  void Finish(uint64_t gen, F report, std::optional<int64_t> received = std::nullopt);
  void OnLinkClosed(const std::string& reason, uint64_t gen);
  void Dropped(const std::string& reason, uint64_t gen);
  void AttemptFailed(uint64_t gen, const std::string& reason);

  // ==== the datagram channel, I/O thread (client_datagram.cpp) ==================

  void OpenDatagram(uint64_t gen, std::string udpHost, int udpPort);
  void CloseDatagram();
  void ReceiveDatagram(const std::shared_ptr<Udp>& u);
  void OnDatagram(std::vector<uint8_t>& bytes);
  std::vector<uint8_t> FrameForDatagram(Message message);  // any thread
  void SendDatagramInit(uint64_t gen);
  void SendDatagramNow(std::vector<uint8_t> bytes);
};

}  // namespace net
