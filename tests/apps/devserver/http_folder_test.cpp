#include "apps/devserver/http_folder.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace orlith::devserver {
namespace {

class HttpFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("devserver_http_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "root" / "sub");
    std::ofstream(dir_ / "root" / "pkg.respk", std::ios::binary) << "0123456789";
    std::ofstream(dir_ / "root" / "sub" / "a.txt") << "abc";
    std::ofstream(dir_ / "secret.txt") << "outside";
    server_ = std::make_unique<HttpFolder>(dir_ / "root");
    std::string error;
    auto port = server_->Start("127.0.0.1", 0, error);
    ASSERT_TRUE(port) << error;
    port_ = *port;
  }
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(dir_);
  }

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

  std::filesystem::path dir_;
  std::unique_ptr<HttpFolder> server_;
  uint16_t port_ = 0;
};

TEST_F(HttpFolderTest, ServesFilesWithByteRanges) {
  httplib::Client client("127.0.0.1", port_);
  struct Case {
    const char* range;  // empty: no Range header
    int status;
    const char* body;
    const char* contentRange;
  };
  const Case cases[] = {
      {"", 200, "0123456789", ""},
      {"bytes=2-5", 206, "2345", "bytes 2-5/10"},
      {"bytes=7-", 206, "789", "bytes 7-9/10"},
      {"bytes=-3", 206, "789", "bytes 7-9/10"},
      {"bytes=8-100", 206, "89", "bytes 8-9/10"},
      {"bytes=-100", 206, "0123456789", "bytes 0-9/10"},
      {"bytes=9-", 206, "9", "bytes 9-9/10"},
      {"bytes=10-", 416, nullptr, "bytes */10"},
      {"bytes=20-30", 416, nullptr, "bytes */10"},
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
    if (c.contentRange && *c.contentRange) {
      EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange);
    }
  }
  // Several ranges come back as parts of one multipart answer.
  auto multi = client.Get("/pkg.respk", {{"Range", "bytes=0-1,8-20"}});
  ASSERT_TRUE(multi);
  EXPECT_EQ(multi->status, 206);
  EXPECT_NE(multi->get_header_value("Content-Type").find("multipart/byteranges"), std::string::npos);
  EXPECT_NE(multi->body.find("Content-Range: bytes 0-1/10"), std::string::npos) << multi->body;
  EXPECT_NE(multi->body.find("Content-Range: bytes 8-9/10"), std::string::npos) << multi->body;
  auto nested = client.Get("/sub/a.txt");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->body, "abc");
  auto head = client.Head("/pkg.respk");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), "10");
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
