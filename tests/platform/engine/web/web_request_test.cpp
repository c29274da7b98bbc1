/*
 * Runs WebRequest against small local servers, from plain downloads to broken, slow and aborted
 * ones. A request is created, given headers or a handler, and sent; after that it moves only while
 * something pumps it, be it WaitDone, PumpUntil, PumpAll or a Player's Step. Once done, it shows
 * either a body or an error, and an HTTP error keeps its body readable too. The fixture checks
 * after each of its tests that no request is still active, since that count is shared by all
 * requests.
 */
#include "platform/engine/web/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "tests/support/poll.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::BytesOf;
using test::PumpUntil;
using test::TestHttpServer;
using test::WaitDone;
using B = TestHttpServer::Behaviour;
using orlith::test::ReadFile;
using orlith::test::TempDir;
using orlith::test::WriteFile;

// Every test starts with body_, 5000 bytes, served as "a"; the byte counts expected below derive
// from that size.
class WebRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.root();
    server_.SetFile("a", body_);
  }
  // Runs after the test body's locals are gone, so a request that was merely dropped must have
  // left the count by now.
  void TearDown() override {
    EXPECT_EQ(WebRequest::activeCount(), 0) << "a request was left in flight";
  }

  // An empty range sends no Range header. The request comes back finished whether it succeeded or
  // not, so callers check error() themselves.
  std::shared_ptr<WebRequest> Fetch(const std::string& url, std::string_view range = {}) {
    auto r = WebRequest::Get(url);
    if (!range.empty()) r->SetRequestHeader("Range", range);
    r->Send();
    EXPECT_TRUE(WaitDone(r)) << url;
    return r;
  }

  TempDir temp_{"web"};  // first, so removed after everything that writes into it
  TestHttpServer server_;
  std::string body_ = BytesOf(5000);
  fs::path dir_;
};

TEST_F(WebRequestTest, GetsAWholeBodyWithItsHeaders) {
  auto r = WebRequest::Get(server_.FileUrl("a"));
  EXPECT_FALSE(r->isDone());
  r->Send();
  EXPECT_FALSE(r->isDone()) << "nothing moves before the pump runs";
  ASSERT_TRUE(WaitDone(r));
  EXPECT_FALSE(r->error()) << *r->error();
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->GetResponseHeader("Status"), "HTTP/1.1 200 OK");
  // Header names match in any case: the next test finds the same header as "Content-Length".
  EXPECT_EQ(r->GetResponseHeader("content-length"), "5000");
  EXPECT_EQ(r->text(), body_);
  EXPECT_EQ(r->downloadedBytes(), 5000u);
  EXPECT_EQ(r->downloadProgress(), 1.0f);
  r->Release();
  EXPECT_TRUE(r->data().empty()) << "release frees the body";
}

TEST_F(WebRequestTest, HeadGivesTheLengthWithoutABody) {
  auto r = WebRequest::Head(server_.FileUrl("a"));
  r->Send();
  ASSERT_TRUE(WaitDone(r));
  EXPECT_FALSE(r->error());
  EXPECT_EQ(r->GetResponseHeader("Content-Length"), "5000");
  // The announced 5000 bytes never arrive, yet for HEAD this must not count as a file cut short.
  EXPECT_EQ(r->downloadedBytes(), 0u);
  EXPECT_TRUE(r->data().empty());
}

TEST_F(WebRequestTest, RangesAreAnsweredWithTheirPartOr200WhenIgnored) {
  auto part = Fetch(server_.FileUrl("a"), "bytes=10-19");
  EXPECT_EQ(part->responseCode(), 206);
  EXPECT_EQ(part->GetResponseHeader("Status"), "HTTP/1.1 206 Partial Content");
  // Both ends of a byte range are included, so 10-19 is 10 bytes from offset 10.
  EXPECT_EQ(part->text(), body_.substr(10, 10));

  server_.SetBehaviour("a", B::IgnoreRanges);
  auto whole = Fetch(server_.FileUrl("a"), "bytes=10-19");
  EXPECT_EQ(whole->responseCode(), 200) << "callers must be able to tell a whole answer";
  EXPECT_EQ(whole->text(), body_);
  ASSERT_FALSE(server_.Requests().empty());
  // Shows that the header did go out, so the 200 above is the server's choice and not a lost
  // Range.
  EXPECT_EQ(server_.Requests().back().range, "bytes=10-19");
}

TEST_F(WebRequestTest, StatusesOf400AndAboveAreErrorsWithTheStandardPhrase) {
  struct Case {
    int code;
    const char* error;
    const char* status;
  };
  // A null status leaves the status line of that row unchecked.
  const Case cases[] = {
      {400, "400 Bad Request", "HTTP/1.1 400 Bad Request"},
      {403, "403 Forbidden", "HTTP/1.1 403 Forbidden"},
      {404, "404 Not Found", "HTTP/1.1 404 Not Found"},
      {416, "416 Range Not Satisfiable", nullptr},
      {500, "500 Internal Server Error", "HTTP/1.1 500 Internal Server Error"},
      {503, "503 Service Unavailable", "HTTP/1.1 503 Service Unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    auto r = Fetch(server_.Url("/status/" + std::to_string(c.code)));
    ASSERT_TRUE(r->error());
    EXPECT_EQ(*r->error(), c.error);
    EXPECT_EQ(r->responseCode(), c.code);
    if (c.status) {
      EXPECT_EQ(r->GetResponseHeader("Status"), c.status);
    }
    EXPECT_TRUE(r->text().starts_with("<!DOCTYPE HTML")) << "the error page stays readable";
  }
  auto missing = Fetch(server_.FileUrl("nothing"));
  ASSERT_TRUE(missing->error());
  EXPECT_EQ(*missing->error(), "404 Not Found");
  auto ok = Fetch(server_.Url("/status/204"));
  EXPECT_FALSE(ok->error()) << "below 400 is no error";
}

TEST_F(WebRequestTest, ABodyCutBeforeItsLengthIsABadFileLength) {
  server_.SetBehaviour("a", B::CutMidway);
  auto r = Fetch(server_.FileUrl("a"));
  ASSERT_TRUE(r->error());
  // Half of the 5000 bytes came. The message gives both numbers, received first and announced
  // second.
  EXPECT_EQ(*r->error(), "Bad file length: received 2500 of 5000 bytes");

  // Here the body is complete but the header promises 100 bytes more, which ends in the same
  // error.
  server_.SetBehaviour("a", B::LongerLength);
  auto lying = Fetch(server_.FileUrl("a"));
  ASSERT_TRUE(lying->error());
  EXPECT_EQ(*lying->error(), "Bad file length: received 5000 of 5100 bytes");
}

TEST_F(WebRequestTest, TransportFailuresGiveLibcurlsText) {
  auto r = Fetch("http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/x");
  ASSERT_TRUE(r->error());
  // Only asks for some text, because the wording belongs to libcurl and can differ between its
  // versions.
  EXPECT_FALSE(r->error()->empty());
  EXPECT_EQ(r->responseCode(), 0);
  EXPECT_EQ(r->GetResponseHeader("Status"), "") << "no response, no status line";

  // Only the web's schemes: a local path is not fetched.
  auto file = Fetch("file:///etc/hostname");
  ASSERT_TRUE(file->error());
  EXPECT_TRUE(file->data().empty());
}

TEST_F(WebRequestTest, StatusLinesWithoutAPhraseGetTheStandardOne) {
  struct Case {
    const char* response;
    const char* status;
    const char* error;  // null: none
  };
  // The status line and the error choose their phrase in opposite order. The status line keeps the
  // server's phrase and falls back to the standard one; the error prefers the standard one and
  // falls back to the server's. So "404 Nope" stays in the status line while the error says "404
  // Not Found", and a bare 599, with neither phrase, leaves just the number.
  const Case cases[] = {
      {"HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 404 Not Found", "404 Not Found"},
      {"HTTP/1.1 200 \r\nContent-Length: 2\r\n\r\nok", "HTTP/1.1 200 OK", nullptr},
      // The server's own phrase stays in the status line; the error uses the standard one.
      {"HTTP/1.1 404 Nope\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 404 Nope", "404 Not Found"},
      // No standard phrase: the server's own.
      {"HTTP/1.1 599 Odd Thing\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 599 Odd Thing", "599 Odd Thing"},
      {"HTTP/1.1 599\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 599", "599"},
      // More bytes than announced: the announced length is what counts.
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokEXTRA", "HTTP/1.1 200 OK", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.response);
    // Lives for one row, and so outlasts the fetch that depends on it.
    test::RawHttpServer raw(c.response);
    auto r = Fetch(raw.Url());
    EXPECT_EQ(r->GetResponseHeader("Status"), c.status);
    if (c.error) {
      ASSERT_TRUE(r->error());
      EXPECT_EQ(*r->error(), c.error);
    } else {
      EXPECT_FALSE(r->error()) << *r->error();
      // Also covers the row that sends "okEXTRA" with a length of 2: the five extra bytes must not
      // reach the body.
      EXPECT_EQ(r->text(), "ok");
    }
  }
}

TEST_F(WebRequestTest, RedirectsAreFollowedAndTheLastResponseCounts) {
  auto r = Fetch(server_.Url("/redirect"));
  EXPECT_FALSE(r->error());
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->GetResponseHeader("Status"), "HTTP/1.1 200 OK");
  // Each response starts with fresh headers; otherwise the Location of the first hop would still
  // be found here.
  EXPECT_EQ(r->GetResponseHeader("Location"), "") << "headers of the redirect are gone";
  EXPECT_EQ(r->text(), body_);
}

TEST_F(WebRequestTest, ProgressGrowsWhileASlowBodyArrives) {
  // 20480 bytes sent slowly, so that the pump gets to look at the request while only part of the
  // body is there.
  std::string slow = BytesOf(20 * 1024, 3);
  server_.SetFile("slow", slow, B::Slow);
  auto r = WebRequest::Get(server_.FileUrl("slow"));
  r->Send();
  float last = 0;
  bool sawMiddle = false;
  ASSERT_TRUE(PumpUntil([&] {
    float p = r->downloadProgress();
    EXPECT_GE(p, last);
    last = p;
    // Demands a value strictly between 0 and 1, as progress that jumps straight from 0 to 1 would
    // also pass the check that it never falls.
    if (p > 0 && p < 1 && !r->isDone()) sawMiddle = true;
    return r->isDone();
  }));
  EXPECT_TRUE(sawMiddle);
  EXPECT_EQ(r->text(), slow);
}

TEST_F(WebRequestTest, UnknownLengthKeepsProgressAtZeroUntilDone) {
  std::string big = BytesOf(64 * 1024, 4);
  server_.SetFile("chunked", big, B::Chunked);
  auto r = WebRequest::Get(server_.FileUrl("chunked"));
  r->Send();
  ASSERT_TRUE(PumpUntil([&] {
    if (!r->isDone()) {
      // Without an announced length there is no total to divide by, so progress stays at 0 and
      // then goes to 1 at the end.
      EXPECT_EQ(r->downloadProgress(), 0.0f);
    }
    return r->isDone();
  }));
  EXPECT_FALSE(r->error());
  EXPECT_FALSE(r->contentLength());
  EXPECT_EQ(r->text(), big);
  EXPECT_EQ(r->downloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, AFileHandlerAppendsOnlySuccessfulBodies) {
  fs::path file = dir_ / "out.bin";
  WriteFile(file, "head-");
  auto append = WebRequest::Get(server_.FileUrl("a"));
  // With no mode given, the handler appends: "head-" plus bytes 0 to 9 makes 15 bytes. The body
  // goes to the file alone, so data() stays empty.
  append->set_downloadHandler(std::make_shared<FileHandler>(file.string()));
  append->SetRequestHeader("Range", "bytes=0-9");
  append->Send();
  ASSERT_TRUE(WaitDone(append));
  EXPECT_FALSE(append->error());
  EXPECT_TRUE(append->data().empty());
  EXPECT_EQ(ReadFile(file), "head-" + body_.substr(0, 10));

  auto missing = WebRequest::Get(server_.FileUrl("nothing"));
  missing->set_downloadHandler(std::make_shared<FileHandler>(file.string()));
  missing->Send();
  ASSERT_TRUE(WaitDone(missing));
  EXPECT_EQ(*missing->error(), "404 Not Found");
  EXPECT_EQ(ReadFile(file), "head-" + body_.substr(0, 10)) << "an error page never lands in the file";

  auto over = WebRequest::Get(server_.FileUrl("a"));
  // Truncate drops the 15 bytes already there, leaving exactly the 5000 of the new body.
  over->set_downloadHandler(std::make_shared<FileHandler>(file.string(), FileHandler::Mode::Truncate));
  over->Send();
  ASSERT_TRUE(WaitDone(over));
  EXPECT_EQ(ReadFile(file), body_);
}

TEST_F(WebRequestTest, AFileThatCannotBeWrittenFailsTheRequest) {
  auto r = WebRequest::Get(server_.FileUrl("a"));
  // The parent folders do not exist and are not created, so opening the file fails, and that
  // failure becomes the request's error.
  r->set_downloadHandler(std::make_shared<FileHandler>((dir_ / "no" / "such" / "dir").string()));
  r->Send();
  ASSERT_TRUE(WaitDone(r));
  ASSERT_TRUE(r->error());
  EXPECT_TRUE(r->error()->starts_with("can not open ")) << *r->error();
}

TEST_F(WebRequestTest, ReleasingOrDroppingARequestInFlightAbortsIt) {
  server_.SetFile("slow", BytesOf(20 * 1024), B::Slow);
  auto r = WebRequest::Get(server_.FileUrl("slow"));
  r->Send();
  // One pump starts the transfer without finishing the slow body, which leaves the request truly
  // in flight for Release.
  WebRequest::PumpAll();
  EXPECT_EQ(WebRequest::activeCount(), 1);
  r->Release();
  EXPECT_TRUE(r->isDone());
  ASSERT_TRUE(r->error());
  // Release before the end leaves an error, unlike Release on a finished request, which just frees
  // the body.
  EXPECT_EQ(*r->error(), "Request aborted");
  EXPECT_EQ(WebRequest::activeCount(), 0);
  r->Send();  // released: nothing goes out again
  EXPECT_EQ(WebRequest::activeCount(), 0);

  auto dropped = WebRequest::Get(server_.FileUrl("slow"));
  dropped->Send();
  WebRequest::PumpAll();
  // Lets go of the test's only reference. The count can fall to 0 only if the pump does not keep
  // the request alive itself.
  dropped.reset();
  EXPECT_EQ(WebRequest::activeCount(), 0);
}

TEST_F(WebRequestTest, HeadersWithLineBreaksAreRefused) {
  // Must exist before the first SetRequestHeader, since the refusal is logged during that call.
  LogCapture log;
  auto r = WebRequest::Get(server_.FileUrl("a"));
  r->SetRequestHeader("Range", "bytes=0-1\r\nX-Injected: 1");
  r->SetRequestHeader("Range", "bytes=0-3");
  r->SetRequestHeader("range", "bytes=0-4");  // same name, any case: replaces
  r->Send();
  ASSERT_TRUE(WaitDone(r));
  EXPECT_TRUE(log.Contains(LogType::Error, "malformed header"));
  // Five bytes prove that the third call won: 0-4 gives 5 bytes, while 0-3 would give 4 and the
  // refused 0-1 only 2.
  EXPECT_EQ(r->text(), body_.substr(0, 5));
}

// Stands outside the fixture so that only player.Step drives the request, with no direct call to
// the pump.
TEST(WebRequestPlayerTest, EachPlayersFramesMoveRequestsOn) {
  TestHttpServer server;
  server.SetFile("a", "abc");
  // The second round builds a new Player after the first is destroyed, so pumping must not be tied
  // to the first one in the process.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Player player;
    auto r = WebRequest::Get(server.FileUrl("a"));
    r->Send();
    ASSERT_TRUE(orlith::test::PollUntil([&] { return r->isDone(); }, [&] { player.Step(0.016f); },
                                        {.pause = std::chrono::microseconds(200)}));
    EXPECT_EQ(r->text(), "abc");
  }
}

}  // namespace
}  // namespace engine
