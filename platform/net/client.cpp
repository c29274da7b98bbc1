// platform/net/client.cpp
// The client in two halves: the main-thread side (listeners, event delivery, sends,
// queries through atomics) and the I/O side (connects, handshakes, reads, the
// reconnection). Operations started for one Connect carry its generation; a later
// Connect or Disconnect makes them stale and they end without events.
#include "platform/net/client.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <future>
#include <mutex>
#include <utility>

#include "fmt/format.h"
#include "platform/engine/log.h"
#include "platform/net/detail/link.h"
#include "platform/net/detail/tls.h"
#include "platform/net/io_thread.h"

namespace net {

using namespace detail;
using Clock = std::chrono::steady_clock;

std::string_view ToString(ClientEventType type) {
  switch (type) {
    case ClientEventType::Connection: return "connection";
    case ClientEventType::ConnectionRetry: return "connection retry";
    case ClientEventType::ConnectionResume: return "connection resume";
    case ClientEventType::ConnectionLost: return "connection lost";
    case ClientEventType::Login: return "login";
    case ClientEventType::LoginError: return "login error";
    case ClientEventType::Logout: return "logout";
    case ClientEventType::ExtensionResponse: return "extension response";
    case ClientEventType::DatagramStarted: return "datagram started";
    case ClientEventType::DebugLog: return "debug log";
  }
  return "unknown";
}

namespace {

enum class State : uint8_t { Idle, Connecting, Connected, Reconnecting, Closed };

// Where the current connection attempt stands (I/O thread).
enum class Phase : uint8_t { None, Opening, Handshaking, Resuming, Ready };

constexpr int kDatagramInitTries = 5;
constexpr auto kDatagramInitInterval = std::chrono::milliseconds(500);
// The largest datagram a UDP socket takes.
constexpr size_t kMaxDatagram = 65507;

std::mutex& ReasonsMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::string>& Reasons() {
  static std::vector<std::string> reasons = {std::string(Client::kReasonIdle), std::string(Client::kReasonKick),
                                             std::string(Client::kReasonBan)};
  return reasons;
}

Clock::duration Seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, s)));
}

struct Outgoing {
  std::vector<uint8_t> bytes;
  bool text = false;
  bool datagram = false;
  uint64_t generation = 0;
  // The extension request these bytes carry, handed back when they are never written.
  std::optional<UndeliveredRequest> request;
};

}  // namespace

struct Client::Core : SocketEngine, std::enable_shared_from_this<Client::Core> {
  Core(bool debugFlag, ClientSettings s) : debug(debugFlag), settings(std::move(s)) {}

  const bool debug;
  const ClientSettings settings;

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
  std::vector<ClientEvent> events;
  std::atomic<bool> hasEvents{false};

  // Recursive: a link that fails while Flush hands it bytes closes at once, and the
  // close comes back here on the same thread.
  std::recursive_mutex outMutex;
  std::vector<Outgoing> outbox;
  // The ready link, for writes straight from the sending thread (under outMutex).
  std::shared_ptr<Link> directLink;
  // Requests that will never be written, until a ConnectionLost event carries them
  // (under outMutex).
  std::vector<UndeliveredRequest> undelivered;
  // The request SendExtension is framing now (main thread): its first write carries it.
  std::optional<UndeliveredRequest> sending;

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

  // --- I/O thread ---
  std::string host;
  int port = 0;
  std::shared_ptr<Link> link;
  Phase phase = Phase::None;
  bool badData = false;  // the link was dropped for unreadable bytes
  std::vector<Outgoing> held;  // sent while reconnecting, written after the resume
  size_t heldBytes = 0;
  std::string resumeToken;
  int64_t datagramKey = 0;
  Clock::time_point graceDeadline;
  std::unique_ptr<asio::steady_timer> retryTimer;
  std::unique_ptr<asio::steady_timer> attemptTimer;
  std::shared_ptr<ssl::context> tlsContext;
  struct Udp {
    explicit Udp(asio::io_context& context) : socket(context), initTimer(context) {}
    udp::socket socket;
    asio::steady_timer initTimer;
    std::array<uint8_t, 65536> buffer{};
    int initTries = 0;
    bool open = false;
    std::string where;
  };
  std::shared_ptr<Udp> udpSocket;

  IoThread io{"client"};

  // ==== SocketEngine ============================================================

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
  std::shared_ptr<WsIoHandler> IoHandler() const override {
    std::lock_guard lock(engineMutex);
    return ioHandler;
  }
  void SetIoHandler(std::shared_ptr<WsIoHandler> handler) override {
    if (settings.transport != Transport::WebSocket || !handler) return;
    std::lock_guard lock(engineMutex);
    ioHandler = std::move(handler);
  }
  bool HasStandardIoHandler() const override {
    std::lock_guard lock(engineMutex);
    return dynamic_cast<StandardWsIoHandler*>(ioHandler.get()) != nullptr;
  }
  std::shared_ptr<DatagramManager> Datagram() const override {
    std::lock_guard lock(engineMutex);
    return datagram;
  }
  void WriteText(std::string text) override { Write(std::vector<uint8_t>(text.begin(), text.end()), true); }
  void WriteBinary(std::vector<uint8_t> bytes) override { Write(std::move(bytes), false); }
  void ReceiveEnvelope(const DataObject& envelope) override {
    std::string reason;
    auto message = FromEnvelope(envelope, &reason);
    if (!message) throw CodecError("bad message: " + reason);
    auto self = shared_from_this();
    io.Dispatch([self, m = std::move(*message)]() mutable { self->OnMessage(m); });
  }
  void LogDebug(std::string_view message) override {
    if (!debug) return;
    ClientEvent e;
    e.type = ClientEventType::DebugLog;
    e.message = std::string(message);
    QueueAlways(std::move(e));
  }

  // ==== events ==================================================================

  // From the I/O thread: dropped when the generation is stale.
  void Queue(ClientEvent event, uint64_t gen) {
    std::lock_guard lock(eventsMutex);
    if (gen != generation.load()) return;
    events.push_back(std::move(event));
    hasEvents.store(true, std::memory_order_release);
  }
  void QueueAlways(ClientEvent event) {
    std::lock_guard lock(eventsMutex);
    events.push_back(std::move(event));
    hasEvents.store(true, std::memory_order_release);
  }
  void Lost(std::string reason, std::string detail, uint64_t gen, int code = -1) {
    ClientEvent e;
    e.type = ClientEventType::ConnectionLost;
    e.reason = std::move(reason);
    e.detail = std::move(detail);
    e.reasonCode = code;
    Queue(std::move(e), gen);
  }

  void Deliver(const ClientEvent& event) {
    std::vector<std::shared_ptr<ListenerEntry>> matching;
    for (const auto& entry : listeners) {
      if (entry->type == event.type) matching.push_back(entry);
    }
    for (const auto& entry : matching) {
      if (entry->active && !shutdown) entry->listener(event);
    }
  }

  // ==== sending (any thread) ====================================================

  // Control messages of the I/O thread go straight to the current link; everything
  // else passes through the outbox so the I/O thread writes it in order.
  // A request on an idle plain connection is written by the sending thread itself,
  // which spares a wake of the I/O thread on every request.
  void Write(std::vector<uint8_t> bytes, bool text) {
    if (io.InThread()) {
      if (link && link->IsOpen()) link->Send(std::move(bytes), text);
      return;
    }
    Enqueue({std::move(bytes), text, false, generation.load(), std::exchange(sending, std::nullopt)}, true);
  }

  void Enqueue(Outgoing out, bool direct = false) {
    bool first = false;
    {
      std::lock_guard lock(outMutex);
      if (out.generation == generation.load() && state.load() == State::Closed) {
        // The connection ended after the sender checked it (Finish): never written.
        if (out.request) undelivered.push_back(std::move(*out.request));
        return;
      }
      if (direct && outbox.empty() && directLink && directLink->TryWriteNow(out.bytes)) return;
      first = outbox.empty();
      outbox.push_back(std::move(out));
    }
    if (first) {
      auto self = shared_from_this();
      io.Post([self] { self->Flush(); });
    }
  }

  void SetDirect(std::shared_ptr<Link> l) {
    std::lock_guard lock(outMutex);
    directLink = std::move(l);
  }

  PacketCipher* SendCipher(std::shared_ptr<PacketCipher>& holder) {
    if (!hasKey || state.load() == State::Reconnecting) return nullptr;
    holder = packetHandler.Cipher();
    if (!holder && !warnedNoCipher.exchange(true)) {
      engine::Log::Warning("socket client: a key is set but no packet cipher is installed; packets go plain");
    }
    return holder.get();
  }

  // Frames a message for the stream transport or hands it to the web-socket handler.
  void SendMessage(const Message& message) {
    if (debug) LogDebug(fmt::format("send {}", Describe(message)));
    if (settings.transport == Transport::WebSocket) {
      auto handler = IoHandler();
      handler->OnDataWrite(message);
      return;
    }
    std::vector<uint8_t> body;
    DataError error = EncodeMessage(message, body, {.maxBytes = SIZE_MAX});
    if (error != DataError::None) throw CodecError(std::string(ToString(error)));
    const size_t limit = MaxMessageSize();
    if (body.size() > limit) throw CodecError(MessageTooBigError(body.size(), limit));
    std::shared_ptr<PacketCipher> cipher;
    FrameSettings framing{.compressionThreshold = threshold.load(), .maxMessageSize = SIZE_MAX,
                          .cipher = SendCipher(cipher)};
    std::vector<uint8_t> packet;
    if (PacketError framed = WriteFrame(body, framing, packet); framed != PacketError::None) {
      throw CodecError(std::string(ToString(framed)));
    }
    Write(std::move(packet), false);
  }

  // ==== I/O thread ==============================================================

  void Flush() {
    // Handed to the link under the lock, so no direct write overtakes them.
    std::lock_guard lock(outMutex);
    std::vector<Outgoing> batch;
    batch.swap(outbox);
    const uint64_t gen = generation.load();
    for (Outgoing& out : batch) {
      if (out.generation != gen) continue;
      if (out.datagram) {
        SendDatagramNow(std::move(out.bytes));
      } else if (phase == Phase::Ready && link && link->IsOpen()) {
        link->Send(std::move(out.bytes), out.text);
      } else if (state.load() == State::Reconnecting) {
        if (heldBytes + out.bytes.size() > settings.maxPendingBytes) {
          engine::Log::Error("socket client: output held for the resume is over its limit; a request was dropped");
          continue;
        }
        heldBytes += out.bytes.size();
        held.push_back(std::move(out));
      } else if (out.request) {
        undelivered.push_back(std::move(*out.request));
      }
    }
  }

  void Start(uint64_t gen) {
    if (gen != generation.load()) return;
    retryTimer = std::make_unique<asio::steady_timer>(io.Context());
    attemptTimer = std::make_unique<asio::steady_timer>(io.Context());
    if (settings.tls && !tlsContext) {
      std::string error;
      tlsContext = MakeClientTls(settings.verifyPeer, settings.caFile, &error);
      if (!tlsContext) return AttemptFailed(gen, "TLS: " + error);
    }
    if (settings.tls && !settings.verifyPeer) {
      engine::Log::Warning("socket client: TLS certificate verification is off");
    }
    Attempt(gen);
  }

  void Attempt(uint64_t gen) {
    if (gen != generation.load()) return;
    double limit = settings.connectTimeoutSeconds;
    if (state.load() == State::Reconnecting) {
      auto left = std::chrono::duration<double>(graceDeadline - Clock::now()).count();
      if (left <= 0) {
        return Finish(gen, [&] { Lost(std::string(kReasonUnknown), "the session could not be resumed in time", gen); });
      }
      limit = std::min(limit, left);
    }
    phase = Phase::Opening;
    badData = false;
    attemptTimer->expires_after(Seconds(limit));
    attemptTimer->async_wait([self = shared_from_this(), gen](error_code ec) {
      if (ec || gen != self->generation.load()) return;
      if (self->phase == Phase::Ready) return;
      if (self->link) {
        auto l = std::move(self->link);
        l->Close("timed out");
      }
      self->AttemptFailed(gen, "connection timed out");
    });
    switch ((settings.transport == Transport::WebSocket ? 2 : 0) + (settings.tls ? 1 : 0)) {
      case 0: Open(std::make_shared<StreamLink<tcp::socket>>(io.Context().get_executor(), Limits(), io.Context()), gen); break;
      case 1:
        Open(std::make_shared<StreamLink<ssl::stream<tcp::socket>>>(io.Context().get_executor(), Limits(),
                                                                     io.Context(), *tlsContext),
             gen);
        break;
      case 2:
        Open(std::make_shared<WsLink<websocket::stream<tcp::socket>>>(io.Context().get_executor(), Limits(),
                                                                       io.Context()),
             gen);
        break;
      default:
        Open(std::make_shared<WsLink<websocket::stream<ssl::stream<tcp::socket>>>>(
                 io.Context().get_executor(), Limits(), io.Context(), *tlsContext),
             gen);
        break;
    }
  }

  LinkLimits Limits() const { return {settings.maxMessageSize, settings.maxPendingBytes}; }

  // Resolve, connect, then the TLS and web-socket handshakes as the link needs.
  template <class L>
  void Open(std::shared_ptr<L> l, uint64_t gen) {
    link = l;
    auto resolver = std::make_shared<tcp::resolver>(io.Context());
    resolver->async_resolve(
        host, std::to_string(port),
        [self = shared_from_this(), l, gen, resolver](error_code ec, tcp::resolver::results_type results) {
          if (!self->Current(l.get(), gen)) return;
          if (ec) return self->OpenFailed(l, gen, "cannot resolve " + self->host + ": " + ec.message());
          asio::async_connect(beast::get_lowest_layer(l->stream()), results,
                              [self, l, gen](error_code ec2, const tcp::endpoint&) {
                                if (!self->Current(l.get(), gen)) return;
                                if (ec2) return self->OpenFailed(l, gen, "cannot connect: " + ec2.message());
                                error_code ignored;
                                beast::get_lowest_layer(l->stream()).set_option(tcp::no_delay(true), ignored);
                                self->SecureLayer(l, gen);
                              });
        });
  }

  template <class L>
  void SecureLayer(std::shared_ptr<L> l, uint64_t gen) {
    using Stream = std::decay_t<decltype(l->stream())>;
    constexpr bool kWs = !std::is_same_v<Stream, tcp::socket> && !std::is_same_v<Stream, ssl::stream<tcp::socket>>;
    if constexpr (std::is_same_v<Stream, ssl::stream<tcp::socket>> ||
                  std::is_same_v<Stream, websocket::stream<ssl::stream<tcp::socket>>>) {
      ssl::stream<tcp::socket>* tls = nullptr;
      if constexpr (kWs) {
        tls = &l->stream().next_layer();
      } else {
        tls = &l->stream();
      }
      std::string error;
      if (!PrepareClientStream(*tls, host, settings.verifyPeer, &error)) return OpenFailed(l, gen, "TLS: " + error);
      tls->async_handshake(ssl::stream_base::client, [self = shared_from_this(), l, gen](error_code ec) {
        if (!self->Current(l.get(), gen)) return;
        if (ec) return self->OpenFailed(l, gen, "TLS handshake failed: " + ec.message());
        self->WebSocketLayer(l, gen);
      });
    } else {
      WebSocketLayer(l, gen);
    }
  }

  template <class L>
  void WebSocketLayer(std::shared_ptr<L> l, uint64_t gen) {
    using Stream = std::decay_t<decltype(l->stream())>;
    if constexpr (std::is_same_v<Stream, tcp::socket> || std::is_same_v<Stream, ssl::stream<tcp::socket>>) {
      Opened(l, gen);
    } else {
      l->stream().async_handshake(fmt::format("{}:{}", host, port), std::string(kWebSocketPath),
                                  [self = shared_from_this(), l, gen](error_code ec) {
                                    if (!self->Current(l.get(), gen)) return;
                                    if (ec) {
                                      return self->OpenFailed(l, gen, "web-socket handshake failed: " + ec.message());
                                    }
                                    self->Opened(l, gen);
                                  });
    }
  }

  bool Current(Link* l, uint64_t gen) const { return gen == generation.load() && link.get() == l; }

  void OpenFailed(const std::shared_ptr<Link>& l, uint64_t gen, const std::string& reason) {
    SetDirect(nullptr);
    link.reset();
    l->Close(reason);
    AttemptFailed(gen, reason);
  }

  void Opened(const std::shared_ptr<Link>& l, uint64_t gen) {
    std::weak_ptr<Core> weak = shared_from_this();
    Link* raw = l.get();
    Link::Events events;
    events.onPacket = [weak, raw, gen](FrameReader::Frame& frame) {
      if (auto self = weak.lock(); self && self->Current(raw, gen)) self->OnPacket(frame);
    };
    events.onMessage = [weak, raw, gen](std::string& data, bool text) {
      if (auto self = weak.lock(); self && self->Current(raw, gen)) self->OnWsMessage(data, text);
    };
    events.onClosed = [weak, raw, gen](const std::string& reason) {
      if (auto self = weak.lock(); self && self->Current(raw, gen)) self->OnLinkClosed(reason, gen);
    };
    l->Start(std::move(events));
    phase = Phase::Handshaking;
    if (debug) LogDebug(fmt::format("connected to {}:{}, handshake", host, port));
    SendControl(MakeHandshake());
  }

  // The client's own messages, framed on the I/O thread.
  void SendControl(const Message& message) {
    try {
      SendMessage(message);
    } catch (const std::exception& e) {
      DropLink(std::string("cannot send ") + std::string(ToString(message.kind)) + ": " + e.what());
    }
  }

  // For what the server sent that cannot be read: the session ends, unresumed, since a
  // resume would most likely meet the same bytes again.
  void DropLink(const std::string& reason) {
    if (debug) LogDebug("dropping the connection: " + reason);
    badData = true;
    if (link) link->Close(reason);  // reaches OnLinkClosed
  }

  void OnPacket(FrameReader::Frame& frame) {
    std::shared_ptr<PacketCipher> cipher = frame.header.encrypted ? packetHandler.Cipher() : nullptr;
    std::string reason;
    auto message = OpenMessage(frame.header, frame.payload, cipher.get(), {.maxBytes = settings.maxMessageSize},
                               &reason);
    if (!message) return DropLink("bad packet from the server: " + reason);
    OnMessage(*message);
  }

  void OnWsMessage(std::string& data, bool text) {
    auto handler = IoHandler();
    try {
      if (text) {
        handler->OnDataRead(std::string_view(data));
      } else {
        handler->OnDataRead(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
      }
    } catch (const std::exception& e) {
      DropLink(std::string("bad message from the server: ") + e.what());
    }
  }

  void OnMessage(Message& m) {
    const uint64_t gen = generation.load();
    if (debug) LogDebug(fmt::format("received {}", Describe(m)));
    std::string reason;
    switch (phase) {
      case Phase::Handshaking: {
        auto reply = ReadHandshakeReply(m, &reason);
        if (!reply) return DropLink("bad handshake reply: " + reason);
        if (!reply->refusal.empty()) {
          auto l = std::move(link);
          l->Close("refused");
          return AttemptFailed(gen, "the server refused the connection: " + reply->refusal);
        }
        if (reply->maxMessageSize > 0) serverMax = static_cast<size_t>(reply->maxMessageSize);
        if (state.load() == State::Reconnecting) {
          phase = Phase::Resuming;
          SendControl(MakeResume(resumeToken));
          return;
        }
        attemptTimer->cancel();
        phase = Phase::Ready;
        state = State::Connected;
        SetDirect(link);
        ClientEvent e;
        e.type = ClientEventType::Connection;
        e.success = true;
        Queue(std::move(e), gen);
        return;
      }
      case Phase::Resuming: {
        auto reply = ReadResumeReply(m, &reason);
        if (!reply) return DropLink("bad resume reply: " + reason);
        attemptTimer->cancel();
        if (!reply->accepted) {
          CloseLink("resume refused");
          return Finish(gen, [&] { Lost(std::string(kReasonUnknown), "the server refused to resume the session", gen); });
        }
        if (!reply->newToken.empty()) resumeToken = reply->newToken;
        phase = Phase::Ready;
        state = State::Connected;
        for (Outgoing& out : held) link->Send(std::move(out.bytes), out.text);
        held.clear();
        heldBytes = 0;
        SetDirect(link);
        ClientEvent e;
        e.type = ClientEventType::ConnectionResume;
        Queue(std::move(e), gen);
        if (udpSocket && udpSocket->open && !datagramStarted) SendDatagramInit(gen);
        return;
      }
      case Phase::Ready: break;
      default: return;
    }
    switch (m.kind) {
      case MessageKind::Login: {
        auto reply = ReadLoginReply(m, &reason);
        if (!reply) return DropLink("bad login reply: " + reason);
        ClientEvent e;
        if (!reply->accepted) {
          e.type = ClientEventType::LoginError;
          e.errorCode = reply->errorCode;
          e.errorMessage = reply->errorMessage;
        } else {
          resumeToken = reply->resumeToken;
          datagramKey = reply->datagramKey;
          inZone = true;
          e.type = ClientEventType::Login;
          e.zone = reply->zone;
          e.user = reply->user;
          e.params = reply->data;  // the token stays here
          if (udpSocket && udpSocket->open && !datagramStarted) SendDatagramInit(gen);
        }
        Queue(std::move(e), gen);
        return;
      }
      case MessageKind::Logout: {
        auto zone = ReadLogoutReply(m, &reason);
        if (!zone) return DropLink("bad logout reply: " + reason);
        inZone = false;
        resumeToken.clear();
        ClientEvent e;
        e.type = ClientEventType::Logout;
        e.zone = *zone;
        Queue(std::move(e), gen);
        return;
      }
      case MessageKind::Extension: {
        auto ext = ReadExtension(m, &reason);
        if (!ext) return DropLink("bad extension response: " + reason);
        ClientEvent e;
        e.type = ClientEventType::ExtensionResponse;
        e.command = std::move(ext->command);
        e.params = std::move(ext->params);
        Queue(std::move(e), gen);
        return;
      }
      case MessageKind::Ping: SendControl(MakePong()); return;
      case MessageKind::Pong: return;
      case MessageKind::Disconnect: {
        auto code = ReadDisconnect(m, &reason);
        if (!code) return DropLink("bad disconnect message: " + reason);
        // The server ended the session: no resume.
        CloseLink("kicked");
        return Finish(gen, [&] { Lost("", fmt::format("the server disconnected with code {}", *code), gen, *code); });
      }
      default:
        if (debug) LogDebug(fmt::format("ignored an unexpected {} message", ToString(m.kind)));
        return;
    }
  }

  void CloseLink(const std::string& reason) {
    SetDirect(nullptr);
    if (!link) return;
    auto l = std::move(link);
    l->Close(reason);
  }

  // The connection is over for good: state, zone, channel and timers end; `report`
  // queues the last event.
  template <class F>
  void Finish(uint64_t gen, F report) {
    if (gen != generation.load()) return;
    {
      // Under the lock, so a request sent after this is seen as undelivered by Enqueue.
      std::lock_guard lock(outMutex);
      state = State::Closed;
      for (Outgoing& out : held) {
        if (out.request) undelivered.push_back(std::move(*out.request));
      }
      std::erase_if(outbox, [&](Outgoing& out) {
        if (out.generation != gen) return false;
        if (out.request) undelivered.push_back(std::move(*out.request));
        return true;
      });
    }
    inZone = false;
    phase = Phase::None;
    resumeToken.clear();
    held.clear();
    heldBytes = 0;
    if (retryTimer) retryTimer->cancel();
    if (attemptTimer) attemptTimer->cancel();
    CloseDatagram();
    report();
  }

  void OnLinkClosed(const std::string& reason, uint64_t gen) {
    SetDirect(nullptr);
    link.reset();
    switch (phase) {
      case Phase::Opening:
      case Phase::Handshaking:
      case Phase::Resuming: return AttemptFailed(gen, reason);
      case Phase::Ready: return Dropped(reason, gen);
      case Phase::None: return;
    }
  }

  void Dropped(const std::string& reason, uint64_t gen) {
    phase = Phase::None;
    const bool resumable = !std::exchange(badData, false);
    if (resumable && inZone && !resumeToken.empty() && settings.reconnectGraceSeconds > 0) {
      state = State::Reconnecting;
      graceDeadline = Clock::now() + Seconds(settings.reconnectGraceSeconds);
      if (debug) LogDebug("connection dropped (" + reason + "), trying to resume");
      ClientEvent e;
      e.type = ClientEventType::ConnectionRetry;
      e.detail = reason;
      Queue(std::move(e), gen);
      return Attempt(gen);
    }
    Finish(gen, [&] { Lost(std::string(kReasonUnknown), reason, gen); });
  }

  void AttemptFailed(uint64_t gen, const std::string& reason) {
    if (gen != generation.load()) return;
    attemptTimer->cancel();
    SetDirect(nullptr);
    link.reset();
    if (state.load() == State::Reconnecting) {
      phase = Phase::None;
      if (Clock::now() + Seconds(settings.reconnectRetrySeconds) >= graceDeadline) {
        return Finish(gen, [&] {
          Lost(std::string(kReasonUnknown), "the session could not be resumed in time: " + reason, gen);
        });
      }
      if (debug) LogDebug("reconnection failed (" + reason + "), retrying");
      retryTimer->expires_after(Seconds(settings.reconnectRetrySeconds));
      retryTimer->async_wait([self = shared_from_this(), gen](error_code ec) {
        if (!ec) self->Attempt(gen);
      });
      return;
    }
    Finish(gen, [&] {
      ClientEvent e;
      e.type = ClientEventType::Connection;
      e.success = false;
      e.errorMessage = reason;
      Queue(std::move(e), gen);
    });
  }

  // ==== datagrams (I/O thread) ==================================================

  void OpenDatagram(uint64_t gen, std::string udpHost, int udpPort) {
    if (gen != generation.load()) return;
    CloseDatagram();
    auto u = std::make_shared<Udp>(io.Context());
    u->where = fmt::format("{}:{}", udpHost, udpPort);
    udpSocket = u;
    auto resolver = std::make_shared<udp::resolver>(io.Context());
    resolver->async_resolve(udpHost, std::to_string(udpPort),
                            [self = shared_from_this(), u, gen, resolver](error_code ec, udp::resolver::results_type r) {
                              if (gen != self->generation.load() || self->udpSocket != u) return;
                              if (!ec && !r.empty()) {
                                u->socket.open(r.begin()->endpoint().protocol(), ec);
                                if (!ec) u->socket.connect(*r.begin(), ec);
                              } else if (!ec) {
                                ec = asio::error::host_not_found;
                              }
                              if (ec) {
                                engine::Log::Error("socket client: datagram channel to " + u->where + ": " + ec.message());
                                return;
                              }
                              u->open = true;
                              self->ReceiveDatagram(u);
                              if (self->inZone && self->phase == Phase::Ready) self->SendDatagramInit(gen);
                            });
  }

  void CloseDatagram() {
    datagramStarted = false;
    if (!udpSocket) return;
    error_code ignored;
    udpSocket->initTimer.cancel();
    udpSocket->socket.close(ignored);
    udpSocket->open = false;
    udpSocket.reset();
  }

  void ReceiveDatagram(const std::shared_ptr<Udp>& u) {
    u->socket.async_receive(asio::buffer(u->buffer), [self = shared_from_this(), u](error_code ec, size_t n) {
      if (ec == asio::error::operation_aborted || self->udpSocket != u) return;
      if (!ec) {
        std::vector<uint8_t> datagram(u->buffer.begin(), u->buffer.begin() + static_cast<std::ptrdiff_t>(n));
        auto manager = self->Datagram();
        DatagramReceiver receiver = manager ? manager->Receiver() : nullptr;
        try {
          if (receiver) receiver(datagram);
        } catch (const std::exception& e) {
          engine::Log::Error(std::string("socket client: datagram receiver failed: ") + e.what());
        }
      }
      // An ICMP error on a connected UDP socket surfaces here; the channel goes on.
      self->ReceiveDatagram(u);
    });
  }

  // The library's own receiver: the one a filter hands datagrams on to.
  void OnDatagram(std::vector<uint8_t>& bytes) {
    DatagramView view;
    if (PacketError error = ReadDatagram(bytes, view); error != PacketError::None) {
      engine::Log::Warning(fmt::format("socket client: datagram dropped: {} ({} bytes)", ToString(error), bytes.size()));
      return;
    }
    PacketBuffer payload{std::vector<uint8_t>(view.payload.begin(), view.payload.end()), view.header.compressed};
    std::shared_ptr<PacketCipher> cipher = view.header.encrypted ? packetHandler.Cipher() : nullptr;
    std::string reason;
    auto message = OpenMessage(view.header, payload, cipher.get(), {.maxBytes = settings.maxMessageSize}, &reason);
    if (!message) {
      engine::Log::Warning("socket client: datagram dropped: " + reason);
      return;
    }
    const uint64_t gen = generation.load();
    if (message->kind == MessageKind::DatagramInit) {
      auto ok = ReadDatagramInitReply(*message, &reason);
      if (ok && *ok && !datagramStarted.exchange(true)) {
        if (udpSocket) udpSocket->initTimer.cancel();
        ClientEvent e;
        e.type = ClientEventType::DatagramStarted;
        Queue(std::move(e), gen);
      } else if (ok && !*ok) {
        engine::Log::Error("socket client: the server refused the datagram channel");
        if (udpSocket) udpSocket->initTimer.cancel();
      }
      return;
    }
    auto ext = ReadExtension(*message, &reason);
    if (!ext) {
      engine::Log::Warning("socket client: datagram dropped: " + reason);
      return;
    }
    ClientEvent e;
    e.type = ClientEventType::ExtensionResponse;
    e.command = std::move(ext->command);
    e.params = std::move(ext->params);
    e.datagram = true;
    Queue(std::move(e), gen);
  }

  std::vector<uint8_t> FrameForDatagram(Message message) {
    message.datagramKey = datagramKey;
    std::shared_ptr<PacketCipher> cipher;
    FrameSettings framing{.compressionThreshold = threshold.load(), .maxMessageSize = MaxMessageSize(),
                          .cipher = SendCipher(cipher)};
    std::vector<uint8_t> bytes;
    std::string error = FrameDatagram(message, framing, bytes);
    if (!error.empty()) throw CodecError(error);
    return bytes;
  }

  void SendDatagramInit(uint64_t gen) {
    auto u = udpSocket;
    if (!u || !u->open || datagramStarted) return;
    if (u->initTries >= kDatagramInitTries) {
      engine::Log::Error("socket client: no answer on the datagram channel from " + u->where);
      return;
    }
    ++u->initTries;
    try {
      SendDatagramNow(FrameForDatagram(MakeDatagramInit(datagramKey)));
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("socket client: datagram init: ") + e.what());
      return;
    }
    u->initTimer.expires_after(kDatagramInitInterval);
    u->initTimer.async_wait([self = shared_from_this(), gen](error_code ec) {
      if (!ec) self->SendDatagramInit(gen);
    });
  }

  void SendDatagramNow(std::vector<uint8_t> bytes) {
    auto u = udpSocket;
    if (!u || !u->open) return;
    auto buffer = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
    u->socket.async_send(asio::buffer(*buffer), [buffer, where = u->where](error_code ec, size_t) {
      if (ec && ec != asio::error::operation_aborted) {
        engine::Log::Warning("socket client: datagram to " + where + " not sent: " + ec.message());
      }
    });
  }

  // ==== shutdown ================================================================

  void Shutdown() {
    assert(!io.InThread() && "a client is not destroyed from its own I/O thread");
    shutdown = true;
    {
      std::lock_guard lock(eventsMutex);
      generation++;
      events.clear();
    }
    std::promise<void> done;
    // Everything that lives on the I/O context goes before the context does.
    io.Post([this, &done] {
      CloseLink("client destroyed");
      CloseDatagram();
      phase = Phase::None;
      held.clear();
      retryTimer.reset();
      attemptTimer.reset();
      done.set_value();
    });
    done.get_future().wait();
    // Pending handlers end now that their sockets and timers are gone, and let go of
    // their hold on this core.
    io.Drain(std::chrono::seconds(2));
  }
};

// ==== the main-thread face =====================================================

Client::Client(bool debug, ClientSettings settings) : core_(std::make_shared<Core>(debug, std::move(settings))) {
  if (core_->settings.transport == Transport::WebSocket) {
    core_->ioHandler = std::make_shared<StandardWsIoHandler>(*core_);
  }
}

Client::~Client() { core_->Shutdown(); }

int Client::AddEventListener(ClientEventType type, Listener listener) {
  auto entry = std::make_shared<Core::ListenerEntry>();
  entry->id = core_->nextListenerId++;
  entry->type = type;
  entry->listener = std::move(listener);
  core_->listeners.push_back(entry);
  return entry->id;
}

void Client::RemoveEventListener(int id) {
  auto& all = core_->listeners;
  for (auto it = all.begin(); it != all.end(); ++it) {
    if ((*it)->id == id) {
      (*it)->active = false;
      all.erase(it);
      return;
    }
  }
}

void Client::RemoveAllEventListeners() {
  for (auto& entry : core_->listeners) entry->active = false;
  core_->listeners.clear();
}

void Client::ProcessEvents() {
  // Checked before the core is pinned: a caller polling every frame must not write
  // the count the I/O thread also changes.
  if (!core_->hasEvents.load(std::memory_order_acquire) || core_->dispatching) return;
  // A listener may destroy this client; the core lives on until the loop ends.
  std::shared_ptr<Core> core = core_;
  std::vector<ClientEvent> batch;
  {
    std::lock_guard lock(core->eventsMutex);
    batch.swap(core->events);
    core->hasEvents.store(false, std::memory_order_relaxed);
  }
  core->dispatching = true;
  size_t i = 0;
  try {
    for (; i < batch.size() && !core->shutdown; ++i) {
      ClientEvent& e = batch[i];
      if (e.type == ClientEventType::ConnectionLost) {
        if (e.reasonCode >= 0) e.reason = ReasonText(e.reasonCode);
        // Taken now, not when queued: a send that raced the loss is in it too.
        std::lock_guard lock(core->outMutex);
        e.undelivered = std::exchange(core->undelivered, {});
      }
      core->Deliver(e);
    }
  } catch (...) {
    core->dispatching = false;
    // The rest goes out on the next call, ahead of anything newer.
    std::lock_guard lock(core->eventsMutex);
    core->events.insert(core->events.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                        std::make_move_iterator(batch.end()));
    core->hasEvents.store(!core->events.empty(), std::memory_order_release);
    throw;
  }
  core->dispatching = false;
}

void Client::Connect(const std::string& host, int port) {
  uint64_t gen = 0;
  {
    std::lock_guard lock(core_->eventsMutex);
    gen = ++core_->generation;
  }
  core_->SetDirect(nullptr);
  core_->state = State::Connecting;
  core_->inZone = false;
  core_->serverMax = 0;
  if (core_->debug) core_->LogDebug(fmt::format("connecting to {}:{}", host, port));
  auto core = core_;
  core_->io.Post([core, gen, host, port] {
    core->CloseLink("reconnected elsewhere");
    core->CloseDatagram();
    core->host = host;
    core->port = port;
    core->Start(gen);
  });
}

void Client::Disconnect() {
  core_->SetDirect(nullptr);
  State was = core_->state.load();
  {
    std::lock_guard lock(core_->eventsMutex);
    ++core_->generation;
    core_->state = State::Closed;
    core_->inZone = false;
    core_->datagramStarted = false;
    ClientEvent e;
    if (was == State::Connected || was == State::Reconnecting) {
      e.type = ClientEventType::ConnectionLost;
      e.reason = std::string(kReasonManual);
      e.detail = "disconnected by the client";
      core_->events.push_back(std::move(e));
      core_->hasEvents = true;
    } else if (was == State::Connecting) {
      e.type = ClientEventType::Connection;
      e.errorMessage = "connection cancelled";
      core_->events.push_back(std::move(e));
      core_->hasEvents = true;
    }
  }
  auto core = core_;
  core_->io.Post([core] {
    core->CloseLink("disconnected");
    core->CloseDatagram();
    core->phase = Phase::None;
    core->resumeToken.clear();
    core->held.clear();
    core->heldBytes = 0;
    if (core->retryTimer) core->retryTimer->cancel();
    if (core->attemptTimer) core->attemptTimer->cancel();
  });
}

bool Client::IsConnected() const {
  State s = core_->state.load();
  return s == State::Connected || s == State::Reconnecting;
}
bool Client::IsConnecting() const { return core_->state.load() == State::Connecting; }
bool Client::InZone() const { return core_->inZone.load() && IsConnected(); }
bool Client::IsReconnecting() const { return core_->state.load() == State::Reconnecting; }
bool Client::Debug() const { return core_->debug; }

void Client::Login(const std::string& zone, const std::string& user, const std::string& password,
                   DataObjectPtr params) {
  if (!IsConnected()) {
    engine::Log::Warning("socket client: login while not connected is ignored");
    return;
  }
  core_->SendMessage(MakeLogin({zone, user, password, params ? params : DataObject::Make()}));
}

void Client::Logout() {
  if (!IsConnected()) return;
  core_->SendMessage(MakeLogout());
}

void Client::SendExtension(const std::string& command, DataObjectPtr params, bool datagram) {
  if (!IsConnected()) {
    engine::Log::Warning("socket client: extension request \"" + command + "\" while not connected is ignored");
    return;
  }
  Message m = MakeExtension(command, params);
  if (datagram && core_->datagramStarted) {
    std::vector<uint8_t> bytes = core_->FrameForDatagram(m);
    if (bytes.size() <= kMaxDatagram) {
      if (core_->debug) core_->LogDebug(fmt::format("send datagram {}", Describe(m)));
      core_->Enqueue({std::move(bytes), false, true, core_->generation.load()});
      return;
    }
    // Too large for one datagram: the connection carries it instead.
  }
  core_->sending = UndeliveredRequest{command, params ? std::move(params) : DataObject::Make()};
  try {
    core_->SendMessage(m);
  } catch (...) {
    core_->sending.reset();
    throw;
  }
  core_->sending.reset();
}

std::vector<UndeliveredRequest> Client::TakeUndelivered() {
  std::lock_guard lock(core_->outMutex);
  return std::exchange(core_->undelivered, {});
}

void Client::SetCompressionThreshold(size_t bytes) { core_->threshold = bytes; }
size_t Client::CompressionThreshold() const { return core_->threshold.load(); }
void Client::SetCryptoKey(std::optional<CryptoKey> key) { core_->hasKey = key.has_value(); }
bool Client::HasCryptoKey() const { return core_->hasKey.load(); }

bool Client::DatagramAvailable() const { return IsConnected(); }
bool Client::DatagramStarted() const { return core_->datagramStarted.load(); }

void Client::StartDatagram(const std::string& host, int port) {
  if (!IsConnected()) {
    engine::Log::Warning("socket client: the datagram channel needs a connection");
    return;
  }
  auto manager = std::make_shared<DatagramManager>();
  std::weak_ptr<Core> weak = core_;
  manager->SetReceiver([weak](std::vector<uint8_t>& datagram) {
    if (auto core = weak.lock()) core->OnDatagram(datagram);
  });
  {
    std::lock_guard lock(core_->engineMutex);
    core_->datagram = manager;
  }
  auto core = core_;
  uint64_t gen = core_->generation.load();
  core_->io.Post([core, gen, host, port] { core->OpenDatagram(gen, host, port); });
}

void Client::DisconnectDatagram() {
  {
    std::lock_guard lock(core_->engineMutex);
    core_->datagram.reset();
  }
  core_->datagramStarted = false;
  auto core = core_;
  core_->io.Post([core] { core->CloseDatagram(); });
}

SocketEngine& Client::Engine() { return *core_; }
const ClientSettings& Client::Settings() const { return core_->settings; }

std::vector<std::string> Client::DisconnectionReasons() {
  std::lock_guard lock(ReasonsMutex());
  return Reasons();
}

void Client::SetDisconnectionReasons(std::vector<std::string> reasons) {
  std::lock_guard lock(ReasonsMutex());
  Reasons() = std::move(reasons);
}

std::string Client::ReasonText(int code) {
  std::lock_guard lock(ReasonsMutex());
  const auto& reasons = Reasons();
  if (code < 0 || static_cast<size_t>(code) >= reasons.size()) return std::string(kReasonUnknown);
  return reasons[static_cast<size_t>(code)];
}

}  // namespace net
