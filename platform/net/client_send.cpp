// platform/net/client_send.cpp
// The client's sending path: requests from the sending thread pass through the outbox
// to the I/O thread, or straight into an idle plain socket; the client's own control
// messages go from the I/O thread to the link. Each request handed to a link is kept
// until it is known to have reached the server; when the link ends, the resume says
// which go out again. What is sent while reconnecting is held for the resume; what
// can never be written is kept for the ConnectionLost event.
#include <iterator>
#include <utility>

#include "platform/engine/log.h"
#include "platform/net/detail/client_core.h"

namespace net {

using namespace detail;

// Control messages of the I/O thread go straight to the current link; everything
// else passes through the outbox so the I/O thread writes it in order.
// A request on an idle plain connection is written by the sending thread itself,
// which spares a wake of the I/O thread on every request.
void Client::Core::Write(std::vector<uint8_t> bytes, bool text) {
  if (io.InThread()) {
    if (link && link->IsOpen()) link->Send(std::move(bytes), text);
    return;
  }
  const uint64_t gen = generation.load();
  bool first = false;
  bool ask = false;
  {
    std::lock_guard lock(outMutex);
    ForgetWritten();
    // One direct write per turn of the I/O loop: a burst of requests (a pipeline)
    // goes through the outbox after its first, so the I/O thread gathers it into one
    // write instead of the server meeting a packet per read.
    const bool closed = gen == generation.load() && state.load() == State::Closed;
    bool direct = false;
    if (!closed && outbox.empty() && !flushing && directLink && !directSpent.load(std::memory_order_relaxed)) {
      if (const uint64_t end = directLink->TryWriteNow(bytes)) {
        direct = true;
        directSpent.store(true, std::memory_order_relaxed);
        if (sending) {
          const uint64_t seq = ++sessionSent;
          if (counting || end > directLink->Written()) {
            const uint64_t start = end - bytes.size();
            ask = Keep({.start = start, .end = end, .generation = gen, .seq = seq, .text = text,
                        .bytes = std::move(bytes), .request = std::move(*sending)});
          }
        }
        sending.reset();
      }
    }
    if (!direct) first = EnqueueLocked({std::move(bytes), text, false, gen, std::exchange(sending, std::nullopt)});
  }
  if (ask) io.Post([self = shared_from_this()] { self->AskCount(); });
  if (first) PostFlush();
}

bool Client::Core::Keep(InLink&& entry) {
  inLinkBytes += entry.bytes.size();
  inLink.push_back(std::move(entry));
  if (!counting) return false;
  if (inLinkBytes > kMaxUnconfirmed) {
    // A server that reads but does not confirm must not grow our memory: the link
    // ends, and the resume's count settles what it carried.
    if (!std::exchange(overUnconfirmed, true)) {
      io.Post([self = shared_from_this()] {
        if (self->phase == Phase::Ready && self->link) {
          self->link->Close(fmt::format("over {} bytes of requests unconfirmed", kMaxUnconfirmed));
        }
      });
    }
    return false;
  }
  if (pingOut) return false;
  if (inLink.size() - inLinkHead < kConfirmEvery && inLinkBytes < settings.maxPendingBytes / 4) return false;
  pingOut = true;
  return true;
}

// The server answers a ping with its count once it has read everything sent before.
void Client::Core::AskCount() {
  if (phase == Phase::Ready && link && link->IsOpen()) return SendControl(MakePing());
  std::lock_guard lock(outMutex);
  pingOut = false;
}

void Client::Core::ForgetWritten() {
  if (inLinkHead == inLink.size()) return;
  const uint64_t written = directLink ? directLink->Written() : 0;
  auto forget = [&] {
    InLink& e = inLink[inLinkHead++];
    inLinkBytes -= e.bytes.size();
    e.bytes = {};
    e.request = {};
  };
  // Without a count from the server, a request the socket took whole counts as delivered.
  while (inLinkHead < inLink.size() &&
         (inLink[inLinkHead].seq <= confirmed || (!counting && directLink && inLink[inLinkHead].end <= written))) {
    forget();
  }
  if (inLinkHead == inLink.size()) {
    inLink.clear();
    inLinkHead = 0;
  } else if (inLinkHead >= 1024 && inLinkHead * 2 >= inLink.size()) {
    inLink.erase(inLink.begin(), inLink.begin() + static_cast<std::ptrdiff_t>(inLinkHead));
    inLinkHead = 0;
  }
}

void Client::Core::Reclaim(Link& l) {
  bool counted = false;
  {
    std::lock_guard lock(outMutex);
    const uint64_t written = l.Written();
    const uint64_t attempted = l.Attempted();
    const uint64_t gen = generation.load();
    counted = counting;
    for (size_t i = inLinkHead; i < inLink.size(); ++i) {
      InLink& e = inLink[i];
      // A request of an earlier Connect is dropped with it.
      if (e.generation != gen) continue;
      e.sent = e.end <= written ? Sent::Whole : e.end <= attempted ? Sent::Maybe : Sent::Not;
      e.counted = counted;
      dropped.push_back(std::move(e));
    }
    inLink.clear();
    inLinkHead = 0;
    inLinkBytes = 0;
    pingOut = false;
    overUnconfirmed = false;
  }
  // Only the server's count could tell more: without one, this is all there is to know.
  if (!counted) Settle(std::nullopt, false);
}

void Client::Core::Settle(std::optional<int64_t> received, bool lost) {
  const uint64_t gen = generation.load();
  std::vector<Outgoing> again;
  {
    std::lock_guard lock(outMutex);
    if (received) {
      const auto n = static_cast<uint64_t>(*received);
      bool fits = n >= confirmed && n <= sessionSent;
      for (const InLink& e : dropped) fits = fits && (e.sent != Sent::Not || e.seq > n);
      if (!fits) {
        engine::Log::Error(fmt::format("socket client: the server counts {} requests received, {} were sent; its "
                                       "count is not used",
                                       n, sessionSent));
        received.reset();
      }
    }
    for (InLink& e : dropped) {
      if (e.generation != gen || e.seq <= confirmed) continue;
      if (received ? e.seq <= static_cast<uint64_t>(*received) : e.sent == Sent::Whole && !e.counted) continue;
      if (!received && e.sent != Sent::Not) {
        // It may have reached the server: sending it again could do it twice.
        e.request.maybeDelivered = true;
        undelivered.push_back(std::move(e.request));
        continue;
      }
      if (lost) {
        undelivered.push_back(std::move(e.request));
        continue;
      }
      Outgoing out;
      out.bytes = std::move(e.bytes);
      out.text = e.text;
      out.generation = e.generation;
      out.request = std::move(e.request);
      out.seq = received ? e.seq : 0;
      out.beforeDrop = true;
      again.push_back(std::move(out));
    }
    dropped.clear();
    if (received) {
      confirmed = static_cast<uint64_t>(*received);
    } else {
      // The server's count (if it keeps one) starts again here, and so does ours.
      sessionSent = confirmed = 0;
      for (Outgoing& out : outbox) out.seq = 0;
      for (Outgoing& out : held) out.seq = 0;
    }
  }
  // Older than anything held, so they go first. Not counted against what may be held:
  // they were taken before the drop, within the link's own limits.
  held.insert(held.begin(), std::make_move_iterator(again.begin()), std::make_move_iterator(again.end()));
}

void Client::Core::Enqueue(Outgoing out) {
  bool first = false;
  {
    std::lock_guard lock(outMutex);
    first = EnqueueLocked(std::move(out));
  }
  if (first) PostFlush();
}

bool Client::Core::EnqueueLocked(Outgoing&& out) {
  if (out.generation == generation.load() && state.load() == State::Closed) {
    // The connection ended after the sender checked it (Finish): never written.
    if (out.request) undelivered.push_back(std::move(*out.request));
    return false;
  }
  out.beforeDrop = state.load() != State::Reconnecting;
  const bool first = outbox.empty();
  outbox.push_back(std::move(out));
  return first;
}

void Client::Core::PostFlush() {
  io.Post([self = shared_from_this()] { self->Flush(); });
}

void Client::Core::SetDirect(std::shared_ptr<Link> l) {
  std::lock_guard lock(outMutex);
  directLink = std::move(l);
}

PacketCipher* Client::Core::SendCipher(std::shared_ptr<PacketCipher>& holder) {
  if (!hasKey || state.load() == State::Reconnecting) return nullptr;
  holder = packetHandler.Cipher();
  if (!holder && !warnedNoCipher.exchange(true)) {
    engine::Log::Warning("socket client: a key is set but no packet cipher is installed; packets go plain");
  }
  return holder.get();
}

// Frames a message for the stream transport or hands it to the web-socket handler.
void Client::Core::SendMessage(const Message& message) {
  if (debug) LogDebug(fmt::format("send {}", Describe(message)));
  if (settings.transport == Transport::WebSocket) {
    auto handler = IoHandler();
    handler->OnDataWrite(message);
    return;
  }
  // Encoded behind room for the packet header, so a plain packet is never copied; one
  // allocation holds the envelope and the room the binary writer asks for.
  std::vector<uint8_t> packet;
  packet.reserve(kFrameRoom + 16 + 256);
  packet.resize(kFrameRoom);
  DataError error = EncodeMessage(message, packet, {.maxBytes = SIZE_MAX});
  if (error != DataError::None) throw CodecError(std::string(ToString(error)));
  WritePacket(std::move(packet));
}

// The same bytes as SendMessage(MakeExtension(command, params)); the web socket's
// handler takes messages, so it still gets one.
void Client::Core::SendRequest(const std::string& command, const DataObjectPtr& params) {
  if (settings.transport == Transport::WebSocket) return SendMessage(MakeExtension(command, params));
  if (debug) LogDebug(fmt::format("send {}", Describe(MakeExtension(command, params))));
  std::vector<uint8_t> packet;
  packet.reserve(kFrameRoom + 32 + command.size() + 256);
  packet.resize(kFrameRoom);
  DataError error = EncodeExtension(command, params.get(), packet, {.maxBytes = SIZE_MAX});
  if (error != DataError::None) throw CodecError(std::string(ToString(error)));
  WritePacket(std::move(packet));
}

void Client::Core::WritePacket(std::vector<uint8_t> packet) {
  const size_t size = packet.size() - kFrameRoom;
  const size_t limit = MaxMessageSize();
  if (size > limit) throw CodecError(MessageTooBigError(size, limit));
  std::shared_ptr<PacketCipher> cipher;
  FrameSettings framing{.compressionThreshold = threshold.load(), .maxMessageSize = SIZE_MAX,
                        .cipher = SendCipher(cipher)};
  if (PacketError framed = FrameInPlace(packet, 0, framing); framed != PacketError::None) {
    throw CodecError(std::string(ToString(framed)));
  }
  Write(std::move(packet), false);
}

void Client::Core::Flush() {
  // The whole batch leaves in one write, started once everything is handed over.
  std::shared_ptr<Link> corked;
  struct Uncork {
    std::shared_ptr<Link>& link;
    ~Uncork() {
      if (link) link->Uncork();
    }
  } uncork{corked};
  std::vector<Outgoing> batch;
  {
    std::lock_guard lock(outMutex);
    batch = std::move(spareOutgoing);
    batch.swap(outbox);
    // A lone request may go straight out again; after a burst the sender is likely
    // still sending, and what it sends next waits here to be gathered, until a read comes.
    if (batch.size() <= 1) directSpent.store(false, std::memory_order_relaxed);
    // The batch is handed to the link without the lock, so the sender never waits for
    // it; no direct write may overtake it meanwhile. Once the link holds a packet it
    // counts as busy, which stops them anyway.
    flushing = true;
  }
  struct Flushed {
    Client::Core& core;
    ~Flushed() {
      std::lock_guard lock(core.outMutex);
      core.flushing = false;
    }
  } flushed{*this};
  const uint64_t gen = generation.load();
  if (phase == Phase::Ready && link && link->IsOpen()) {
    corked = link;
    corked->Cork();
  }
  // Not written now: kept for the resume, or handed back.
  auto notSent = [&](Outgoing& out) {
    if (state.load() == State::Reconnecting) {
      if (!out.beforeDrop) {
        if (heldBytes + out.bytes.size() > settings.maxPendingBytes) {
          engine::Log::Error("socket client: output held for the resume is over its limit; a request was dropped");
          return;
        }
        heldBytes += out.bytes.size();
      }
      held.push_back(std::move(out));
    } else if (out.request) {
      std::lock_guard lock(outMutex);
      undelivered.push_back(std::move(*out.request));
    }
  };
  // Consecutive stream packets are copied into one buffer owned by this thread: the
  // link gets one piece instead of many, and the senders' buffers go back to the
  // sending thread to be freed there, so neither thread's allocator waits for the other.
  std::vector<Outgoing*> run;
  size_t runBytes = 0;
  auto sendRun = [&] {
    if (run.empty()) return;
    uint64_t offset = 0;
    for (Outgoing* out : run) {
      out->start = offset;
      offset += out->bytes.size();
      out->end = offset;
    }
    uint64_t end = 0;
    if (run.size() == 1) {
      // A request's own bytes stay with it, to go out again if need be.
      Outgoing& only = *run.front();
      end = only.request ? link->Send(std::vector<uint8_t>(only.bytes), false) : link->Send(std::move(only.bytes), false);
    } else {
      std::vector<uint8_t> gathered;
      gathered.reserve(runBytes);
      for (Outgoing* out : run) gathered.insert(gathered.end(), out->bytes.begin(), out->bytes.end());
      end = link->Send(std::move(gathered), false);
    }
    for (Outgoing* out : run) {
      if (end) {
        out->start += end - runBytes;
        out->end += end - runBytes;
      } else {
        out->end = 0;
        notSent(*out);
      }
    }
    run.clear();
    runBytes = 0;
  };
  // One packet as a message of its own (a web socket's, or one sent again past the
  // limit); a request's own bytes stay with it, to go out again if need be.
  auto sendOne = [&](Outgoing& out, bool pastLimit) {
    const size_t size = out.bytes.size();
    const uint64_t end = out.request ? link->Send(std::vector<uint8_t>(out.bytes), out.text, pastLimit)
                                     : link->Send(std::move(out.bytes), out.text, pastLimit);
    if (end) {
      out.start = end - size;
      out.end = end;
    } else {
      notSent(out);
    }
  };
  // Past the link's byte limit the link closes; what is left of the batch goes back
  // to the outbox first, so it is kept or handed back in its order.
  size_t stop = batch.size();
  for (size_t i = 0; i < batch.size(); ++i) {
    Outgoing& out = batch[i];
    if (out.generation != gen) continue;
    if (!out.datagram && corked && link && link->IsOpen()) {
      if (out.resumed) {
        // Each on its own, past the limit; the batch before it goes first.
        sendRun();
        sendOne(out, true);
        continue;
      }
      if (!link->Fits(runBytes + out.bytes.size())) {
        sendRun();
        link->Drain();
        if (!link->Fits(out.bytes.size())) {
          stop = i;
          break;
        }
      }
      if (!link->IsWebSocket()) {
        run.push_back(&out);
        runBytes += out.bytes.size();
        continue;
      }
      sendOne(out, false);
      continue;
    }
    sendRun();
    if (out.datagram) {
      SendDatagramNow(std::move(out.bytes));
    } else {
      notSent(out);
    }
  }
  sendRun();
  const bool over = stop < batch.size();
  // Listed before the lock is taken, so the sender waits for a move, not a copy.
  for (size_t i = 0; i < stop; ++i) {
    Outgoing& out = batch[i];
    if (out.end && out.request) {
      handed.push_back({.start = out.start, .end = out.end, .generation = out.generation, .seq = out.seq,
                        .text = out.text, .bytes = std::move(out.bytes), .request = std::move(*out.request)});
    }
  }
  bool ask = false;
  {
    std::lock_guard lock(outMutex);
    if (inLinkHead == inLink.size()) {
      inLink.clear();
      inLinkHead = 0;
    }
    for (InLink& e : handed) {
      if (e.seq == 0) e.seq = ++sessionSent;
      ask = Keep(std::move(e)) || ask;
    }
    handed.clear();
    if (over) {
      outbox.insert(outbox.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(stop)),
                    std::make_move_iterator(batch.end()));
      batch.erase(batch.begin() + static_cast<std::ptrdiff_t>(stop), batch.end());
    }
    // What the batch still owns (buffers, the requests' objects) was made by the sender:
    // ProcessEvents frees it there, between sends, unless too much is waiting already.
    if (retiredOutgoing.empty()) {
      retiredOutgoing.swap(batch);
    } else if (retiredOutgoing.size() + batch.size() <= kMaxRetired) {
      std::move(batch.begin(), batch.end(), std::back_inserter(retiredOutgoing));
    }
    batch.clear();
    spareOutgoing = std::move(batch);
  }
  if (ask) io.Post([self = shared_from_this()] { self->AskCount(); });
  if (over) {
    // Whatever comes of the link's end, the outbox is gone through again.
    PostFlush();
    std::shared_ptr<Link> full = link;
    full->CloseOverLimit();
  }
}

}  // namespace net
