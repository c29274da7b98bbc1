#include "apps/devserver/http_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace orlith::devserver {
namespace {

class HttpFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("root/pkg.respk", "0123456789");
    dir_.Write("root/sub/a.txt", "abc");
    dir_.Write("root/empty.bin", "");
    dir_.Write("secret.txt", "outside");
    server_ = std::make_unique<HttpFolder>(dir_.root() / "root");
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
      {"bytes=10-", 416, nullptr, "bytes */10"},
      {"bytes=20-30", 416, nullptr, "bytes */10"},
      {"bytes=-0", 416, nullptr, "bytes */10"},
      // A header that is no range set is ignored: the whole file.
      {"items=0-1", 200, "0123456789", ""},
      {"bytes=abc", 200, "0123456789", ""},
      {"bytes=5-2", 200, "0123456789", ""},
      {"bytes= 1-2", 200, "0123456789", ""},
      {"bytes=99999999999999999999999-", 200, "0123456789", ""},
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
