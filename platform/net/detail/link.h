// platform/net/detail/link.h
#pragma once
// One connected stream on an I/O thread, for the client and the server alike: reads
// cut into packets (stream transport) or whole messages (web socket), a write queue
// with a byte limit (stream writes are gathered into one system call), and a close
// that can wait for the queue to drain. Everything runs on the I/O thread; a link
// keeps itself alive through its pending operations.

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/uio.h>

#include "fmt/format.h"
#include "platform/net/detail/asio.h"
#include "platform/net/packet.h"
#include "platform/net/ws_codec.h"

namespace net::detail {

inline constexpr size_t kReadChunk = 64 * 1024;
// How long a closing link waits for the peer to close after the last write.
inline constexpr auto kLingerTime = std::chrono::seconds(2);

struct LinkLimits {
  size_t maxMessageSize = kDefaultMaxMessageSize;
  size_t maxPendingBytes = 8 << 20;
};

class Link : public std::enable_shared_from_this<Link> {
 public:
  struct Events {
    std::function<void(FrameReader::Frame& frame)> onPacket;          // stream links
    // Stream links, instead of onPacket when set: the payload still in the read buffer.
    std::function<void(const FrameReader::FrameView& frame)> onPacketView;
    std::function<void(std::string& data, bool text)> onMessage;      // web-socket links
    std::function<void(const std::string& reason)> onClosed;          // once, for a started link
    // After the packets or the message of one read, closed or not (optional).
    std::function<void()> onReadEnd;
  };

  Link(asio::any_io_executor executor, LinkLimits limits) : timer_(executor), limits_(limits) {}
  virtual ~Link() = default;

  virtual bool IsWebSocket() const = 0;
  virtual std::string RemoteAddress() const = 0;

  // Begins reading; cancels a deadline.
  void Start(Events events) {
    events_ = std::move(events);
    timer_.cancel();
    started_ = true;
    if (!closed_) {
      ReadMore();
      AllowDirectWrites();
    }
  }
  // Offsets in the outgoing stream: every byte taken (queued or written directly)
  // has one, counted from Start, so a sender can tell later whether what it handed
  // over reached the socket.
  //
  // Any thread: writes the bytes at once, without waking the I/O thread, when nothing
  // is queued or being written, and returns the stream offset at their end. Zero, with
  // nothing written, when they must be queued.
  virtual uint64_t TryWriteNow(std::span<const uint8_t> bytes) { return 0; }
  // Queues bytes (a framed packet, or one web-socket message) and returns the stream
  // offset at their end; zero, leaving `bytes` as they are, when the link is closed or
  // closing. Over the byte limit the link closes: a peer that does not read must not
  // grow our memory. Bytes `beyondLimit` (what a resume sends again, bounded by its
  // sender) are not held to it, and until they are written the limit counts the rest.
  uint64_t Send(std::vector<uint8_t>&& bytes, bool text, bool beyondLimit = false) {
    if (closed_ || closing_) return 0;
    if (!beyondLimit && !Fits(bytes.size())) {
      CloseOverLimit();
      return 0;
    }
    pending_ += bytes.size();
    if (beyondLimit) exempt_ += bytes.size();
    return Queue(std::move(bytes), text);
  }
  // Whether `bytes` more may be queued without crossing the byte limit.
  bool Fits(size_t bytes) const { return pending_ - exempt_ + bytes <= limits_.maxPendingBytes; }
  void CloseOverLimit() { Finish(fmt::format("output queue over {} bytes", limits_.maxPendingBytes)); }
  void Close(const std::string& reason) { Finish(reason); }
  // Any thread: the stream offset up to which the socket has taken every byte. A plain
  // socket counts each byte the system took; over TLS and web sockets a write counts
  // once it completed.
  uint64_t Written() const { return written_.load(std::memory_order_acquire); }
  // I/O thread, once closed: the offset up to which bytes may have left. Past Written()
  // by the write a close cut short (TLS: one record at most; a web socket: the whole
  // message), whose bytes the peer may or may not have got; a byte past this offset
  // never left.
  uint64_t Attempted() const { return Written() + inFlight_; }
  // Sends what is queued, then closes the sending side and waits a little for the peer.
  // A web socket closes with a Close frame of `code` (1000 is a plain close; any other
  // code carries the reason too, so the peer learns why); a stream link has no codes.
  void CloseAfterWrites(const std::string& reason, uint16_t code = kWsCloseNormal) {
    if (closed_ || closing_) return;
    closing_ = true;
    closeReason_ = reason;
    closeCode_ = code;
    StopDirectWrites();
    if (!writing_) BeginLinger();
  }
  // Closes the link unless Start comes first (handshakes that stall).
  void SetDeadline(std::chrono::steady_clock::duration after, std::string reason) {
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this(), this, reason = std::move(reason)](error_code ec) {
      if (!ec && !started_) Finish(reason);
    });
  }
  bool IsOpen() const { return !closed_; }
  size_t PendingBytes() const { return pending_; }
  // Between Cork and Uncork, what is queued waits and then leaves in one write: the
  // replies to the packets of one read, or a batch of requests. Nests.
  void Cork() { ++corked_; }
  void Uncork() {
    if (--corked_ > 0 || !deferred_) return;
    Drain();
  }
  // Starts the write of what is queued now, corked or not: a batch that reached the
  // byte limit goes out as far as the socket takes it before the limit is checked.
  void Drain() {
    if (!deferred_) return;
    deferred_ = false;
    if (!closed_) WriteDeferred();
  }

 protected:
  // Bytes of the outgoing stream; the first `sent` already written.
  struct Piece {
    std::vector<uint8_t> bytes;
    size_t sent = 0;
    bool text = false;
  };

  virtual void ReadMore() = 0;
  // Takes bytes into the stream (the pending count already holds them); returns the
  // offset at their end.
  virtual uint64_t Queue(std::vector<uint8_t> bytes, bool text) = 0;
  virtual void ShutdownSend() = 0;
  virtual void CloseSocket() = 0;
  virtual void AllowDirectWrites() {}
  virtual void StopDirectWrites() {}
  virtual void WriteDeferred() {}

  // A queue that starts writing unless corked; corked, it counts as writing (so a close
  // after the writes waits for it) until Uncork starts the write.
  bool HoldWrite() {
    if (corked_ == 0) return false;
    writing_ = true;
    deferred_ = true;
    return true;
  }
  // Called from a read handler, which holds the link: the events outlive the call.
  void ReadEnded() {
    if (events_.onReadEnd) events_.onReadEnd();
  }

  void Finish(const std::string& reason) {
    if (closed_) return;
    closed_ = true;
    timer_.cancel();
    CloseSocket();
    if (started_ && events_.onClosed) {
      auto onClosed = events_.onClosed;  // the callee may drop the link's events
      onClosed(reason);
    }
  }

  void BeginLinger() {
    ShutdownSend();
    timer_.expires_after(kLingerTime);
    timer_.async_wait([self = shared_from_this(), this](error_code ec) {
      if (!ec) Finish(closeReason_);
    });
  }

  // Takes `size` bytes into the stream: the offset where they begin.
  uint64_t Take(size_t size) { return taken_.fetch_add(size, std::memory_order_relaxed); }
  void Wrote(size_t size) { written_.fetch_add(size, std::memory_order_release); }

  std::string ReadErrorText(const error_code& ec) const {
    if (closing_) return closeReason_;
    if (ec == asio::error::eof || ec == ssl::error::stream_truncated || ec == websocket::error::closed ||
        ec == asio::error::connection_reset) {
      return "closed by peer";
    }
    if (ec == websocket::error::message_too_big) {
      return fmt::format("web-socket message over the limit of {} bytes", limits_.maxMessageSize);
    }
    return "read error: " + ec.message();
  }

  asio::steady_timer timer_;
  LinkLimits limits_;
  Events events_;
  bool started_ = false;
  bool closed_ = false;
  bool closing_ = false;
  bool writing_ = false;
  int corked_ = 0;
  bool deferred_ = false;  // corked with a write to start
  size_t pending_ = 0;  // taken, not yet written
  // Of those, sent beyond the limit. Such bytes go first on a fresh link, so the first
  // written bytes count as theirs.
  size_t exempt_ = 0;
  size_t inFlight_ = 0;  // the bytes of a TLS or web-socket write under way
  std::atomic<uint64_t> taken_{0};
  std::atomic<uint64_t> written_{0};
  std::string closeReason_;
  uint16_t closeCode_ = kWsCloseNormal;
  std::array<uint8_t, 4096> discard_{};
};

template <class S>
std::string EndpointText(S& stream) {
  error_code ec;
  auto endpoint = beast::get_lowest_layer(stream).remote_endpoint(ec);
  if (ec) return "?";
  return fmt::format("{}:{}", endpoint.address().to_string(), endpoint.port());
}

// Packets over a byte stream: tcp::socket or ssl::stream<tcp::socket>.
//
// On a plain socket another thread may write directly (TryWriteNow) while the link is
// idle: `gate_` orders those writes with the I/O thread's own, and a direct write the
// socket took only in part leaves its rest to go out before anything else. A plain
// socket is written with non-blocking system calls, so the written count is exact
// at every moment; a TLS stream is written one asynchronous write of at most one
// record at a time, and counts each once it completed, so a close leaves at most that
// record's bytes in doubt.
template <class S>
class StreamLink final : public Link {
 public:
  static constexpr bool kPlain = std::is_same_v<S, tcp::socket>;
  static constexpr size_t kMaxPieces = 64;  // pieces per write call
  // The plaintext of one TLS record: what one TLS write takes at most anyway.
  static constexpr size_t kTlsWrite = 16 << 10;

  template <class... Args>
  StreamLink(asio::any_io_executor executor, LinkLimits limits, Args&&... args)
      : Link(executor, limits), stream_(std::forward<Args>(args)...), reader_(limits.maxMessageSize) {}

  S& stream() { return stream_; }
  bool IsWebSocket() const override { return false; }
  std::string RemoteAddress() const override { return EndpointText(const_cast<S&>(stream_)); }

  uint64_t TryWriteNow(std::span<const uint8_t> bytes) override {
    if constexpr (!kPlain) {
      return 0;
    } else {
      std::lock_guard lock(gate_);
      if (busy_) return 0;
      ssize_t n = ::send(stream_.native_handle(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      // Nothing taken (full buffer, or an error the queued write will meet): queue it.
      if (n < 0) return 0;
      const uint64_t start = Take(bytes.size());
      Wrote(static_cast<size_t>(n));
      if (static_cast<size_t>(n) < bytes.size()) {
        remainder_ = Piece{std::vector<uint8_t>(bytes.begin() + n, bytes.end())};
        hasRemainder_ = true;
        busy_ = true;
        asio::post(stream_.get_executor(), [self = shared_from_this(), this] { Resume(); });
      }
      return start + bytes.size();
    }
  }

 private:
  void ReadMore() override {
    // A closing link only waits for the peer's end; what it sends is thrown away.
    asio::mutable_buffer into = closing_ ? asio::buffer(discard_) : [this] {
      std::span<uint8_t> room = reader_.Prepare(kReadChunk);
      return asio::buffer(room.data(), room.size());
    }();
    stream_.async_read_some(into, [self = shared_from_this(), this](error_code ec, size_t n) { OnRead(ec, n); });
  }

  void OnRead(error_code ec, size_t n) {
    if (closed_) return;
    if (ec) return Finish(ReadErrorText(ec));
    if (!closing_) {
      reader_.Commit(n);
      Cork();
      while (!closed_ && !closing_) {
        if (events_.onPacketView) {
          auto view = reader_.NextView();
          if (!view) break;
          events_.onPacketView(*view);
        } else {
          if (!reader_.Next(frame_)) break;
          events_.onPacket(frame_);
        }
      }
      // One large packet does not keep its storage for the life of the link.
      if (frame_.payload.bytes.capacity() > kReadChunk) frame_.payload.bytes = {};
      Uncork();
      ReadEnded();
      if (closed_) return;
      if (!closing_ && reader_.error() != PacketError::None) {
        return Finish(fmt::format("bad packet: {}", ToString(reader_.error())));
      }
    }
    ReadMore();
  }

  // The rest of a direct write goes first. Called with gate_ held.
  void TakeRemainder() {
    if (!hasRemainder_) return;
    pending_ += remainder_.bytes.size() - remainder_.sent;
    queue_.insert(queue_.begin(), std::move(remainder_));
    remainder_ = {};
    hasRemainder_ = false;
  }

  uint64_t Queue(std::vector<uint8_t> bytes, bool) override {
    uint64_t start = 0;
    const size_t size = bytes.size();
    {
      std::lock_guard lock(gate_);
      busy_ = true;
      TakeRemainder();
      start = Take(size);
    }
    queue_.push_back(Piece{std::move(bytes)});
    if (!writing_ && !HoldWrite()) WriteMore();
    return start + size;
  }

  void WriteDeferred() override { WriteMore(); }

  void Resume() {
    if (closed_) return;
    {
      std::lock_guard lock(gate_);
      TakeRemainder();
    }
    if (!writing_) WriteMore();
  }

  // The next batch from the queue into batch_; false, with the link idle, when there is none.
  bool NextBatch() {
    {
      std::lock_guard lock(gate_);
      TakeRemainder();
      if (queue_.empty()) {
        writing_ = false;
        // Idle: direct writes may go again, unless the link is on its way out.
        busy_ = closing_ || closed_ || !started_;
      }
    }
    batch_.clear();
    next_ = 0;
    if (queue_.empty()) {
      if (closing_) BeginLinger();
      return false;
    }
    writing_ = true;
    batch_.swap(queue_);
    return true;
  }

  void WriteMore() {
    if constexpr (kPlain) {
      WritePlain();
    } else {
      // One TLS write of one record's worth at a time, so a close finds the count short
      // by at most that record: the bytes whose fate it leaves unknown.
      if (next_ == batch_.size() && !NextBatch()) return;
      const Piece& p = batch_[next_];
      inFlight_ = std::min(kTlsWrite, p.bytes.size() - p.sent);
      stream_.async_write_some(asio::buffer(p.bytes.data() + p.sent, inFlight_),
                               [self = shared_from_this(), this](error_code ec, size_t n) {
                                 if (closed_) return;
                                 if (ec) return Finish("write error: " + ec.message());
                                 inFlight_ = 0;
                                 Advance(n);
                                 WriteMore();
                               });
    }
  }

  // `n` more bytes of the batch were written.
  void Advance(size_t n) {
    pending_ -= n;
    exempt_ -= std::min(exempt_, n);
    Wrote(n);
    while (n > 0) {
      Piece& p = batch_[next_];
      const size_t take = std::min(n, p.bytes.size() - p.sent);
      p.sent += take;
      n -= take;
      if (p.sent == p.bytes.size()) ++next_;
    }
  }

  // Writes until the socket is full, then waits for it to take more.
  void WritePlain() {
    for (;;) {
      if (next_ == batch_.size() && !NextBatch()) return;
      std::array<iovec, kMaxPieces> iov{};
      size_t count = 0;
      for (size_t i = next_; i < batch_.size() && count < kMaxPieces; ++i, ++count) {
        Piece& p = batch_[i];
        iov[count] = {p.bytes.data() + p.sent, p.bytes.size() - p.sent};
      }
      msghdr message{};
      message.msg_iov = iov.data();
      message.msg_iovlen = count;
      ssize_t n = ::sendmsg(stream_.native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          stream_.async_wait(tcp::socket::wait_write, [self = shared_from_this(), this](error_code ec) {
            if (closed_) return;
            if (ec) return Finish("write error: " + ec.message());
            WritePlain();
          });
          return;
        }
        // Reported from the loop, never from inside a Send: its caller is still
        // recording what it handed over. The link stays busy until then.
        error_code ec(errno, asio::error::get_system_category());
        asio::post(stream_.get_executor(), [self = shared_from_this(), this, ec] {
          Finish("write error: " + ec.message());
        });
        return;
      }
      Advance(static_cast<size_t>(n));
    }
  }

  void AllowDirectWrites() override {
    std::lock_guard lock(gate_);
    busy_ = writing_ || !queue_.empty() || hasRemainder_ || closing_ || closed_;
  }
  void StopDirectWrites() override {
    std::lock_guard lock(gate_);
    busy_ = true;
  }

  void ShutdownSend() override {
    error_code ignored;
    beast::get_lowest_layer(stream_).shutdown(tcp::socket::shutdown_send, ignored);
  }
  void CloseSocket() override {
    // Under the gate, so no direct write can meet a closed (or reused) descriptor.
    std::lock_guard lock(gate_);
    busy_ = true;
    error_code ignored;
    beast::get_lowest_layer(stream_).close(ignored);
  }

  S stream_;
  FrameReader reader_;
  FrameReader::Frame frame_;  // each packet of a read in turn, in the same storage
  std::vector<Piece> queue_;  // waiting for the write under way
  std::vector<Piece> batch_;  // being written; a plain socket is at batch_[next_]
  size_t next_ = 0;
  std::mutex gate_;
  bool busy_ = true;  // direct writes wait: not started, writing, or closing
  Piece remainder_;   // a direct write the socket took in part (under gate_)
  bool hasRemainder_ = false;
};

// Whole messages over a web socket: websocket::stream<tcp::socket> or over TLS.
template <class S>
class WsLink final : public Link {
 public:
  template <class... Args>
  WsLink(asio::any_io_executor executor, LinkLimits limits, Args&&... args)
      : Link(executor, limits), ws_(std::forward<Args>(args)...) {
    // Room for a packet header and length around the largest message.
    ws_.read_message_max(limits.maxMessageSize + 5);
  }

  S& stream() { return ws_; }
  bool IsWebSocket() const override { return true; }
  std::string RemoteAddress() const override { return EndpointText(const_cast<S&>(ws_)); }

 private:
  void ReadMore() override {
    ws_.async_read(buffer_, [self = shared_from_this(), this](error_code ec, size_t) { OnRead(ec); });
  }

  void OnRead(error_code ec) {
    if (closed_) return;
    if (ec) return Finish(ReadErrorText(ec));
    if (!closing_) {
      std::string data = beast::buffers_to_string(buffer_.data());
      buffer_.consume(buffer_.size());
      Cork();
      events_.onMessage(data, ws_.got_text());
      Uncork();
      ReadEnded();
      if (closed_) return;
    } else {
      buffer_.consume(buffer_.size());
    }
    ReadMore();
  }

  uint64_t Queue(std::vector<uint8_t> bytes, bool text) override {
    const size_t size = bytes.size();
    const uint64_t start = Take(size);
    queue_.push_back(Piece{std::move(bytes), 0, text});
    if (!writing_ && !HoldWrite()) WriteMore();
    return start + size;
  }

  void WriteDeferred() override { WriteMore(); }

  void WriteMore() {
    if (queue_.empty()) {
      writing_ = false;
      if (closing_) BeginLinger();
      return;
    }
    writing_ = true;
    ws_.text(queue_.front().text);
    inFlight_ = queue_.front().bytes.size();
    ws_.async_write(asio::buffer(queue_.front().bytes), [self = shared_from_this(), this](error_code ec, size_t) {
      if (closed_) return;
      const size_t size = queue_.front().bytes.size();
      pending_ -= size;
      exempt_ -= std::min(exempt_, size);
      if (ec) return Finish("write error: " + ec.message());
      inFlight_ = 0;
      Wrote(size);
      queue_.pop_front();
      WriteMore();
    });
  }

  void ShutdownSend() override {
    websocket::close_reason why(closeCode_);
    if (closeCode_ != kWsCloseNormal) why.reason = WsCloseReason(closeReason_);
    // The read goes on and ends when the peer's Close comes back (or the linger ends).
    ws_.async_close(why, [self = shared_from_this()](error_code) {});
  }
  void CloseSocket() override {
    error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }

  S ws_;
  beast::flat_buffer buffer_;
  std::deque<Piece> queue_;  // the front is being written
};

}  // namespace net::detail
