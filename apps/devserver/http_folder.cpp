#include "apps/devserver/http_folder.h"

#include <fcntl.h>
#include <fmt/core.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "apps/devserver/byte_ranges.h"
#include "apps/devserver/preconditions.h"
#include "platform/engine/log.h"

namespace orlith::devserver {

namespace {

using httplib::Server;

constexpr size_t kChunk = 64 * 1024;
constexpr const char* kContentType = "application/octet-stream";
constexpr const char* kAllow = "GET, HEAD";

struct Folder {
  std::filesystem::path root;
  std::function<std::time_t()> now;
};

// The file a request names, open for reading, or nothing when the path does not
// name a regular file below the root.
struct OpenFile {
  int fd = -1;
  struct stat st {};
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

std::shared_ptr<OpenFile> Open(const std::filesystem::path& root, const std::string& target) {
  std::error_code ec;
  std::filesystem::path file = std::filesystem::weakly_canonical(root / std::filesystem::path(target).relative_path(), ec);
  auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (ec || root.empty() || rootEnd != root.end()) return nullptr;
  auto open = std::make_shared<OpenFile>();
  open->fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // Checked on the open file, so what is measured is what is sent.
  if (open->fd < 0 || ::fstat(open->fd, &open->st) != 0 || !S_ISREG(open->st.st_mode)) return nullptr;
  return open;
}

// "Tue, 01 Oct 2024 10:00:00 GMT"
std::string HttpDate(time_t t) {
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[40];
  size_t n = std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return std::string(text, n);
}

// What an answer's body is made of: texts (the parts' headers) and runs of the file.
struct Piece {
  bool fromFile = false;
  std::string text;
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t Size() const { return fromFile ? length : text.size(); }
};

void SetBody(httplib::Response& res, std::shared_ptr<OpenFile> file, std::vector<Piece> pieces,
             const std::string& contentType) {
  uint64_t total = 0;
  for (const Piece& p : pieces) total += p.Size();
  if (total == 0) {
    res.set_content("", contentType);
    return;
  }
  res.set_content_provider(
      total, contentType,
      [file = std::move(file), pieces = std::move(pieces)](size_t offset, size_t, httplib::DataSink& sink) {
        uint64_t at = 0;
        for (const Piece& p : pieces) {
          if (offset >= at + p.Size()) {
            at += p.Size();
            continue;
          }
          uint64_t within = offset - at;
          if (!p.fromFile) return sink.write(p.text.data() + within, p.text.size() - within);
          char buffer[kChunk];
          size_t want = static_cast<size_t>(std::min<uint64_t>(p.length - within, kChunk));
          ssize_t got = ::pread(file->fd, buffer, want, static_cast<off_t>(p.offset + within));
          // A file cut short while it is sent ends the connection: its length was promised.
          return got > 0 && sink.write(buffer, static_cast<size_t>(got));
        }
        return false;
      });
}

void Plain(httplib::Response& res, int status) {
  res.status = status;
  res.set_content(fmt::format("{}\n", status), "text/plain");
}

// Every line of a header as one list: a list may come in several lines.
std::string HeaderList(const httplib::Request& req, const char* name) {
  std::string list;
  for (size_t i = 0, n = req.get_header_value_count(name); i < n; ++i) {
    if (i > 0) list += ", ";
    list += req.get_header_value(name, i);
  }
  return list;
}

// Whether the request says it has content: no length and no transfer coding is none.
bool HasBody(const httplib::Request& req) {
  if (req.has_header("Transfer-Encoding")) return true;
  if (!req.has_header("Content-Length")) return false;
  const std::string length = req.get_header_value("Content-Length");
  return length.empty() || length.find_first_not_of('0') != std::string::npos;
}

// The methods whose content the library reads before it routes them.
bool LibraryReadsBody(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

// Answers a GET or HEAD of a file below the root; false when the path names none.
bool Serve(const std::filesystem::path& root, const httplib::Request& req, httplib::Response& res) {
  std::shared_ptr<OpenFile> file = Open(root, req.path);
  if (!file) return false;
  const auto size = static_cast<uint64_t>(file->st.st_size);
  const int64_t mtimeNs = static_cast<int64_t>(file->st.st_mtim.tv_sec) * 1000000000 + file->st.st_mtim.tv_nsec;
  const std::string etag = fmt::format("\"{:x}-{:x}\"", size, mtimeNs);
  const std::string lastModified = HttpDate(file->st.st_mtim.tv_sec);
  res.set_header("ETag", etag);
  res.set_header("Last-Modified", lastModified);
  res.set_header("Accept-Ranges", "bytes");

  const std::string ifMatch = HeaderList(req, "If-Match"), ifNoneMatch = HeaderList(req, "If-None-Match");
  switch (CheckPreconditions({ifMatch, ifNoneMatch, etag})) {
    case Precondition::Failed:
      Plain(res, 412);
      return true;
    case Precondition::NotModified:
      // No content; a length, when told, must be the one a 200 would tell.
      res.status = 304;
      res.set_header("Content-Length", std::to_string(size));
      return true;
    case Precondition::Proceed:
      break;
  }

  RangePlan plan;  // whole
  // Only GET has ranges; a HEAD tells the whole file.
  if (req.method == "GET") {
    const std::string range = req.get_header_value("Range");
    const std::string ifRange = req.get_header_value("If-Range");
    plan = PlanRanges({range, ifRange, etag, lastModified}, size);
  }
  switch (plan.kind) {
    case RangePlan::Kind::Whole:
      res.status = 200;
      SetBody(res, file, {{.fromFile = true, .offset = 0, .length = size}}, kContentType);
      break;
    case RangePlan::Kind::Unsatisfiable:
      res.status = 416;
      res.set_header("Content-Range", fmt::format("bytes */{}", size));
      res.set_content(fmt::format("416 of a file of {} bytes\n", size), "text/plain");
      break;
    case RangePlan::Kind::Parts:
      res.status = 206;
      if (plan.parts.size() == 1) {
        const ByteSpan& part = plan.parts.front();
        res.set_header("Content-Range", fmt::format("bytes {}-{}/{}", part.first, part.last, size));
        SetBody(res, file, {{.fromFile = true, .offset = part.first, .length = part.last - part.first + 1}},
                kContentType);
      } else {
        const std::string boundary = fmt::format("orlith-{:x}-{:x}", mtimeNs, size);
        std::vector<Piece> pieces;
        for (const ByteSpan& part : plan.parts) {
          pieces.push_back({.text = fmt::format("\r\n--{}\r\nContent-Type: {}\r\nContent-Range: bytes {}-{}/{}\r\n\r\n",
                                                boundary, kContentType, part.first, part.last, size)});
          pieces.push_back({.fromFile = true, .offset = part.first, .length = part.last - part.first + 1});
        }
        pieces.push_back({.text = fmt::format("\r\n--{}--\r\n", boundary)});
        pieces.front().text.erase(0, 2);  // the body begins with the first delimiter
        SetBody(res, file, std::move(pieces), "multipart/byteranges; boundary=" + boundary);
      }
      break;
  }
  return true;
}

// The whole answer to any request of the folder.
void Answer(const Folder& folder, const httplib::Request& req, httplib::Response& res) {
  // The library applies its own reading of the Range header after the handlers;
  // every answer here is already the whole story.
  const_cast<httplib::Request&>(req).ranges.clear();
  res.set_header("Date", HttpDate(folder.now()));
  if (req.version == "HTTP/1.1" && req.get_header_value_count("Host") != 1) return Plain(res, 400);
  if (req.method != "GET" && req.method != "HEAD") {
    res.set_header("Allow", kAllow);
    return Plain(res, 405);
  }
  if (!Serve(folder.root, req, res)) Plain(res, 404);
}

}  // namespace

HttpFolder::HttpFolder(std::filesystem::path root, std::function<std::time_t()> now)
    : root_(std::move(root)), now_(std::move(now)) {
  if (!now_) now_ = [] { return std::time(nullptr); };
}

HttpFolder::~HttpFolder() { Stop(); }

std::optional<uint16_t> HttpFolder::Start(const std::string& host, uint16_t port, std::string& error) {
  Stop();
  std::error_code ec;
  std::filesystem::path root = std::filesystem::weakly_canonical(root_, ec);
  if (ec || !std::filesystem::is_directory(root, ec)) {
    error = fmt::format("http: cannot serve {}", root_.string());
    return std::nullopt;
  }
  auto server = std::make_unique<Server>();
  const Folder folder{root, now_};
  // Requests are answered here, before the library's routing, so every answer
  // carries the validators and the ranges are read as HTTP has them. A request with
  // content that the library reads goes on to the method handlers below once it is
  // read, so its bytes are not taken for the next request; one without is answered
  // at once (no length and no transfer coding: no content, nothing to wait for).
  server->set_pre_routing_handler([folder](const httplib::Request& req, httplib::Response& res) {
    if (LibraryReadsBody(req.method) && HasBody(req)) return Server::HandlerResponse::Unhandled;
    Answer(folder, req, res);
    return Server::HandlerResponse::Handled;
  });
  auto answer = [folder](const httplib::Request& req, httplib::Response& res) { Answer(folder, req, res); };
  server->Post(".*", answer).Put(".*", answer).Patch(".*", answer).Delete(".*", answer);
  server->set_error_handler([folder](const httplib::Request& req, httplib::Response& res) {
    // The library answers a Range header it cannot read (an upper-case unit, an
    // empty list element) with a 416 of its own, without Content-Range, before any
    // handler runs; the header is read here instead.
    if (res.status == 416 && !res.has_header("Content-Range")) return Answer(folder, req, res);
    if (!res.has_header("Date")) res.set_header("Date", HttpDate(folder.now()));
    if (res.body.empty()) res.set_content(fmt::format("{}\n", res.status), "text/plain");
  });
  server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
    if (res.status >= 400)
      engine::Log::Warning(fmt::format("devserver: http {} {} -> {}", req.method, req.path, res.status));
  });
  int bound = port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    error = fmt::format("http: cannot listen on {}:{}", host, port);
    return std::nullopt;
  }
  server_ = std::move(server);
  finished_ = false;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    finished_ = true;
  });
  return static_cast<uint16_t>(bound);
}

void HttpFolder::Stop() {
  if (!thread_.joinable()) return;
  // stop() is lost when it comes before the accept loop has begun, so wait for it.
  while (!server_->is_running() && !finished_) std::this_thread::yield();
  server_->stop();
  thread_.join();
  server_.reset();
}

}  // namespace orlith::devserver
