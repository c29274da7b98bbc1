#include "platform/engine/web/web_request.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <mutex>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/web/http_status.h"
#include "util/string_util.h"

namespace engine {

namespace detail {

// The curl side of one request in flight.
struct WebTransfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  WebRequest* owner = nullptr;
  char errorText[CURL_ERROR_SIZE] = {};

  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<WebTransfer*>(self);
    std::string_view line(data, size * count);
    t->owner->OnHeaderLine(line);
    return size * count;
  }
  static size_t OnWrite(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<WebTransfer*>(self);
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data), size * count);
    return t->owner->OnBody(bytes) ? size * count : 0;
  }
};

}  // namespace detail

namespace {

// Lives in the Player's Input hook: it dies with the Player, which tells that the
// next Player needs a hook of its own.
struct HookToken {};

struct Pump {
  CURLM* multi = nullptr;
  int active = 0;
  std::weak_ptr<HookToken> hook;
};

Pump& ThePump() {
  // Never destroyed: requests may still be dropped while statics go away.
  static Pump* pump = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto* p = new Pump();
    p->multi = curl_multi_init();
    return p;
  }();
  return *pump;
}

void EnsurePumped() {
  Pump& pump = ThePump();
  Player* player = Player::Current();
  if (!player || !pump.hook.expired()) return;
  auto token = std::make_shared<HookToken>();
  pump.hook = token;
  player->AddStageHook(Player::Stage::Input, [token] { WebRequest::PumpAll(); });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::optional<uint64_t> ParseLength(std::string_view s) {
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

}  // namespace

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::make_shared<WebRequest>(std::move(url), Method::Get);
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  return std::make_shared<WebRequest>(std::move(url), Method::Head);
}

WebRequest::WebRequest(std::string url, Method method) : url_(std::move(url)), method_(method) {
  if (method_ == Method::Get) handler_ = std::make_shared<BufferHandler>();
}

WebRequest::~WebRequest() {
  Detach();
  if (handler_) handler_->Close();
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  if (sent_) {
    Log::Error(fmt::format("WebRequest {}: header {} set after Send; ignored", url_, name));
    return;
  }
  // A line break would start a header or request of its own on the wire.
  if (name.empty() || HasLineBreak(name) || HasLineBreak(value) || name.find(':') != std::string_view::npos) {
    Log::Error(fmt::format("WebRequest {}: malformed header {:?}; ignored", url_, name));
    return;
  }
  for (auto& [n, v] : requestHeaders_) {
    if (zorv::util::EqualsIgnoreCase(n, name)) {
      v = value;
      return;
    }
  }
  requestHeaders_.emplace_back(name, value);
}

void WebRequest::set_downloadHandler(std::shared_ptr<DownloadHandler> handler) {
  if (sent_) {
    Log::Error(fmt::format("WebRequest {}: handler set after Send; ignored", url_));
    return;
  }
  handler_ = std::move(handler);
}

void WebRequest::Send() {
  if (sent_ || released_) return;
  sent_ = true;
  Pump& pump = ThePump();
  auto* t = new detail::WebTransfer();
  t->owner = this;
  t->easy = curl_easy_init();
  if (!t->easy) {
    delete t;
    done_ = true;
    error_ = "Out of memory";
    return;
  }
  transfer_ = t;
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 30L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &detail::WebTransfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &detail::WebTransfer::OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
  if (method_ == Method::Head) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  for (const auto& [n, v] : requestHeaders_) {
    std::string line = v.empty() ? n + ";" : n + ": " + v;
    t->headers = curl_slist_append(t->headers, line.c_str());
  }
  if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  CURLMcode added = curl_multi_add_handle(pump.multi, e);
  if (added != CURLM_OK) {
    Finish(CURLE_FAILED_INIT, curl_multi_strerror(added));
    return;
  }
  pump.active++;
  EnsurePumped();
}

bool WebRequest::isDone() const {
  if (transfer_) EnsurePumped();
  return done_;
}

float WebRequest::downloadProgress() const {
  if (done_) return 1.0f;
  if (!contentLength_ || *contentLength_ == 0) return 0.0f;
  return static_cast<float>(std::min(1.0, static_cast<double>(received_) / static_cast<double>(*contentLength_)));
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  for (auto it = headers_.rbegin(); it != headers_.rend(); ++it) {
    if (zorv::util::EqualsIgnoreCase(it->first, name)) return it->second;
  }
  return {};
}

void WebRequest::Release() {
  if (released_) return;
  released_ = true;
  if (transfer_ && !done_) {
    done_ = true;
    error_ = "Request aborted";
  }
  Detach();
  if (handler_) handler_->Close();
  handler_.reset();
  done_ = true;
}

void WebRequest::OnStatusLine(std::string_view line) {
  // "HTTP/1.1 206 Partial Content", "HTTP/2 200"
  line = Trim(line);
  size_t sp = line.find(' ');
  std::string_view version = line.substr(0, sp);
  std::string_view rest = sp == std::string_view::npos ? std::string_view{} : Trim(line.substr(sp + 1));
  size_t sp2 = rest.find(' ');
  std::string_view codeText = rest.substr(0, sp2);
  std::string_view reason = sp2 == std::string_view::npos ? std::string_view{} : Trim(rest.substr(sp2 + 1));
  long code = 0;
  std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
  if (reason.empty()) reason = HttpReasonPhrase(code);

  status_ = code;
  headers_.clear();
  contentLength_.reset();
  received_ = 0;
  responseStarted_ = false;
  std::string status = fmt::format("{} {}", version, code);
  if (!reason.empty()) status += fmt::format(" {}", reason);
  headers_.emplace_back("Status", std::move(status));
}

void WebRequest::OnHeaderLine(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    OnStatusLine(line);
    return;
  }
  std::string_view trimmed = Trim(line);
  if (trimmed.empty()) {
    // The end of one response's headers (a redirect's, or the final one's).
    if (!responseStarted_) {
      responseStarted_ = true;
      if (handler_) handler_->OnResponse(status_, contentLength_);
    }
    return;
  }
  size_t colon = trimmed.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view name = Trim(trimmed.substr(0, colon));
  std::string_view value = Trim(trimmed.substr(colon + 1));
  if (zorv::util::EqualsIgnoreCase(name, "Content-Length")) contentLength_ = ParseLength(value);
  headers_.emplace_back(name, value);
}

bool WebRequest::OnBody(std::span<const uint8_t> bytes) {
  if (!responseStarted_) {
    responseStarted_ = true;
    if (handler_) handler_->OnResponse(status_, contentLength_);
  }
  received_ += bytes.size();
  if (!handler_) return true;
  handlerError_ = handler_->Receive(bytes);
  return !handlerError_;
}

void WebRequest::Finish(int curlCode, std::string_view curlText) {
  done_ = true;
  auto code = static_cast<CURLcode>(curlCode);
  if (code == CURLE_WRITE_ERROR && handlerError_) {
    error_ = handlerError_;
  } else if (code == CURLE_PARTIAL_FILE) {
    error_ = contentLength_ ? fmt::format("Bad file length: received {} of {} bytes", received_, *contentLength_)
                            : fmt::format("Bad file length: the body ended early after {} bytes", received_);
  } else if (code != CURLE_OK) {
    error_ = curlText.empty() ? std::string(curl_easy_strerror(code)) : std::string(curlText);
  } else if (status_ >= 400) {
    std::string_view reason = HttpReasonPhrase(status_);
    if (reason.empty()) {
      // No standard phrase: the server's own, from the status line.
      std::string line = GetResponseHeader("Status");
      size_t sp = line.find(' ', line.find(' ') + 1);
      error_ = sp == std::string::npos ? fmt::format("{}", status_) : fmt::format("{}{}", status_, line.substr(sp));
    } else {
      error_ = fmt::format("{} {}", status_, reason);
    }
  } else if (handler_) {
    error_ = handler_->Complete(status_);
  }
  Detach();
  if (handler_) handler_->Close();
}

void WebRequest::Detach() {
  detail::WebTransfer* t = transfer_;
  if (!t) return;
  transfer_ = nullptr;
  Pump& pump = ThePump();
  if (curl_multi_remove_handle(pump.multi, t->easy) == CURLM_OK) pump.active--;
  curl_easy_cleanup(t->easy);
  curl_slist_free_all(t->headers);
  delete t;
}

int WebRequest::PumpAll() {
  Pump& pump = ThePump();
  if (pump.active == 0) return 0;
  int running = 0;
  curl_multi_perform(pump.multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(pump.multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    detail::WebTransfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    if (!t || !t->owner) continue;
    t->owner->Finish(msg->data.result, t->errorText);
  }
  return pump.active;
}

int WebRequest::activeCount() { return ThePump().active; }

}  // namespace engine
