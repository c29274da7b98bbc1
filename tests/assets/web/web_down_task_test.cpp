#include "assets/web/web_down_task.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/web/download_record.h"
#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace orlith {
namespace {

namespace fs = std::filesystem;
using engine::WebRequest;
using engine::test::BytesOf;
using engine::test::PumpUntil;
using engine::test::TestHttpServer;
using B = TestHttpServer::Behaviour;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// "HEAD", "GET 0-0", ...: what the task asked, in order.
std::vector<std::string> Asked(const TestHttpServer& server) {
  std::vector<std::string> out;
  for (const auto& r : server.Requests()) {
    out.push_back(r.range.empty() ? r.method : r.method + " " + r.range.substr(6));
  }
  return out;
}

class WebDownTaskTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.root();
  }
  void TearDown() override {
    EXPECT_EQ(WebRequest::activeCount(), 0);
  }

  engine::Ref<WebDownTask> Task(const std::string& name, int32_t block = 1024) {
    return WebDownTask::New(server_.FileUrl(name), (dir_ / name).string(), block);
  }
  // The record an earlier run would have left for the bytes of `name` on disk.
  void Vouch(const std::string& name, int64_t size) {
    ASSERT_TRUE(WriteDownloadRecord((dir_ / name).string(), {size, ""}));
  }
  static bool Run(const engine::Ref<WebDownTask>& task) {
    return PumpUntil([&] { return task->isDone(); });
  }

  TempDir temp_{"webdown"};  // first, so removed after everything that writes into it
  TestHttpServer server_;
  fs::path dir_;
};

TEST_F(WebDownTaskTest, AFreshDownloadAsksForByteZeroThenTheRest) {
  std::string body = BytesOf(1000);
  server_.SetFile("f", body);
  auto task = Task("f");
  ASSERT_TRUE(Run(task));
  EXPECT_FALSE(task->error());
  EXPECT_EQ(task->process(), 1.0f);
  EXPECT_EQ(task->size(), 1000);
  EXPECT_EQ(ReadFile(dir_ / "f"), body);
  EXPECT_EQ(Asked(server_), (std::vector<std::string>{"HEAD", "GET 0-0", "GET 1-999"}));
  EXPECT_TRUE(task->isDone()) << "finished stays finished";
}

TEST_F(WebDownTaskTest, ResumesFromTheFileOnDiskInBlocks) {
  std::string body = BytesOf(5000, 2);
  server_.SetFile("f", body);
  WriteFile(dir_ / "f", body.substr(0, 300));
  Vouch("f", 5000);
  auto task = Task("f");
  ASSERT_TRUE(Run(task));
  EXPECT_FALSE(task->error());
  EXPECT_EQ(ReadFile(dir_ / "f"), body);
  EXPECT_EQ(Asked(server_),
            (std::vector<std::string>{"HEAD", "GET 300-1324", "GET 1325-2349", "GET 2350-3374", "GET 3375-4399",
                                      "GET 4400-4999"}));
}

TEST_F(WebDownTaskTest, ACompleteFileFinishesWithTheSizeQuery) {
  std::string body = BytesOf(1535, 3);
  server_.SetFile("f", body);
  ASSERT_TRUE(Run(Task("f")));
  server_.ClearRequests();
  auto task = Task("f");
  ASSERT_TRUE(Run(task));
  EXPECT_FALSE(task->error());
  EXPECT_EQ(task->process(), 1.0f);
  EXPECT_EQ(task->sizekb(), 1.0);
  EXPECT_EQ(Asked(server_), std::vector<std::string>{"HEAD"}) << "the finished download's record vouches for it";
}

// Bytes on disk are kept only while their record names the size and validator the
// server reports now (this server sends no validator); otherwise they may be of
// another version, and the download starts again from byte 0.
TEST_F(WebDownTaskTest, OnlyBytesTheirRecordVouchesForAreKept) {
  std::string body = BytesOf(3000, 10);
  std::string older = BytesOf(3000, 11);
  server_.SetFile("f", body);
  struct Case {
    const char* what;
    size_t onDisk;
    bool current;  // the bytes on disk are of the server's version (as the record claims)
    std::optional<DownloadRecord> record;
    const char* firstAsk;  // "" when only the size query goes out
  };
  const Case cases[] = {
      {"a partial file and its record", 300, true, DownloadRecord{3000, ""}, "GET 300-1324"},
      {"a complete file and its record", 3000, true, DownloadRecord{3000, ""}, ""},
      {"a partial file without a record", 300, false, std::nullopt, "GET 0-0"},
      {"a complete file without a record", 3000, false, std::nullopt, "GET 0-0"},
      {"a record of another size", 300, false, DownloadRecord{2999, ""}, "GET 0-0"},
      {"a record of a validator the server no longer sends", 300, false, DownloadRecord{3000, "\"v1\""}, "GET 0-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server_.ClearRequests();
    fs::remove(DownloadRecordPath((dir_ / "f").string()));
    WriteFile(dir_ / "f", (c.current ? body : older).substr(0, c.onDisk));
    if (c.record) {
      ASSERT_TRUE(WriteDownloadRecord((dir_ / "f").string(), *c.record));
    }
    auto task = Task("f");
    ASSERT_TRUE(Run(task));
    EXPECT_FALSE(task->error());
    EXPECT_EQ(ReadFile(dir_ / "f"), body);
    auto asked = Asked(server_);
    EXPECT_EQ(asked.size() > 1 ? asked[1] : "", c.firstAsk);
    EXPECT_EQ(ReadDownloadRecord((dir_ / "f").string()), (DownloadRecord{3000, ""})) << "the record stays";
  }
}

TEST_F(WebDownTaskTest, EachReadOfIsDoneIsOneStep) {
  server_.SetFile("f", "x");
  auto task = Task("f");
  EXPECT_EQ(WebRequest::activeCount(), 0) << "nothing is sent when the task is made";
  EXPECT_FALSE(task->isDone());
  EXPECT_EQ(WebRequest::activeCount(), 0) << "the first step only starts";
  EXPECT_FALSE(task->isDone());
  EXPECT_EQ(WebRequest::activeCount(), 1) << "the second sends the size query";
  ASSERT_TRUE(Run(task));
}

TEST_F(WebDownTaskTest, BlockIsAtLeast1024) {
  struct Case {
    int32_t given, stored;
  };
  for (Case c : {Case{10, 1024}, Case{-5, 1024}, Case{1024, 1024}, Case{204800, 204800}}) {
    SCOPED_TRACE(c.given);
    auto task = WebDownTask::New("u", "p", c.given);
    EXPECT_EQ(task->block(), c.stored);
    task->set_block(c.given);
    EXPECT_EQ(task->block(), c.stored);
  }
}

// A 404 is an error like any other: no empty file passes for a finished download.
TEST_F(WebDownTaskTest, ASizeQueryAnsweredWith404FailsWithoutAFile) {
  auto task = Task("missing");
  ASSERT_TRUE(Run(task));
  EXPECT_TRUE(task->error());
  EXPECT_LT(task->process(), 1.0f);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_EQ(Asked(server_), std::vector<std::string>{"HEAD"});
}

TEST_F(WebDownTaskTest, AnUnknownSizeIsFetchedInOneRequest) {
  std::string body = BytesOf(30000, 4);
  server_.SetFile("f", body, B::Chunked);
  WriteFile(dir_ / "f", "stale bytes of an older file");
  auto task = Task("f");
  ASSERT_TRUE(Run(task));
  EXPECT_FALSE(task->error());
  EXPECT_EQ(task->size(), 0);
  EXPECT_EQ(task->process(), 1.0f);
  EXPECT_EQ(ReadFile(dir_ / "f"), body) << "the whole answer replaces the file";
  EXPECT_EQ(Asked(server_), (std::vector<std::string>{"HEAD", "GET"}));
}

// A server that ignores ranges answers 200 with the whole file: it replaces the
// partial file instead of landing after it.
TEST_F(WebDownTaskTest, AWholeAnswerToARangeReplacesThePartialFile) {
  std::string body = BytesOf(5000, 5);
  server_.SetFile("f", body, B::IgnoreRanges);
  for (std::string partial : {body.substr(0, 300), std::string(300, 'z')}) {
    SCOPED_TRACE(partial.substr(0, 4));
    WriteFile(dir_ / "f", partial);
    Vouch("f", 5000);
    server_.ClearRequests();
    auto task = Task("f");
    ASSERT_TRUE(Run(task));
    EXPECT_FALSE(task->error());
    EXPECT_EQ(ReadFile(dir_ / "f"), body);
    EXPECT_EQ(Asked(server_), (std::vector<std::string>{"HEAD", "GET 300-1324"}));
  }
  // From byte 0 the whole answer completes the download in its first request.
  fs::remove(dir_ / "f");
  auto fresh = Task("f");
  ASSERT_TRUE(Run(fresh));
  EXPECT_FALSE(fresh->error());
  EXPECT_EQ(ReadFile(dir_ / "f"), body);
}

TEST_F(WebDownTaskTest, ACutKeepsThePartialFileAndResetResumesIt) {
  std::string body = BytesOf(5000, 6);
  server_.SetFile("f", body);
  WriteFile(dir_ / "f", body.substr(0, 1200));
  Vouch("f", 5000);
  server_.SetBehaviour("f", B::CutMidway);
  auto task = Task("f", 100000);
  ASSERT_TRUE(Run(task));
  EXPECT_TRUE(task->error());
  EXPECT_EQ(ReadFile(dir_ / "f"), body.substr(0, 1200)) << "nothing of the cut answer is written";

  server_.SetBehaviour("f", B::Normal);
  server_.ClearRequests();
  task->Reset();
  EXPECT_FALSE(task->isDone());
  ASSERT_TRUE(Run(task));
  EXPECT_FALSE(task->error());
  EXPECT_EQ(task->process(), 1.0f);
  EXPECT_EQ(ReadFile(dir_ / "f"), body);
  EXPECT_EQ(Asked(server_), (std::vector<std::string>{"HEAD", "GET 1200-4999"}));
}

TEST_F(WebDownTaskTest, AFileLongerThanTheServersStartsAgain) {
  std::string body = BytesOf(3000, 7);
  server_.SetFile("f", body);
  WriteFile(dir_ / "f", BytesOf(6000, 8));
  auto task = Task("f", 5000);
  ASSERT_TRUE(Run(task));
  EXPECT_FALSE(task->error());
  EXPECT_EQ(ReadFile(dir_ / "f"), body);
}

// Answers that do not fit the range asked for end the task with an error, and
// nothing of them is written.
TEST_F(WebDownTaskTest, AnswersThatDoNotFitTheRangeAreErrors) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nETag: \"a\"\r\n\r\n";
  auto part = [](const std::string& headers, const std::string& body) {
    return "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
           "\r\n" + body;
  };
  struct Case {
    const char* name;
    std::string get;  // the answer to every GET; the first one asks for 0-0
  };
  const Case cases[] = {
      {"an empty part before the end", part("Content-Range: bytes 0-0/100\r\n", "")},
      {"more than asked", part("Content-Range: bytes 0-9/100\r\n", "0123456789")},
      {"a part without a Content-Range", part("", "x")},
      {"a part that is not the one asked for", part("Content-Range: bytes 5-5/100\r\n", "x")},
      {"a part of a file of another size", part("Content-Range: bytes 0-0/200\r\n", "x")},
      {"a part of another version", part("Content-Range: bytes 0-0/100\r\nETag: \"b\"\r\n", "x")},
      {"a part as long as asked, shorter than its range says", part("Content-Range: bytes 0-1/100\r\n", "x")},
      {"a whole file of another size", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789"},
      {"a status that is no answer to a range", "HTTP/1.1 204 No Content\r\n\r\n"},
  };
  engine::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::test::RawHttpServer raw([&](const std::string& h) { return h.starts_with("HEAD") ? head : c.get; });
    fs::remove(dir_ / "r");
    auto task = WebDownTask::New(raw.Url("/r"), (dir_ / "r").string(), 1024);
    ASSERT_TRUE(Run(task));
    EXPECT_TRUE(task->error());
    EXPECT_LT(task->process(), 1.0f);
    EXPECT_EQ(fs::file_size(dir_ / "r"), 0u);
  }
}

// A task sends the validator of its size query with every part it asks for, so a
// file that changes in between comes back whole (200) and replaces the bytes on
// disk; the record then names the new version.
TEST_F(WebDownTaskTest, AFileChangedAfterTheSizeQueryComesBackWhole) {
  const std::string v1 = BytesOf(3000, 12), v2 = BytesOf(3000, 13);
  std::vector<std::string> ifRanges;
  engine::test::RawHttpServer raw([&](const std::string& h) {
    if (h.starts_with("HEAD")) return std::string("HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nETag: \"v1\"\r\n\r\n");
    size_t at = h.find("If-Range: ");
    ifRanges.push_back(at == std::string::npos ? "" : h.substr(at + 10, h.find("\r\n", at) - at - 10));
    // The server has v2 by now: a stale If-Range gets the whole file.
    return "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\nETag: \"v2\"\r\n\r\n" + v2;
  });
  std::string path = (dir_ / "r").string();
  WriteFile(path, v1.substr(0, 500));
  ASSERT_TRUE(WriteDownloadRecord(path, {3000, "\"v1\""}));
  auto task = WebDownTask::New(raw.Url("/r"), path, 1024);
  ASSERT_TRUE(Run(task));
  EXPECT_FALSE(task->error());
  EXPECT_EQ(ReadFile(path), v2);
  EXPECT_EQ(ifRanges, std::vector<std::string>{"\"v1\""});
  EXPECT_EQ(ReadDownloadRecord(path), (DownloadRecord{3000, "\"v2\""}));
}

TEST_F(WebDownTaskTest, AFileThatCannotBeMadeIsAnError) {
  server_.SetFile("f", "abc");
  engine::LogCapture log;
  auto task = WebDownTask::New(server_.FileUrl("f"), (dir_ / "no" / "dir" / "f").string(), 1024);
  ASSERT_TRUE(Run(task));
  EXPECT_TRUE(task->error());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "can not open"));
}

}  // namespace
}  // namespace orlith
