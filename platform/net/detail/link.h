// platform/net/detail/link.h
#pragma once
// One connected stream on an I/O thread, for the client and the server alike: reads
// cut into packets (stream transport) or whole messages (web socket), a write queue
// with a byte limit (stream writes are gathered into one system call), and a close
// that can wait for the queue to drain. Everything runs on the I/O thread; a link
// keeps itself alive through its pending operations.

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <sys/socket.h>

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
  // Any thread: writes the bytes at once, without waking the I/O thread, when nothing
  // is queued or being written. False, with nothing written, when they must be queued.
  virtual bool TryWriteNow(std::span<const uint8_t> bytes) { return false; }
  // Queues bytes (a framed packet, or one web-socket message). Over the byte limit the
  // link closes: a peer that does not read must not grow our memory.
  void Send(std::vector<uint8_t> bytes, bool text) {
    if (closed_ || closing_) return;
    pending_ += bytes.size();
    if (pending_ > limits_.maxPendingBytes) {
      Finish(fmt::format("output queue over {} bytes", limits_.maxPendingBytes));
      return;
    }
    Queue(std::move(bytes), text);
  }
  void Close(const std::string& reason) { Finish(reason); }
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
    deferred_ = false;
    if (!closed_) WriteDeferred();
  }

 protected:
  virtual void ReadMore() = 0;
  virtual void Queue(std::vector<uint8_t> bytes, bool text) = 0;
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
  size_t pending_ = 0;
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
// socket took only in part leaves its rest to go out before anything else.
template <class S>
class StreamLink final : public Link {
 public:
  template <class... Args>
  StreamLink(asio::any_io_executor executor, LinkLimits limits, Args&&... args)
      : Link(executor, limits), stream_(std::forward<Args>(args)...), reader_(limits.maxMessageSize) {}

  S& stream() { return stream_; }
  bool IsWebSocket() const override { return false; }
  std::string RemoteAddress() const override { return EndpointText(const_cast<S&>(stream_)); }

  bool TryWriteNow(std::span<const uint8_t> bytes) override {
    if constexpr (!std::is_same_v<S, tcp::socket>) {
      return false;
    } else {
      std::lock_guard lock(gate_);
      if (busy_) return false;
      ssize_t n = ::send(stream_.native_handle(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      // Nothing taken (full buffer, or an error the queued write will meet): queue it.
      if (n < 0) return false;
      if (static_cast<size_t>(n) == bytes.size()) return true;
      remainder_.assign(bytes.begin() + n, bytes.end());
      busy_ = true;
      asio::post(stream_.get_executor(), [self = shared_from_this(), this] { Resume(); });
      return true;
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
    if (remainder_.empty()) return;
    pending_ += remainder_.size();
    queue_.insert(queue_.begin(), std::move(remainder_));
    remainder_.clear();
  }

  void Queue(std::vector<uint8_t> bytes, bool) override {
    {
      std::lock_guard lock(gate_);
      busy_ = true;
      TakeRemainder();
    }
    queue_.push_back(std::move(bytes));
    if (!writing_ && !HoldWrite()) WriteMore();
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

  void WriteMore() {
    {
      std::lock_guard lock(gate_);
      TakeRemainder();
      if (queue_.empty()) {
        writing_ = false;
        // Idle: direct writes may go again, unless the link is on its way out.
        busy_ = closing_ || closed_ || !started_;
      }
    }
    if (queue_.empty()) {
      if (closing_) BeginLinger();
      return;
    }
    writing_ = true;
    batch_.clear();
    batch_.swap(queue_);
    buffers_.clear();
    batchBytes_ = 0;
    for (const auto& b : batch_) {
      buffers_.push_back(asio::buffer(b));
      batchBytes_ += b.size();
    }
    asio::async_write(stream_, buffers_, [self = shared_from_this(), this](error_code ec, size_t) {
      if (closed_) return;
      pending_ -= batchBytes_;
      if (ec) return Finish("write error: " + ec.message());
      WriteMore();
    });
  }

  void AllowDirectWrites() override {
    std::lock_guard lock(gate_);
    busy_ = writing_ || !queue_.empty() || !remainder_.empty() || closing_ || closed_;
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
  std::vector<std::vector<uint8_t>> queue_, batch_;
  std::vector<asio::const_buffer> buffers_;
  size_t batchBytes_ = 0;
  std::mutex gate_;
  bool busy_ = true;  // direct writes wait: not started, writing, or closing
  std::vector<uint8_t> remainder_;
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

  void Queue(std::vector<uint8_t> bytes, bool text) override {
    queue_.push_back({std::move(bytes), text});
    if (!writing_ && !HoldWrite()) WriteMore();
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
    ws_.async_write(asio::buffer(queue_.front().bytes), [self = shared_from_this(), this](error_code ec, size_t) {
      if (closed_) return;
      pending_ -= queue_.front().bytes.size();
      queue_.pop_front();
      if (ec) return Finish("write error: " + ec.message());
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

  struct Outgoing {
    std::vector<uint8_t> bytes;
    bool text;
  };
  S ws_;
  beast::flat_buffer buffer_;
  std::deque<Outgoing> queue_;
};

}  // namespace net::detail
