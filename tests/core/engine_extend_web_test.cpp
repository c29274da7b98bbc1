/*
 * Sends real HTTP requests to a local server with canned answers and checks three verdicts on each
 * finished request: failed, not found, and body shorter than announced. One test walks a table of
 * raw responses, the other asks a closed port. Rows state all three verdicts, because a 404 or a
 * short body must count as an error too.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/engine_extend.h"
#include "tests/support/raw_http_server.h"

namespace orlith {
namespace {

using engine::WebRequest;

// Each case is a real finished request against a server that sends these bytes.
TEST(EngineExtendWeb, ClassifiesFinishedRequests) {
  const std::string html = "<!DOCTYPE HTML><html>oops</html>";
  // Content-Length is taken from the real body, "data" giving 4, so that only the hand-written
  // last row announces more than it sends: 100 bytes against 5.
  auto withBody = [](std::string head, const std::string& body) {
    return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  struct Case {
    const char* name;
    std::string response;
    bool hasError, is404, badLength;
  };
  // The 404 verdict follows the status code: a bare 404 counts, while 599 with 404 Not Found as
  // its phrase is just an error.
  const Case cases[] = {
      {"plain success", withBody("HTTP/1.1 200 OK\r\n", "data"), false, false, false},
      {"html under success", withBody("HTTP/1.1 200 OK\r\n", html), false, false, false},
      {"html under a non-success status", withBody("HTTP/1.1 300 Multiple Choices\r\n", html), true, false, false},
      {"html test is case-sensitive", withBody("HTTP/1.1 300 Multiple Choices\r\n", "<!doctype html>"), false, false,
       false},
      {"not found", withBody("HTTP/1.1 404 Not Found\r\n", ""), true, true, false},
      {"not found without a phrase", withBody("HTTP/1.1 404\r\n", ""), true, true, false},
      {"error text only containing the phrase", withBody("HTTP/1.1 599 404 Not Found\r\n", ""), true, false, false},
      {"server error", withBody("HTTP/1.1 500 Internal Server Error\r\n", html), true, false, false},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::test::RawHttpServer server(c.response);
    auto r = WebRequest::Get(server.Url());
    r->Send();
    ASSERT_TRUE(engine::test::WaitDone(r));
    EXPECT_EQ(EngineExtend::HasGetResError(*r), c.hasError);
    EXPECT_EQ(EngineExtend::Is404NotFound(*r), c.is404);
    EXPECT_EQ(EngineExtend::IsBadFileLength(*r), c.badLength);
  }
}

TEST(EngineExtendWeb, ATransportFailureIsAnErrorButNeither404NorLength) {
  auto r = WebRequest::Head("http://127.0.0.1:" + std::to_string(engine::test::ClosedPort()) + "/");
  r->Send();
  ASSERT_TRUE(engine::test::WaitDone(r));
  EXPECT_TRUE(EngineExtend::HasGetResError(*r));
  EXPECT_FALSE(EngineExtend::Is404NotFound(*r));
  EXPECT_FALSE(EngineExtend::IsBadFileLength(*r));
}

}  // namespace
}  // namespace orlith
