// platform/net/server/message_server.cpp
#include "platform/net/server/message_server.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <future>
#include <map>
#include <utility>

#include "fmt/format.h"
#include "platform/engine/log.h"
#include "platform/net/detail/link.h"
#include "platform/net/detail/tls.h"
#include "platform/net/io_thread.h"
#include "platform/net/server/reasoned_close.h"
#include "platform/net/ws_codec.h"
#include "util/security/base64.h"

namespace net {

using namespace detail;

namespace {

class Connection;

// From PEM files; nothing, with the reason, when they do not load.
std::shared_ptr<ssl::context> MakeServerTls(const std::string& certificateFile, const std::string& privateKeyFile,
                                            std::string* error) {
  auto context = MakeTls(ssl::context::tls_server);
  error_code ec;
  context->use_certificate_chain_file(certificateFile, ec);
  if (ec) {
    if (error) *error = "certificate " + certificateFile + ": " + ec.message();
    return nullptr;
  }
  context->use_private_key_file(privateKeyFile, ssl::context::pem, ec);
  if (ec) {
    if (error) *error = "private key " + privateKeyFile + ": " + ec.message();
    return nullptr;
  }
  return context;
}

// The web-socket streams of a server: the layer under them gives a reason to the
// Close frames the library sends on its own.
using WsStream = websocket::stream<ReasonedClose<tcp::socket>>;
using WssStream = websocket::stream<ReasonedClose<ssl::stream<tcp::socket>>>;

// The reasons of the Close frames the web-socket library sends when it fails a
// connection itself; its answer to the peer's own Close goes as it is.
template <class Ws>
void GiveCloseReasons(Ws& ws, size_t maxMessageSize) {
  ws.next_layer().SetReasons([&ws, maxMessageSize](uint16_t code) -> std::string {
    if (ws.is_open() || ws.reason().code != websocket::close_code::none) return "";
    switch (code) {
      case kWsCloseProtocolError: return "a frame that breaks the web-socket protocol";
      case kWsCloseInvalidPayload: return "text that is not UTF-8";
      case kWsCloseTooBig: return fmt::format("web-socket message over the limit of {} bytes", maxMessageSize);
      default: return "";
    }
  });
}

// The key of an upgrade: Base64 of exactly 16 bytes.
bool IsWebSocketKey(std::string_view key) {
  auto bytes = zorv::security::base64::Decode(key, nullptr, false);
  return bytes && bytes->size() == 16;
}

}  // namespace

struct MessageServer::Impl {
  ServerSettings settings;
  ServerHandler handler;
  std::shared_ptr<ssl::context> tls;
  std::unique_ptr<tcp::acceptor> acceptor;  // I/O thread
  std::atomic<uint16_t> port{0};
  std::atomic<size_t> open{0};  // accepted and not yet closed, handshaking included
  std::map<uint64_t, std::shared_ptr<Connection>> connections;  // I/O thread
  uint64_t nextId = 1;
  bool stopping = false;  // I/O thread
  // Connection handles reach the server through this, so they may outlive it.
  std::weak_ptr<Impl> self;
  IoThread io{"server"};

  // Runs on the I/O thread and waits for it.
  template <class F>
  auto Sync(F f) -> decltype(f()) {
    if (io.InThread()) return f();
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto done = task.get_future();
    io.Post([&task] { task(); });
    return done.get();
  }

  bool Bind(std::string* error);
  void Accept();
  void Open(tcp::socket socket);
  template <class L>
  void AcceptWebSocket(std::shared_ptr<L> link, const char* kind);
  void Begin(std::shared_ptr<Link> link, const char* kind);
  void OnPacket(const std::shared_ptr<Connection>& c, const FrameReader::FrameView& frame);
  void OnWsMessage(const std::shared_ptr<Connection>& c, std::string& data, bool text);
  void Deliver(const std::shared_ptr<Connection>& c, Message& message);
  void Drop(Connection& c, const std::string& reason);
  void DropWs(Connection& c, uint16_t code, const std::string& reason);
  void OnClosed(const std::shared_ptr<Connection>& c, const std::string& reason);
  void Shutdown();
  LinkLimits Limits() const { return {settings.maxMessageSize, settings.maxPendingBytes}; }
};

namespace {

// The server whose packet handler this thread is in, if any: a connection of that
// server sending from inside it knows, without taking hold of it, that the server is
// alive and this is its I/O thread.
thread_local const MessageServer::Impl* tHandling = nullptr;

class Handling {
 public:
  explicit Handling(const MessageServer::Impl* server) : previous_(std::exchange(tHandling, server)) {}
  ~Handling() { tHandling = previous_; }
  Handling(const Handling&) = delete;
  Handling& operator=(const Handling&) = delete;

 private:
  const MessageServer::Impl* previous_;
};

class Connection final : public ServerConnection, public std::enable_shared_from_this<Connection> {
 public:
  Connection(MessageServer::Impl* server, std::weak_ptr<MessageServer::Impl> owner, uint64_t id, std::string name,
             std::shared_ptr<Link> link)
      : server_(server), owner_(std::move(owner)), id_(id), name_(std::move(name)), link_(std::move(link)) {}

  uint64_t Id() const override { return id_; }
  std::string Name() const override { return name_; }
  bool IsOpen() const override { return open_.load(); }
  void SetContext(std::shared_ptr<void> context) override { context_ = std::move(context); }
  const std::shared_ptr<void>& Context() const override { return context_; }

  void Send(const Message& message) override {
    auto owner = owner_.lock();
    if (!owner || !open_) return;
    if (owner->io.InThread()) return SendNow(message);
    // Encoded now, so the caller may change its objects at once.
    std::vector<uint8_t> body;
    if (EncodeMessage(message, body, {.maxBytes = server_->settings.maxMessageSize}) != DataError::None) {
      return Failed(message.kind, "cannot encode");
    }
    owner->io.Post([self = shared_from_this(), body = std::move(body)] {
      std::string reason;
      auto copy = DecodeMessage(body, {.maxBytes = SIZE_MAX}, &reason);
      if (copy) self->SendNow(*copy);
    });
  }

  void SendExtension(std::string_view command, const DataObjectPtr& params) override {
    const bool handling = tHandling == server_;
    std::shared_ptr<MessageServer::Impl> owner;
    if (!handling) {
      owner = owner_.lock();
      if (!owner) return;
    }
    // A handle kept from a server gone is closed: it stops here, whatever server
    // this thread is handling for.
    if (!open_) return;
    // Not held: nothing below lets go of the link before it is last used (a Flush
    // holds its own).
    Link* link = link_.get();
    if (!params || !(handling || owner->io.InThread()) || !link || link->IsWebSocket()) {
      return Send(MakeExtension(command, params));
    }
    if (!link->IsOpen()) return;
    std::string error = FrameExtension(command, *params, Framing(), batch_);
    if (!error.empty()) return Failed(MessageKind::Extension, error);
    Queued(*link);
  }

  void Close() override {
    auto owner = owner_.lock();
    if (!owner) return;
    owner->io.Dispatch([self = shared_from_this()] {
      self->Flush();
      if (auto link = self->link_) link->CloseAfterWrites("closed by server");
    });
  }

  void CloseWithReason(uint16_t code, const std::string& reason) override {
    auto owner = owner_.lock();
    if (!owner) return;
    owner->io.Dispatch([self = shared_from_this(), code, reason] {
      self->Flush();
      if (auto link = self->link_) link->CloseAfterWrites(reason, code);
    });
  }

  void Abort(const std::string& reason) override {
    auto owner = owner_.lock();
    if (!owner) return;
    owner->io.Dispatch([self = shared_from_this(), reason] {
      if (auto link = self->link_) link->Close(reason);
    });
  }

  // I/O thread from here on.
  void SendNow(const Message& message) {
    // Held here: a send that overflows closes the link, which lets go of link_.
    std::shared_ptr<Link> link = link_;
    if (!link || !link->IsOpen()) return;
    const ServerSettings& s = server_->settings;
    if (link->IsWebSocket() && lastText_) {
      std::string json;
      DataError error = EncodeJson(*ToEnvelope(message), json, {.maxBytes = s.maxMessageSize});
      if (error != DataError::None) return Failed(message.kind, ToString(error));
      link->Send(std::vector<uint8_t>(json.begin(), json.end()), true);
      return;
    }
    std::string error = FrameMessage(message, Framing(), batch_);
    if (!error.empty()) return Failed(message.kind, error);
    Queued(*link);
  }

  // The packets of one read are being handled: what is sent waits in batch_ until
  // the read ends. Stream links only; a web-socket message is a write of its own.
  void BeginBatch() {
    if (Link* link = link_.get(); link && !link->IsWebSocket()) batching_ = true;
  }
  // Hands the framed bytes to the link, in one piece.
  void Flush() {
    batching_ = false;
    if (batch_.empty()) return;
    std::vector<uint8_t> bytes;
    bytes.swap(batch_);
    // The next batch starts with room for one like this, within reason.
    batch_.reserve(std::min(bytes.size(), kReadChunk));
    // Held here: a send over the limit closes the link, which lets go of link_.
    if (std::shared_ptr<Link> link = link_) link->Send(std::move(bytes), false);
  }

  // I/O thread; null once closed.
  Link* link() { return link_.get(); }
  // The link belongs to the server's I/O context: a handle kept after the server is
  // gone must not hold it.
  void MarkClosed() {
    open_ = false;
    link_.reset();
    batching_ = false;
    std::vector<uint8_t>().swap(batch_);
    context_.reset();  // it may hold this handle
  }
  bool lastEncrypted_ = false;
  bool lastText_ = true;
  bool announced_ = false;  // the open handler has seen it

 private:
  FrameSettings Framing() const {
    const ServerSettings& s = server_->settings;
    return {.compressionThreshold = s.compressionThreshold,
            .maxMessageSize = s.maxMessageSize,
            .cipher = lastEncrypted_ ? s.cipher.get() : nullptr};
  }
  // A frame was appended to batch_: it waits for the end of the read, unless the
  // link's byte limit is crossed (the link closes then, as a single send over it would).
  void Queued(Link& link) {
    if (!batching_ || batch_.size() + link.PendingBytes() > server_->settings.maxPendingBytes) Flush();
  }
  void Failed(MessageKind kind, std::string_view why) {
    engine::Log::Error(fmt::format("{}: {} message not sent: {}", name_, ToString(kind), why));
  }

  MessageServer::Impl* server_;
  std::weak_ptr<MessageServer::Impl> owner_;
  uint64_t id_;
  std::string name_;
  std::shared_ptr<Link> link_;
  std::atomic<bool> open_{true};
  std::vector<uint8_t> batch_;  // framed, not yet handed to the link
  bool batching_ = false;
  std::shared_ptr<void> context_;
};

// The handler must not break a connection's read loop: a throw drops that connection.
template <class F>
bool Guarded(Connection& c, F f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    engine::Log::Error(fmt::format("{}: handler failed: {}", c.Name(), e.what()));
  } catch (...) {
    engine::Log::Error(fmt::format("{}: handler failed", c.Name()));
  }
  if (Link* link = c.link()) link->Close("handler failed");
  return false;
}

}  // namespace

MessageServer::MessageServer(ServerSettings settings, ServerHandler handler) : impl_(std::make_shared<Impl>()) {
  impl_->settings = std::move(settings);
  impl_->handler = std::move(handler);
  impl_->self = impl_;
}

MessageServer::~MessageServer() { impl_->Shutdown(); }

bool MessageServer::Start(std::string* error) {
  const ServerSettings& s = impl_->settings;
  if (s.tls && !impl_->tls) {
    impl_->tls = MakeServerTls(s.certificateFile, s.privateKeyFile, error);
    if (!impl_->tls) return false;
  }
  return Listen(error);
}

uint16_t MessageServer::Port() const { return impl_->port.load(); }

bool MessageServer::Listen(std::string* error) {
  return impl_->Sync([&] { return impl_->Bind(error); });
}

void MessageServer::StopListening() {
  impl_->Sync([this] {
    if (impl_->acceptor) {
      error_code ignored;
      impl_->acceptor->close(ignored);
      impl_->acceptor.reset();
    }
  });
}

void MessageServer::CloseAll(const std::string& reason) {
  impl_->Sync([&] {
    auto all = impl_->connections;  // closing edits the map
    for (auto& [id, c] : all) {
      if (Link* link = c->link()) link->Close(reason);
    }
  });
}

size_t MessageServer::ConnectionCount() const { return impl_->open.load(); }

bool MessageServer::Impl::Bind(std::string* error) {
  if (acceptor) return true;
  error_code ec;
  auto address = asio::ip::make_address(settings.host, ec);
  if (ec) {
    if (error) *error = "bad listen address " + settings.host;
    return false;
  }
  // Listening again takes the port picked the first time.
  tcp::endpoint endpoint(address, port ? port.load() : settings.port);
  auto a = std::make_unique<tcp::acceptor>(io.Context());
  a->open(endpoint.protocol(), ec);
  if (!ec) a->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) a->bind(endpoint, ec);
  if (!ec) a->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (error) *error = fmt::format("cannot listen on {}:{}: {}", settings.host, endpoint.port(), ec.message());
    return false;
  }
  port = a->local_endpoint().port();
  acceptor = std::move(a);
  Accept();
  return true;
}

void MessageServer::Impl::Accept() {
  acceptor->async_accept([this, a = acceptor.get()](error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted || !acceptor || acceptor.get() != a) return;
    if (ec) {
      engine::Log::Warning(fmt::format("{} server: accept failed: {}", ToString(settings.transport), ec.message()));
    } else if (open >= settings.maxConnections) {
      engine::Log::Warning(fmt::format("{} server: connection refused, {} open already",
                                       ToString(settings.transport), open.load()));
      socket.close(ec);
    } else {
      socket.set_option(tcp::no_delay(true), ec);
      Open(std::move(socket));
    }
    Accept();
  });
}

void MessageServer::Impl::Open(tcp::socket socket) {
  ++open;
  auto executor = io.Context().get_executor();
  const auto deadline = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(settings.handshakeSeconds));
  if (settings.transport == Transport::Stream && !settings.tls) {
    Begin(std::make_shared<StreamLink<tcp::socket>>(executor, Limits(), std::move(socket)), "tcp");
  } else if (settings.transport == Transport::Stream) {
    auto link = std::make_shared<StreamLink<ssl::stream<tcp::socket>>>(executor, Limits(), std::move(socket), *tls);
    link->SetDeadline(deadline, "TLS handshake timed out");
    link->stream().async_handshake(ssl::stream_base::server, [this, link](error_code ec) {
      if (ec || !link->IsOpen()) {
        engine::Log::Warning(fmt::format("tls {}: handshake failed: {}", link->RemoteAddress(),
                                         ec ? ec.message() : "timed out"));
        link->Close("");
        --open;
        return;
      }
      Begin(link, "tls");
    });
  } else if (!settings.tls) {
    auto link = std::make_shared<WsLink<WsStream>>(executor, Limits(), std::move(socket));
    GiveCloseReasons(link->stream(), settings.maxMessageSize);
    link->SetDeadline(deadline, "web-socket handshake timed out");
    AcceptWebSocket(link, "ws");
  } else {
    auto link = std::make_shared<WsLink<WssStream>>(executor, Limits(), std::move(socket), *tls);
    GiveCloseReasons(link->stream(), settings.maxMessageSize);
    link->SetDeadline(deadline, "TLS handshake timed out");
    link->stream().next_layer().next_layer().async_handshake(ssl::stream_base::server, [this, link](error_code ec) {
      if (ec || !link->IsOpen()) {
        engine::Log::Warning(fmt::format("wss {}: handshake failed: {}", link->RemoteAddress(),
                                         ec ? ec.message() : "timed out"));
        link->Close("");
        --open;
        return;
      }
      AcceptWebSocket(link, "wss");
    });
  }
}

template <class L>
void MessageServer::Impl::AcceptWebSocket(std::shared_ptr<L> link, const char* kind) {
  struct Upgrade {
    beast::flat_buffer buffer;
    http::request<http::empty_body> request;
    http::response<http::string_body> refusal;
  };
  auto upgrade = std::make_shared<Upgrade>();
  http::async_read(link->stream().next_layer(), upgrade->buffer, upgrade->request,
                   [this, link, upgrade, kind](error_code ec, size_t) {
                     const http::request<http::empty_body>& request = upgrade->request;
                     std::string why;
                     http::status status = http::status::bad_request;
                     bool answer = true;
                     if (!link->IsOpen()) {
                       why = "timed out";
                       answer = false;
                     } else if (ec) {
                       why = ec.message();
                       // Something that is not HTTP gets a 400; a peer gone has no one to read it.
                       answer = ec.category() == http::make_error_code(http::error::bad_method).category() &&
                                ec != http::error::end_of_stream && ec != http::error::partial_message;
                     } else if (std::string_view(request.target().data(), request.target().size()) != kWebSocketPath) {
                       why = fmt::format("unknown path {}", std::string(request.target()));
                       status = http::status::not_found;
                     } else if (!websocket::is_upgrade(request)) {
                       why = "not a web-socket upgrade";
                     } else if (auto key = request[http::field::sec_websocket_key];
                                !IsWebSocketKey(std::string_view(key.data(), key.size()))) {
                       why = "Sec-WebSocket-Key is not 16 bytes in Base64";
                     }
                     if (!why.empty()) {
                       engine::Log::Warning(fmt::format("{} {}: handshake failed: {}", kind, link->RemoteAddress(), why));
                       if (!answer) {
                         link->Close("");
                         --open;
                         return;
                       }
                       // A plain HTTP client is told what went wrong before the connection closes.
                       http::response<http::string_body>& res = upgrade->refusal;
                       res.result(status);
                       res.version(ec ? 11 : request.version());
                       res.set(http::field::content_type, "text/plain");
                       res.set(http::field::connection, "close");
                       res.body() = why + "\n";
                       res.prepare_payload();
                       http::async_write(link->stream().next_layer(), res, [this, link, upgrade](error_code, size_t) {
                         link->Close("");
                         --open;
                       });
                       return;
                     }
                     link->stream().async_accept(request, [this, link, kind](error_code ec2) {
                       if (ec2 || !link->IsOpen()) {
                         engine::Log::Warning(fmt::format("{} {}: handshake failed: {}", kind, link->RemoteAddress(),
                                                          ec2 ? ec2.message() : "timed out"));
                         link->Close("");
                         --open;
                         return;
                       }
                       Begin(link, kind);
                     });
                   });
}

void MessageServer::Impl::Begin(std::shared_ptr<Link> link, const char* kind) {
  if (stopping) {
    link->Close("");
    --open;
    return;
  }
  const uint64_t id = nextId++;
  auto c = std::make_shared<Connection>(this, self, id, fmt::format("{} {}", kind, link->RemoteAddress()), link);
  connections[id] = c;
  std::weak_ptr<Connection> weak = c;
  Link::Events events;
  events.onPacketView = [this, weak](const FrameReader::FrameView& frame) {
    if (auto conn = weak.lock()) OnPacket(conn, frame);
  };
  events.onMessage = [this, weak](std::string& data, bool text) {
    if (auto conn = weak.lock()) OnWsMessage(conn, data, text);
  };
  events.onClosed = [this, weak](const std::string& reason) {
    if (auto conn = weak.lock()) OnClosed(conn, reason);
  };
  events.onReadEnd = [weak] {
    if (auto conn = weak.lock()) conn->Flush();
  };
  link->Start(std::move(events));
  // Started first, so whatever the open handler sends or closes is counted; a refused
  // connection is never reported closed.
  c->announced_ = true;
  if (handler.onOpen) {
    bool accepted = false;
    if (!Guarded(*c, [&] { accepted = handler.onOpen(c); }) || !accepted) {
      c->announced_ = false;
      link->Close("refused");
    }
  }
}

void MessageServer::Impl::Drop(Connection& c, const std::string& reason) {
  engine::Log::Warning(fmt::format("{}: dropped: {}", c.Name(), reason));
  if (Link* link = c.link()) link->Close(reason);
}

// A web-socket peer is told why: a Close frame with the code and the reason, after
// the replies already queued; what it sends after that is not read.
void MessageServer::Impl::DropWs(Connection& c, uint16_t code, const std::string& reason) {
  engine::Log::Warning(fmt::format("{}: closing ({}): {}", c.Name(), code, reason));
  if (Link* link = c.link()) link->CloseAfterWrites(reason, code);
}

void MessageServer::Impl::OnPacket(const std::shared_ptr<Connection>& c, const FrameReader::FrameView& frame) {
  Handling handling(this);
  c->BeginBatch();
  c->lastEncrypted_ = frame.header.encrypted;
  // The commonest packet: a plain extension request, read where it lies.
  if (handler.onExtension && !frame.header.encrypted && !frame.header.compressed) {
    if (std::optional<ExtensionMessage> request =
            DecodeExtension(frame.payload, {.maxBytes = settings.maxMessageSize})) {
      Guarded(*c, [&] { handler.onExtension(c, *request); });
      return;
    }
  }
  std::string reason;
  auto message = OpenMessage(frame.header, frame.payload, settings.cipher.get(),
                             {.maxBytes = settings.maxMessageSize}, &reason);
  if (!message) return Drop(*c, "bad packet: " + reason);
  Deliver(c, *message);
}

void MessageServer::Impl::OnWsMessage(const std::shared_ptr<Connection>& c, std::string& data, bool text) {
  c->lastText_ = text;
  // The library lets a few bytes more through, room for a packet's header.
  if (text && data.size() > settings.maxMessageSize) {
    return DropWs(*c, kWsCloseTooBig, MessageTooBigError(data.size(), settings.maxMessageSize));
  }
  std::string reason;
  std::optional<Message> message;
  if (text) {
    message = ParseWsText(data, settings.maxMessageSize, &reason);
  } else {
    PacketHeader header;
    PacketBuffer payload;
    auto bytes = std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (PacketError error = SplitPacket(bytes, header, payload); error != PacketError::None) {
      // Not a packet at all: binary data of a kind the protocol does not take.
      return DropWs(*c, kWsCloseUnsupportedData, fmt::format("bad packet: {}", ToString(error)));
    }
    c->lastEncrypted_ = header.encrypted;
    message = OpenMessage(header, payload, settings.cipher.get(), {.maxBytes = settings.maxMessageSize}, &reason);
  }
  if (!message) return DropWs(*c, kWsCloseInvalidPayload, "bad message: " + reason);
  Deliver(c, *message);
}

void MessageServer::Impl::Deliver(const std::shared_ptr<Connection>& c, Message& message) {
  if (handler.onMessage) Guarded(*c, [&] { handler.onMessage(c, message); });
}

void MessageServer::Impl::OnClosed(const std::shared_ptr<Connection>& c, const std::string& reason) {
  connections.erase(c->Id());
  c->MarkClosed();
  --open;
  if (!stopping && c->announced_ && handler.onClose) {
    try {
      handler.onClose(c, reason);
    } catch (const std::exception& e) {
      engine::Log::Error(fmt::format("{}: close handler failed: {}", c->Name(), e.what()));
    }
  }
}

void MessageServer::Impl::Shutdown() {
  assert(!io.InThread() && "a server is not destroyed from its own handlers");
  Sync([this] {
    stopping = true;
    if (acceptor) {
      error_code ignored;
      acceptor->close(ignored);
      acceptor.reset();
    }
    auto all = connections;
    for (auto& [id, c] : all) {
      if (Link* link = c->link()) link->Close("server stopped");
    }
    connections.clear();
  });
  // The closed links' handlers finish and let go of them before the context goes.
  io.Drain(std::chrono::seconds(2));
}

}  // namespace net
