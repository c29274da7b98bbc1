// platform/net/client_connection.cpp
// The client's connection, on the I/O thread: each attempt resolves, connects and
// layers TLS and the web socket as the settings ask, then handshakes; a drop inside a
// session starts the short reconnection, whose attempts resume the session by its
// token until the grace window ends. Messages the server sends are read here.
#include "fmt/format.h"
#include "platform/engine/log.h"
#include "platform/net/detail/client_core.h"
#include "platform/net/detail/tls.h"

namespace net {

using namespace detail;

void Client::Core::ReceiveEnvelope(const DataObject& envelope) {
  std::string reason;
  auto message = FromEnvelope(envelope, &reason);
  if (!message) throw CodecError("bad message: " + reason);
  auto self = shared_from_this();
  io.Dispatch([self, m = std::move(*message)]() mutable { self->OnMessage(m); });
}

void Client::Core::Start(uint64_t gen) {
  if (gen != generation.load()) return;
  retryTimer = std::make_unique<ClockTimer>(io.Context().get_executor(), clock);
  attemptTimer = std::make_unique<ClockTimer>(io.Context().get_executor(), clock);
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

void Client::Core::Attempt(uint64_t gen) {
  if (gen != generation.load()) return;
  double limit = settings.connectTimeoutSeconds;
  if (state.load() == State::Reconnecting) {
    auto left = std::chrono::duration<double>(graceDeadline - clock->Now()).count();
    if (left <= 0) {
      return Finish(gen, [&] { Lost(std::string(kReasonUnknown), "the session could not be resumed in time", gen); });
    }
    limit = std::min(limit, left);
  }
  phase = Phase::Opening;
  badData = false;
  attemptTimer->After(Seconds(limit), [weak = weak_from_this(), gen] {
    auto self = weak.lock();
    if (!self || gen != self->generation.load()) return;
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

// Resolve, connect, then the TLS and web-socket handshakes as the link needs.
template <class L>
void Client::Core::Open(std::shared_ptr<L> l, uint64_t gen) {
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
void Client::Core::SecureLayer(std::shared_ptr<L> l, uint64_t gen) {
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
void Client::Core::WebSocketLayer(std::shared_ptr<L> l, uint64_t gen) {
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

void Client::Core::OpenFailed(const std::shared_ptr<Link>& l, uint64_t gen, const std::string& reason) {
  SetDirect(nullptr);
  link.reset();
  l->Close(reason);
  AttemptFailed(gen, reason);
}

void Client::Core::Opened(const std::shared_ptr<Link>& l, uint64_t gen) {
  std::weak_ptr<Core> weak = shared_from_this();
  Link* raw = l.get();
  Link::Events events;
  events.onPacket = [weak, raw, gen](FrameReader::Frame& frame) {
    if (auto self = weak.lock(); self && self->Current(raw, gen)) {
      self->reading = true;
      self->OnPacket(frame);
    }
  };
  events.onMessage = [weak, raw, gen](std::string& data, bool text) {
    if (auto self = weak.lock(); self && self->Current(raw, gen)) {
      self->reading = true;
      self->OnWsMessage(data, text);
    }
  };
  // The events of a read's packets reach the main thread together when it ends.
  events.onReadEnd = [weak] {
    if (auto self = weak.lock()) {
      self->reading = false;
      self->HandOver();
    }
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
void Client::Core::SendControl(const Message& message) {
  try {
    SendMessage(message);
  } catch (const std::exception& e) {
    DropLink(std::string("cannot send ") + std::string(ToString(message.kind)) + ": " + e.what());
  }
}

// For what the server sent that cannot be read: the session ends, unresumed, since a
// resume would most likely meet the same bytes again.
void Client::Core::DropLink(const std::string& reason) {
  if (debug) LogDebug("dropping the connection: " + reason);
  badData = true;
  if (link) link->Close(reason);  // reaches OnLinkClosed
}

// ==== reading =====================================================================

void Client::Core::OnPacket(FrameReader::Frame& frame) {
  directSpent.store(false, std::memory_order_relaxed);
  // Most packets in a session are plain extension responses: read straight into the
  // event. Anything else, or anything this reader does not take, goes the general way.
  if (phase == Phase::Ready && !frame.header.encrypted && !frame.header.compressed) {
    if (auto ext = DecodeExtension(frame.payload.bytes, {.maxBytes = settings.maxMessageSize})) {
      const uint64_t gen = generation.load();
      if (debug) LogDebug(fmt::format("received {}", Describe(MakeExtension(ext->command, ext->params))));
      return OnExtension(*ext, gen);
    }
  }
  std::shared_ptr<PacketCipher> cipher = frame.header.encrypted ? packetHandler.Cipher() : nullptr;
  std::string reason;
  auto message = OpenMessage(frame.header, frame.payload, cipher.get(), {.maxBytes = settings.maxMessageSize},
                             &reason);
  if (!message) return DropLink("bad packet from the server: " + reason);
  OnMessage(*message);
}

void Client::Core::OnWsMessage(std::string& data, bool text) {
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

void Client::Core::OnMessage(Message& m) {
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
      {
        std::lock_guard lock(outMutex);
        counting = reply->countsRequests;
        stalePongs = 0;
      }
      if (state.load() == State::Reconnecting) {
        phase = Phase::Resuming;
        SendControl(MakeResume(resumeToken));
        return;
      }
      attemptTimer->Cancel();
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
      attemptTimer->Cancel();
      if (!reply->accepted) {
        CloseLink("resume refused");
        return Finish(gen, [&] { Lost(std::string(kReasonUnknown), "the server refused to resume the session", gen); });
      }
      if (!reply->newToken.empty()) resumeToken = reply->newToken;
      phase = Phase::Ready;
      state = State::Connected;
      // The server's count says which of the dropped link's requests it has: the rest
      // go out again. Those it cannot vouch for are in the event (by `undelivered`).
      Settle(reply->received, false);
      ClientEvent e;
      e.type = ClientEventType::ConnectionResume;
      Queue(std::move(e), gen);
      // What was kept goes first, through the same path as the rest, so the link's
      // byte limit and the record of what it took hold for it too.
      {
        std::lock_guard lock(outMutex);
        for (Outgoing& out : held) out.resumed = true;
        outbox.insert(outbox.begin(), std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()));
      }
      held.clear();
      heldBytes = 0;
      Flush();
      if (phase != Phase::Ready) return;  // the link ended at its limit
      SetDirect(link);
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
      {
        // The server read everything before the logout: nothing is left to confirm.
        std::lock_guard lock(outMutex);
        confirmed = sessionSent;
      }
      ClientEvent e;
      e.type = ClientEventType::Logout;
      e.zone = *zone;
      Queue(std::move(e), gen);
      return;
    }
    case MessageKind::Extension: {
      auto ext = ReadExtension(m, &reason);
      if (!ext) return DropLink("bad extension response: " + reason);
      return OnExtension(*ext, gen);
    }
    case MessageKind::Ping: SendControl(MakePong()); return;
    case MessageKind::Pong: {
      auto pong = ReadPong(m, &reason);
      if (!pong) return DropLink("bad pong: " + reason);
      std::lock_guard lock(outMutex);
      if (stalePongs > 0) {
        --stalePongs;
        return;
      }
      pingOut = false;
      if (!counting || !pong->received) return;
      const auto n = static_cast<uint64_t>(*pong->received);
      // Requests at or below the count are let go on the sending thread.
      if (n >= confirmed && n <= sessionSent) confirmed = n;
      return;
    }
    case MessageKind::Disconnect: {
      std::optional<int64_t> received;
      auto code = ReadDisconnect(m, &reason, &received);
      if (!code) return DropLink("bad disconnect message: " + reason);
      // The server ended the session: no resume. Its count says which requests it
      // got; the rest come back undelivered.
      CloseLink("kicked");
      return Finish(
          gen, [&] { Lost("", fmt::format("the server disconnected with code {}", *code), gen, *code); },
          received);
    }
    default:
      if (debug) LogDebug(fmt::format("ignored an unexpected {} message", ToString(m.kind)));
      return;
  }
}

// Made where it waits for the hand-over (this is the I/O thread), not moved there.
void Client::Core::OnExtension(ExtensionMessage& ext, uint64_t gen) {
  HeldEvent& held = heldEvents.emplace_back();
  held.generation = gen;
  held.event.type = ClientEventType::ExtensionResponse;
  held.event.command = std::move(ext.command);
  held.event.params = std::move(ext.params);
  Held();
}

// ==== the end of a link, and the reconnection ===================================

void Client::Core::CloseLink(const std::string& reason) {
  SetDirect(nullptr);
  if (!link) return;
  auto l = std::move(link);
  l->Close(reason);
  Reclaim(*l);
}

// The connection is over for good: state, zone, channel and timers end; `report`
// queues the last event.
template <class F>
void Client::Core::Finish(uint64_t gen, F report, std::optional<int64_t> received) {
  if (gen != generation.load()) return;
  // The dropped link's requests first: they are the oldest.
  Settle(received, true);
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
  if (retryTimer) retryTimer->Cancel();
  if (attemptTimer) attemptTimer->Cancel();
  CloseDatagram();
  report();
}

void Client::Core::OnLinkClosed(const std::string& reason, uint64_t gen) {
  SetDirect(nullptr);
  Reclaim(*link);
  link.reset();
  switch (phase) {
    case Phase::Opening:
    case Phase::Handshaking:
    case Phase::Resuming: return AttemptFailed(gen, reason);
    case Phase::Ready: return Dropped(reason, gen);
    case Phase::None: return;
  }
}

void Client::Core::Dropped(const std::string& reason, uint64_t gen) {
  phase = Phase::None;
  const bool resumable = !std::exchange(badData, false);
  if (resumable && inZone && !resumeToken.empty() && settings.reconnectGraceSeconds > 0) {
    state = State::Reconnecting;
    graceDeadline = clock->Now() + Seconds(settings.reconnectGraceSeconds);
    if (debug) LogDebug("connection dropped (" + reason + "), trying to resume");
    ClientEvent e;
    e.type = ClientEventType::ConnectionRetry;
    e.detail = reason;
    Queue(std::move(e), gen);
    return Attempt(gen);
  }
  Finish(gen, [&] { Lost(std::string(kReasonUnknown), reason, gen); });
}

void Client::Core::AttemptFailed(uint64_t gen, const std::string& reason) {
  if (gen != generation.load()) return;
  attemptTimer->Cancel();
  SetDirect(nullptr);
  link.reset();
  if (state.load() == State::Reconnecting) {
    phase = Phase::None;
    if (clock->Now() + Seconds(settings.reconnectRetrySeconds) >= graceDeadline) {
      return Finish(gen, [&] {
        Lost(std::string(kReasonUnknown), "the session could not be resumed in time: " + reason, gen);
      });
    }
    if (debug) LogDebug("reconnection failed (" + reason + "), retrying");
    retryTimer->After(Seconds(settings.reconnectRetrySeconds), [weak = weak_from_this(), gen] {
      if (auto self = weak.lock()) self->Attempt(gen);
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

}  // namespace net
