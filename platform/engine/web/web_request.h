// platform/engine/web/web_request.h
#pragma once
// HTTP requests (HEAD and GET) that move on only when the frame's pump runs, so the
// main thread never waits on the network. The pump is one pass of a shared libcurl
// multi handle: the live Player runs it at the start of each frame (its Input stage),
// and PumpAll runs it by hand where no Player steps frames.
//
//   auto req = engine::WebRequest::Get(url);
//   req->SetRequestHeader("Range", "bytes=0-99");
//   req->Send();
//   ... later frames: if (req->isDone()) { req->error(), req->data() ...; req->Release(); }
//
// error() is none while running and on success; "<code> <reason>" for a status of
// 400 and above ("404 Not Found", the standard phrase of the code); "Bad file
// length: ..." when the connection ended before the announced body length; a
// handler's own text when it refused the body; otherwise libcurl's text for the
// transport failure. The response header "Status" is always the status line of the
// last response ("HTTP/1.1 404 Not Found"), with the standard phrase put in where
// the server sent none. Redirects are followed; only http and https are spoken.
//
// Main thread only. Dropping the last owner of a request in flight aborts it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/web/download_handler.h"

namespace engine {

namespace detail {
struct WebTransfer;
}

class WebRequest {
 public:
  enum class Method : uint8_t { Get, Head };

  // Idle requests: nothing goes out before Send. A GET keeps its body in a
  // BufferHandler unless another handler is set.
  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Head(std::string url);

  WebRequest(std::string url, Method method);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  const std::string& url() const { return url_; }
  Method method() const { return method_; }

  // Before Send; a second value for the same name (any case) replaces the first.
  void SetRequestHeader(std::string_view name, std::string_view value);
  // Before Send.
  void set_downloadHandler(std::shared_ptr<DownloadHandler> handler);
  DownloadHandler* downloadHandler() const { return handler_.get(); }

  // Hands the request to the pump; the first bytes go out at its next pass. Later
  // calls, and calls after Release, do nothing.
  void Send();
  bool isSent() const { return sent_; }
  // True once the transfer has ended, well or not, and after Release.
  bool isDone() const;

  // Share of the body received, 0..1: bytes so far over the announced length (0
  // while no length is known), 1 once done.
  float downloadProgress() const;
  uint64_t downloadedBytes() const { return received_; }
  // The status code of the last response; 0 before one arrives.
  long responseCode() const { return status_; }
  // The announced body length of the last response, when it had one.
  std::optional<uint64_t> contentLength() const { return contentLength_; }

  const std::optional<std::string>& error() const { return error_; }
  // A response header by name (any case); empty when absent. With a name sent
  // twice, the last value.
  std::string GetResponseHeader(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& responseHeaders() const { return headers_; }

  // The body kept in memory by the handler (empty for a file or a HEAD).
  std::span<const uint8_t> data() const { return handler_ ? handler_->data() : std::span<const uint8_t>{}; }
  std::string_view text() const { return handler_ ? handler_->text() : std::string_view{}; }

  // Ends the transfer and frees it and the body. A request released before it
  // finished is done with the error "Request aborted". A second call does nothing.
  void Release();
  bool isReleased() const { return released_; }

  // One pass of the pump over every request in flight; returns how many are still
  // in flight. The Player calls it each frame.
  static int PumpAll();
  static int activeCount();

 private:
  friend struct detail::WebTransfer;

  void OnStatusLine(std::string_view line);
  void OnHeaderLine(std::string_view line);
  bool OnBody(std::span<const uint8_t> bytes);
  void Finish(int curlCode, std::string_view curlText);
  void Detach();

  std::string url_;
  Method method_;
  std::vector<std::pair<std::string, std::string>> requestHeaders_;
  std::shared_ptr<DownloadHandler> handler_;
  detail::WebTransfer* transfer_ = nullptr;

  std::vector<std::pair<std::string, std::string>> headers_;
  std::optional<uint64_t> contentLength_;
  std::optional<std::string> error_;
  std::optional<std::string> handlerError_;
  uint64_t received_ = 0;
  long status_ = 0;
  bool responseStarted_ = false;
  bool sent_ = false;
  bool done_ = false;
  bool released_ = false;
};

}  // namespace engine
