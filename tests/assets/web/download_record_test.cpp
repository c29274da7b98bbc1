#include "assets/web/download_record.h"

#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "tests/support/temp_dir.h"

namespace orlith {
namespace {

TEST(DownloadRecord, RoundTripsBesideTheFile) {
  test::TempDir dir("dlrecord");
  std::string path = dir.Path("app.pkg");
  EXPECT_FALSE(ReadDownloadRecord(path));
  const DownloadRecord records[] = {
      {5242880, "\"65f1a2b3-500000\""},
      {1, "Tue, 01 Oct 2024 10:00:00 GMT"},
      {9223372036854775807, ""},
  };
  for (const DownloadRecord& record : records) {
    SCOPED_TRACE(record.validator);
    ASSERT_TRUE(WriteDownloadRecord(path, record));
    EXPECT_EQ(dir.Read("app.pkg.dlinfo"), std::to_string(record.size) + "\n" + record.validator + "\n");
    EXPECT_EQ(ReadDownloadRecord(path), record);
  }
  DeleteDownloadRecord(path);
  EXPECT_FALSE(ReadDownloadRecord(path));
}

// A record that is not exactly in its form vouches for nothing: the download starts
// again instead of trusting bytes it cannot place.
TEST(DownloadRecord, AnythingElseReadsAsNoRecord) {
  test::TempDir dir("dlrecord");
  std::string path = dir.Path("f");
  for (std::string_view text : {"5000", "5000\n", "5000\n\"v\"", "x\n\"v\"\n", "-1\n\n", "5000\n\"v\"\nmore\n",
                                 "99999999999999999999\n\n", "5000\n\"v\x01\"\n", " 5000\n\n"}) {
    SCOPED_TRACE(text);
    dir.Write("f.dlinfo", text);
    EXPECT_FALSE(ReadDownloadRecord(path));
  }
  engine::LogCapture log;
  EXPECT_FALSE(WriteDownloadRecord(path, {10, "two\nlines"}));
}

}  // namespace
}  // namespace orlith
