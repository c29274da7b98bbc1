// platform/net/client.cpp
// The client's main-thread face: listeners and the delivery of queued events, the
// calls that hand work to the I/O thread, the queries, and the class-wide reason
// texts. The I/O side is in client_connection.cpp and client_datagram.cpp, the
// sending path in client_send.cpp.
#include "platform/net/client.h"

#include <cassert>
#include <future>
#include <utility>

#include "fmt/format.h"
#include "platform/engine/log.h"
#include "platform/net/detail/client_core.h"

namespace net {

using namespace detail;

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

std::mutex& ReasonsMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::string>& Reasons() {
  static std::vector<std::string> reasons = {std::string(Client::kReasonIdle), std::string(Client::kReasonKick),
                                             std::string(Client::kReasonBan)};
  return reasons;
}


}  // namespace

// ==== SocketEngine ==============================================================

std::shared_ptr<WsIoHandler> Client::Core::IoHandler() const {
  std::lock_guard lock(engineMutex);
  return ioHandler;
}

void Client::Core::SetIoHandler(std::shared_ptr<WsIoHandler> handler) {
  if (settings.transport != Transport::WebSocket || !handler) return;
  std::lock_guard lock(engineMutex);
  ioHandler = std::move(handler);
}

bool Client::Core::HasStandardIoHandler() const {
  std::lock_guard lock(engineMutex);
  return dynamic_cast<StandardWsIoHandler*>(ioHandler.get()) != nullptr;
}

std::shared_ptr<DatagramManager> Client::Core::Datagram() const {
  std::lock_guard lock(engineMutex);
  return datagram;
}

void Client::Core::LogDebug(std::string_view message) {
  if (!debug) return;
  ClientEvent e;
  e.type = ClientEventType::DebugLog;
  e.message = std::string(message);
  QueueAlways(std::move(e));
}

// ==== events ====================================================================

// From the I/O thread: dropped when the generation is stale by the time it is handed
// over. Events of one turn of the I/O loop (every reply of a read, say) cross to the
// main thread together, under one lock, once the turn is over. The flag is raised
// after the lock is let go, so a main thread that sees it never waits for the lock.
void Client::Core::Queue(ClientEvent&& event, uint64_t gen) {
  if (io.InThread()) return Hold(std::move(event), gen, false);
  {
    std::lock_guard lock(eventsMutex);
    if (gen != generation.load()) return;
    events.emplace_back(std::move(event), gen, false);
  }
  hasEvents.store(true, std::memory_order_release);
}

void Client::Core::QueueAlways(ClientEvent&& event) {
  if (io.InThread()) return Hold(std::move(event), 0, true);
  {
    std::lock_guard lock(eventsMutex);
    events.emplace_back(std::move(event), 0, true);
  }
  hasEvents.store(true, std::memory_order_release);
}

void Client::Core::Hold(ClientEvent&& event, uint64_t gen, bool always) {
  heldEvents.emplace_back(std::move(event), gen, always);
  Held();
}

void Client::Core::Held() {
  // A read hands over what it held when it ends; anything else at the end of its turn.
  if (reading || heldEvents.size() > 1) return;
  io.Post([self = shared_from_this()] { self->HandOver(); });
}

void Client::Core::HandOver() {
  if (heldEvents.empty()) return;
  std::vector<HeldEvent> retired;  // freed after the lock is let go
  {
    std::lock_guard lock(eventsMutex);
    retired.swap(retiredEvents);
    const uint64_t gen = generation.load();
    auto stale = [gen](const HeldEvent& held) { return !held.always && held.generation != gen; };
    if (events.empty()) {
      // The main thread has taken everything before: the held batch becomes the queue
      // as it stands, and the queue's empty storage holds the next turn's events.
      events.swap(heldEvents);
      std::erase_if(events, stale);
    } else {
      for (HeldEvent& held : heldEvents) {
        if (!stale(held)) events.push_back(std::move(held));
      }
      heldEvents.clear();
    }
    if (events.empty()) return;
  }
  hasEvents.store(true, std::memory_order_release);
}

void Client::Core::Lost(std::string reason, std::string detail, uint64_t gen, int code) {
  ClientEvent e;
  e.type = ClientEventType::ConnectionLost;
  e.reason = std::move(reason);
  e.detail = std::move(detail);
  e.reasonCode = code;
  Queue(std::move(e), gen);
}

// The listeners are taken first, so one may add or remove listeners. ProcessEvents
// never nests, so one list serves every event.
void Client::Core::Deliver(const ClientEvent& event) {
  matching.clear();
  for (const auto& entry : listeners) {
    if (entry->type == event.type) matching.push_back(entry);
  }
  struct Clear {
    std::vector<std::shared_ptr<ListenerEntry>>& list;
    ~Clear() { list.clear(); }
  } clear{matching};
  for (size_t i = 0; i < matching.size(); ++i) {
    const auto& entry = matching[i];
    if (entry->active && !shutdown) entry->listener(event);
  }
}

// ==== shutdown ==================================================================

void Client::Core::Shutdown() {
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
    dropped.clear();
    retryTimer.reset();
    attemptTimer.reset();
    done.set_value();
  });
  done.get_future().wait();
  // Pending handlers end now that their sockets and timers are gone, and let go of
  // their hold on this core.
  io.Drain(std::chrono::seconds(2));
}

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
  {
    // Written requests are freed on the thread that made them, outside the lock.
    std::vector<Outgoing> written;
    {
      std::lock_guard lock(core->outMutex);
      written.swap(core->retiredOutgoing);
      core->ForgetWritten();
    }
  }
  std::vector<HeldEvent> batch = std::move(core->spareEvents);
  {
    std::lock_guard lock(core->eventsMutex);
    batch.swap(core->events);
    core->hasEvents.store(false, std::memory_order_relaxed);
  }
  core->dispatching = true;
  size_t i = 0;
  try {
    for (; i < batch.size() && !core->shutdown; ++i) {
      ClientEvent& e = batch[i].event;
      if (e.type == ClientEventType::ConnectionLost || e.type == ClientEventType::ConnectionResume) {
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
    {
      std::lock_guard lock(core->eventsMutex);
      core->events.insert(core->events.begin(),
                          std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i) + 1),
                          std::make_move_iterator(batch.end()));
      core->hasEvents.store(!core->events.empty(), std::memory_order_release);
    }
    throw;
  }
  core->dispatching = false;
  {
    // The events were made on the I/O thread: it frees them at its next hand-over,
    // unless the last batch is still waiting there.
    std::lock_guard lock(core->eventsMutex);
    if (core->retiredEvents.empty()) core->retiredEvents.swap(batch);
  }
  batch.clear();
  core->spareEvents = std::move(batch);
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
    core->dropped.clear();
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
      core_->events.emplace_back(std::move(e), 0, true);
      core_->hasEvents = true;
    } else if (was == State::Connecting) {
      e.type = ClientEventType::Connection;
      e.errorMessage = "connection cancelled";
      core_->events.emplace_back(std::move(e), 0, true);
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
    core->dropped.clear();
    if (core->retryTimer) core->retryTimer->Cancel();
    if (core->attemptTimer) core->attemptTimer->Cancel();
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
  if (!core_->inZone) {
    // A session's requests are counted from its login, here and on a server that
    // counts (which refuses a login inside a session, and goes on counting).
    std::lock_guard lock(core_->outMutex);
    for (size_t i = core_->inLinkHead; i < core_->inLink.size(); ++i) {
      core_->inLink[i].bytes = {};
      core_->inLink[i].request = {};
    }
    core_->inLinkHead = core_->inLink.size();
    core_->inLinkBytes = 0;
    core_->sessionSent = core_->confirmed = 0;
    if (std::exchange(core_->pingOut, false)) ++core_->stalePongs;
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
  if (datagram && core_->datagramStarted) {
    Message m = MakeExtension(command, params);
    std::vector<uint8_t> bytes = core_->FrameForDatagram(m);
    if (bytes.size() <= kMaxDatagram) {
      if (core_->debug) core_->LogDebug(fmt::format("send datagram {}", Describe(m)));
      core_->Enqueue({std::move(bytes), false, true, core_->generation.load()});
      return;
    }
    // Too large for one datagram: the connection carries it instead.
  }
  if (!params) params = DataObject::Make();
  core_->sending = UndeliveredRequest{command, params};
  try {
    core_->SendRequest(command, params);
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
