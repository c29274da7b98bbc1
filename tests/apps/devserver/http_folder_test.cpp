#include "apps/devserver/http_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "tests/support/temp_dir.h"

namespace orlith::devserver {
namespace {

// The clock the answers' Date is read from, and that Date.
constexpr std::time_t kNow = 1727776800;
constexpr const char* kNowDate = "Tue, 01 Oct 2024 10:00:00 GMT";

// One answer as it came over the wire.
struct Answer {
  int status = 0;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
};

// One connection of raw requests, each answer read before the next request goes.
class RawConnection {
 public:
  explicit RawConnection(uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // An answer not there within a second is one the server waits to give.
    timeval timeout{.tv_sec = 1, .tv_usec = 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~RawConnection() { close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // The answer to `request` (a HEAD's has no content, whatever its length says);
  // none when none came in time.
  std::optional<Answer> Ask(const std::string& request) {
    if (write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) return std::nullopt;
    const bool head = request.starts_with("HEAD ");
    while (true) {
      if (auto answer = Take(head)) return answer;
      char buffer[4096];
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<size_t>(n));
    }
  }

 private:
  std::optional<Answer> Take(bool head) {
    size_t end = pending_.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    Answer answer;
    EXPECT_TRUE(pending_.starts_with("HTTP/1.1 ")) << pending_;
    answer.status = std::atoi(pending_.c_str() + 9);
    for (size_t at = pending_.find("\r\n"); at < end;) {
      size_t next = pending_.find("\r\n", at + 2);
      std::string line = pending_.substr(at + 2, next - at - 2);
      size_t colon = line.find(':');
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      size_t value = line.find_first_not_of(' ', colon + 1);
      answer.headers.emplace(name, value == std::string::npos ? "" : line.substr(value));
      at = next;
    }
    size_t length = 0;
    if (!head && answer.status != 304 && answer.headers.count("content-length")) {
      length = std::stoul(answer.Header("content-length"));
    }
    if (pending_.size() < end + 4 + length) return std::nullopt;
    answer.body = pending_.substr(end + 4, length);
    pending_.erase(0, end + 4 + length);
    return answer;
  }

  int fd_;
  std::string pending_;
};

class HttpFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("root/pkg.respk", "0123456789");
    dir_.Write("root/sub/a.txt", "abc");
    dir_.Write("root/empty.bin", "");
    dir_.Write("secret.txt", "outside");
    server_ = std::make_unique<HttpFolder>(dir_.root() / "root", [] { return kNow; });
    std::string error;
    auto port = server_->Start("127.0.0.1", 0, error);
    ASSERT_TRUE(port) << error;
    port_ = *port;
  }
  void TearDown() override { server_.reset(); }

  // The raw answer to a request line, for paths a client library would clean up.
  std::string Raw(const std::string& target, const std::string& headers = "") {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n";
    EXPECT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) answer.append(buffer, static_cast<size_t>(n));
    close(fd);
    return answer;
  }

  test::TempDir dir_{"devserver-http"};
  std::unique_ptr<HttpFolder> server_;
  uint16_t port_ = 0;
};

TEST_F(HttpFolderTest, ServesFilesWithByteRanges) {
  httplib::Client client("127.0.0.1", port_);
  struct Case {
    const char* range;  // empty: no Range header
    int status;
    const char* body;          // none: not compared
    const char* contentRange;  // "": none sent
  };
  const Case cases[] = {
      {"", 200, "0123456789", ""},
      {"bytes=2-5", 206, "2345", "bytes 2-5/10"},
      {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=-3", 206, "789", "bytes 7-9/10"},
      {"bytes=8-100", 206, "89", "bytes 8-9/10"},
      {"bytes=-100", 206, "0123456789", "bytes 0-9/10"},
      {"bytes=9-", 206, "9", "bytes 9-9/10"},
      {"bytes=20-30,2-3", 206, "23", "bytes 2-3/10"},
      // The unit is case-insensitive and empty list elements are allowed, however
      // the HTTP library itself reads the header.
      {"BYTES=0-1", 206, "01", "bytes 0-1/10"},
      {"Bytes=0-1", 206, "01", "bytes 0-1/10"},
      {"bytes=0-1,", 206, "01", "bytes 0-1/10"},
      {"bytes=,0-1", 206, "01", "bytes 0-1/10"},
      {"bytes=0-1, ,", 206, "01", "bytes 0-1/10"},
      {"bytes= 1-2", 206, "12", "bytes 1-2/10"},
      {"bytes=10-", 416, nullptr, "bytes */10"},
      {"bytes=20-30", 416, nullptr, "bytes */10"},
      {"bytes=-0", 416, nullptr, "bytes */10"},
      {"bytes=99999999999999999999999-", 416, nullptr, "bytes */10"},
      {"BYTES=10-", 416, nullptr, "bytes */10"},
      // A header that is no range set is ignored: the whole file.
      {"items=0-1", 200, "0123456789", ""},
      {"bytes=abc", 200, "0123456789", ""},
      {"bytes=5-2", 200, "0123456789", ""},
      {"BYTES=5-2", 200, "0123456789", ""},
      // Parts that overlap: the file once, not the sum of them.
      {"bytes=0-,0-", 200, "0123456789", ""},
      {"bytes=0-4,2-6", 200, "0123456789", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    httplib::Headers headers;
    if (*c.range) headers.emplace("Range", c.range);
    auto res = client.Get("/pkg.respk", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (c.body) {
      EXPECT_EQ(res->body, c.body);
      EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(strlen(c.body)));
    }
    EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
    EXPECT_EQ(res->get_header_value("Accept-Ranges"), "bytes");
    EXPECT_EQ(res->get_header_value("Date"), kNowDate);
  }
  // Several ranges come back as parts of one multipart answer.
  auto multi = client.Get("/pkg.respk", {{"Range", "bytes=0-1,8-20"}});
  ASSERT_TRUE(multi);
  EXPECT_EQ(multi->status, 206);
  std::string type = multi->get_header_value("Content-Type");
  ASSERT_TRUE(type.starts_with("multipart/byteranges; boundary=")) << type;
  std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(multi->body, "--" + boundary +
                             "\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes 0-1/10\r\n\r\n01\r\n"
                             "--" + boundary +
                             "\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes 8-9/10\r\n\r\n89\r\n"
                             "--" + boundary + "--\r\n");
  auto nested = client.Get("/sub/a.txt");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->body, "abc");
  for (const char* range : {"", "bytes=2-5"}) {
    SCOPED_TRACE(range);
    httplib::Headers headers;
    if (*range) headers.emplace("Range", range);
    auto head = client.Head("/pkg.respk", headers);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200) << "only a GET has ranges";
    EXPECT_EQ(head->get_header_value("Content-Length"), "10");
  }
  for (const char* range : {"", "bytes=0-"}) {
    SCOPED_TRACE(range);
    httplib::Headers headers;
    if (*range) headers.emplace("Range", range);
    auto empty = client.Get("/empty.bin", headers);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200) << "an empty file has no part to send";
    EXPECT_EQ(empty->get_header_value("Content-Length"), "0");
  }
}

// However many ranges ask for it, a file goes out at most once.
TEST_F(HttpFolderTest, ManyRangesOfTheWholeFileGetItOnce) {
  dir_.Write("root/big.bin", std::string(5 << 20, 'b'));
  std::string range = "bytes=0-";
  for (int i = 1; i < 50; ++i) range += ",0-";
  httplib::Client client("127.0.0.1", port_);
  auto res = client.Get("/big.bin", {{"Range", range}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body.size(), size_t{5} << 20);
}

// Every answer names the file's version; a part asked under an old one gets the
// whole current file, so a client never joins two versions.
TEST_F(HttpFolderTest, ValidatorsAndIfRange) {
  httplib::Client client("127.0.0.1", port_);
  auto first = client.Head("/pkg.respk");
  ASSERT_TRUE(first);
  const std::string etag = first->get_header_value("ETag");
  const std::string date = first->get_header_value("Last-Modified");
  EXPECT_TRUE(etag.size() > 2 && etag.front() == '"' && etag.back() == '"') << etag;
  EXPECT_TRUE(date.ends_with(" GMT")) << date;
  EXPECT_EQ(first->get_header_value("Accept-Ranges"), "bytes");

  // Another file of the same length, modified later.
  const std::string path = dir_.Path("root/pkg.respk");
  auto then = std::filesystem::last_write_time(path);
  dir_.Write("root/pkg.respk", "abcdefghij");
  std::filesystem::last_write_time(path, then + std::chrono::seconds(5));
  auto second = client.Get("/pkg.respk");
  ASSERT_TRUE(second);
  const std::string newTag = second->get_header_value("ETag");
  const std::string newDate = second->get_header_value("Last-Modified");
  EXPECT_NE(newTag, etag);
  EXPECT_NE(newDate, date);

  struct Case {
    std::string ifRange;
    int status;
    const char* body;
  };
  const Case cases[] = {
      {newTag, 206, "cdef"},
      {newDate, 206, "cdef"},
      {etag, 200, "abcdefghij"},
      {date, 200, "abcdefghij"},
      {"W/" + newTag, 200, "abcdefghij"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ifRange);
    auto res = client.Get("/pkg.respk", {{"Range", "bytes=2-5"}, {"If-Range", c.ifRange}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.body);
    EXPECT_EQ(res->get_header_value("ETag"), newTag);
  }
}

// What every request is answered with, beside the ranges: the methods the folder
// serves, the Host an HTTP/1.1 request must name, the conditions of If-Match and
// If-None-Match, and the Date of every answer. Raw bytes, as a client library
// would never send some of them.
TEST_F(HttpFolderTest, AnswersMethodsHostsAndConditionsAsHttpHasThem) {
  httplib::Client client("127.0.0.1", port_);
  auto first = client.Head("/pkg.respk");
  ASSERT_TRUE(first);
  const std::string etag = first->get_header_value("ETag");
  // A GET of the file with these header lines.
  auto get = [](const std::string& lines) { return "GET /pkg.respk HTTP/1.1\r\nHost: x\r\n" + lines + "\r\n"; };
  struct Expected {
    int status;
    std::string body;                                 // "-": not compared
    std::map<std::string, std::string> headers = {};  // "": must be absent
  };
  struct Case {
    const char* what;
    // Requests on one connection; the last is a GET of the whole file, so whatever
    // went before must have been read to its end, and no further.
    std::string request;
    Expected answer;
  };
  const Expected notAllowed{405, "-", {{"allow", "GET, HEAD"}}};
  const Case cases[] = {
      // No length and no transfer coding: no content, so nothing to wait for.
      {"a POST without content", "POST /pkg.respk HTTP/1.1\r\nHost: x\r\n\r\n", notAllowed},
      // Content is read before the answer, so it is not taken for the next request.
      {"a POST with a length", "POST /pkg.respk HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nGET /", notAllowed},
      {"a POST in chunks",
       "POST /pkg.respk HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nGET /\r\n0\r\n\r\n",
       notAllowed},
      {"a PUT of length 0", "PUT /new.bin HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", notAllowed},
      {"a DELETE with a length", "DELETE /pkg.respk HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nGET ",
       notAllowed},
      {"an OPTIONS", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", notAllowed},
      // An HTTP/1.1 request names exactly one Host; HTTP/1.0 need not.
      {"HTTP/1.1 without Host", "GET /pkg.respk HTTP/1.1\r\n\r\n", {400, "-"}},
      {"HTTP/1.1 with two Hosts", get("Host: y\r\n"), {400, "-"}},
      {"a POST without Host", "POST /pkg.respk HTTP/1.1\r\n\r\n", {400, "-"}},
      {"a ranged GET without Host", "GET /pkg.respk HTTP/1.1\r\nRange: BYTES=0-1\r\n\r\n", {400, "-"}},
      {"HTTP/1.0 without Host", "GET /pkg.respk HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", {200, "0123456789"}},
      // If-None-Match: the client's copy is current (a weak comparison).
      {"If-None-Match of the tag", get("If-None-Match: " + etag + "\r\n"),
       {304, "", {{"etag", etag}, {"content-length", "10"}, {"content-type", ""}}}},
      {"If-None-Match of the weak tag in a list", get("If-None-Match: \"x\", W/" + etag + "\r\n"), {304, ""}},
      {"If-None-Match *", get("If-None-Match: *\r\n"), {304, ""}},
      {"If-None-Match of another tag", get("If-None-Match: \"x\"\r\n"), {200, "0123456789"}},
      {"a HEAD with If-None-Match", "HEAD /pkg.respk HTTP/1.1\r\nHost: x\r\nIf-None-Match: " + etag + "\r\n\r\n",
       {304, ""}},
      {"If-None-Match before Range", get("If-None-Match: " + etag + "\r\nRange: bytes=0-1\r\n"),
       {304, "", {{"content-range", ""}}}},
      // If-Match: the file is the one the client means (a strong comparison).
      {"If-Match of the tag", get("If-Match: " + etag + "\r\nRange: bytes=0-1\r\n"), {206, "01"}},
      {"If-Match *", get("If-Match: *\r\n"), {200, "0123456789"}},
      {"If-Match of another tag", get("If-Match: \"x\"\r\nRange: bytes=0-1\r\n"), {412, "-", {{"content-range", ""}}}},
      {"If-Match of the weak tag", get("If-Match: W/" + etag + "\r\n"), {412, "-"}},
      {"If-Match in two lines", get("If-Match: \"x\"\r\nIf-Match: " + etag + "\r\n"), {200, "0123456789"}},
      {"If-Match of a file not there", "GET /none.bin HTTP/1.1\r\nHost: x\r\nIf-Match: *\r\n\r\n", {404, "-"}},
  };
  auto check = [](const Answer& got, const Expected& want) {
    EXPECT_EQ(got.status, want.status);
    if (want.body != "-") {
      EXPECT_EQ(got.body, want.body);
    }
    EXPECT_EQ(got.headers.count("date"), 1u);
    EXPECT_EQ(got.Header("date"), kNowDate) << "every answer tells the time";
    for (const auto& [name, value] : want.headers) {
      if (value.empty()) {
        EXPECT_EQ(got.headers.count(name), 0u) << name;
      } else {
        EXPECT_EQ(got.Header(name), value) << name;
      }
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection connection(port_);
    std::optional<Answer> answer = connection.Ask(c.request);
    ASSERT_TRUE(answer) << "no answer within a second";
    check(*answer, c.answer);
    if (c.answer.status == 400) continue;  // the server need not read on after a bad request
    std::optional<Answer> next = connection.Ask(get(""));
    ASSERT_TRUE(next) << "the connection serves the next request";
    check(*next, {200, "0123456789", {{"etag", etag}}});
  }
}

TEST_F(HttpFolderTest, NothingOutsideTheRootIsServed) {
  httplib::Client client("127.0.0.1", port_);
  auto missing = client.Get("/none.respk");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  for (const char* target : {"/../secret.txt", "/sub/../../secret.txt", "/%2e%2e/secret.txt"}) {
    SCOPED_TRACE(target);
    std::string answer = Raw(target);
    EXPECT_EQ(answer.find("outside"), std::string::npos) << answer;
    EXPECT_EQ(answer.find(" 200 "), std::string::npos) << answer;
    // Not even its size leaks through a range past its end.
    std::string ranged = Raw(target, "Range: bytes=100-\r\n");
    EXPECT_EQ(ranged.find("/7"), std::string::npos) << ranged;
    EXPECT_EQ(ranged.find(" 206 "), std::string::npos) << ranged;
  }
}

TEST_F(HttpFolderTest, StopsAndStartsAgain) {
  server_->Stop();
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(1);
  EXPECT_FALSE(client.Get("/pkg.respk"));
  std::string error;
  auto port = server_->Start("127.0.0.1", port_, error);
  ASSERT_TRUE(port) << error;
  EXPECT_EQ(*port, port_);
  auto res = client.Get("/pkg.respk");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

}  // namespace
}  // namespace orlith::devserver
