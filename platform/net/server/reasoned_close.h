// platform/net/server/reasoned_close.h
#pragma once
// The layer under a server's web-socket stream that gives a reason to the Close
// frames the web-socket library writes on its own. The library fails a connection
// by itself (a frame that breaks the protocol, text that is not UTF-8, a message
// over the size limit) with a Close frame that holds only its code, and offers no
// way to add the reason that the protocol has every close but 1000 carry. This
// layer knows that frame on its way out: an unmasked Close with two bytes of payload
// (a server's frames are not masked), written as a whole; it asks `Reasons` for the
// code's reason and writes the frame with it instead. An empty reason leaves the
// frame as it is (a plain close, or the answer to the peer's own Close).
//
// For server streams; used from the I/O thread, as the stream above it is.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/detail/asio.h"

namespace net::detail {

template <class Next>
class ReasonedClose {
 public:
  using executor_type = typename Next::executor_type;
  using next_layer_type = Next;
  // The reason to send with a Close of this code, "" for none.
  using Reasons = std::function<std::string(uint16_t code)>;

  template <class... Args>
  explicit ReasonedClose(Args&&... args) : next_(std::forward<Args>(args)...) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  Next& next_layer() noexcept { return next_; }
  const Next& next_layer() const noexcept { return next_; }
  void SetReasons(Reasons reasons) { reasons_ = std::move(reasons); }

  template <class Buffers, class Handler>
  auto async_read_some(const Buffers& buffers, Handler&& handler) {
    return next_.async_read_some(buffers, std::forward<Handler>(handler));
  }

  template <class Buffers, class Handler>
  auto async_write_some(const Buffers& buffers, Handler&& handler) {
    return asio::async_initiate<Handler, void(error_code, size_t)>(
        [this](auto done, const Buffers& bytes) {
          std::shared_ptr<std::vector<uint8_t>> frame = WithReason(bytes);
          if (!frame) return next_.async_write_some(bytes, std::move(done));
          // The whole frame goes, and the library is told its own four bytes went.
          auto executor = asio::get_associated_executor(done, next_.get_executor());
          asio::async_write(next_, asio::buffer(*frame),
                            asio::bind_executor(executor, [frame, done = std::move(done)](error_code ec,
                                                                                          size_t) mutable {
                              std::move(done)(ec, ec ? size_t{0} : size_t{kBareClose});
                            }));
        },
        handler, buffers);
  }

 private:
  static constexpr size_t kBareClose = 4;  // header, length 2, the code

  // The frame to write instead, or none to write these bytes as they are.
  template <class Buffers>
  std::shared_ptr<std::vector<uint8_t>> WithReason(const Buffers& buffers) const {
    if (!reasons_ || asio::buffer_size(buffers) != kBareClose) return nullptr;
    std::array<uint8_t, kBareClose> bytes{};
    asio::buffer_copy(asio::buffer(bytes), buffers);
    if (bytes[0] != 0x88 || bytes[1] != 2) return nullptr;  // final Close, unmasked, code only
    const std::string reason = reasons_(static_cast<uint16_t>(bytes[2] << 8 | bytes[3]));
    if (reason.empty() || reason.size() > 123) return nullptr;
    auto frame = std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end());
    (*frame)[1] = static_cast<uint8_t>(2 + reason.size());
    frame->insert(frame->end(), reason.begin(), reason.end());
    return frame;
  }

  Next next_;
  Reasons reasons_;
};

// The library tears a web socket down through the layer below this one.
template <class Next>
void teardown(beast::role_type role, ReasonedClose<Next>& stream, error_code& ec) {
  using beast::teardown;
  using websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(beast::role_type role, ReasonedClose<Next>& stream, Handler&& handler) {
  using beast::async_teardown;
  using websocket::async_teardown;
  async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace net::detail
