// Local package files: trailers, the unfinished-download record, the validity
// check, deletion, and the cache-busting URL.

#include <regex>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "assets/core/url.h"
#include "tests/assets/core/asset_fixture.h"

namespace orlith::test {
namespace {

using engine::LogType;

// Packs a number as four bytes, lowest first, the way trailers and side records store it:
// 0x01020304 becomes 04 03 02 01. The cast to unsigned comes before the shift, so a negative value
// is handled as plain bits and -2 becomes FE FF FF FF.
std::string Le(int32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return out;
}

class AssetLocalTest : public AssetTest {
 protected:
  // Builds an asset whose record is tagged IsExt and holds the version and CRC that the local
  // files are compared with. The name "hero" ties it to the hero.respk and hero.rpkl paths the
  // tests write.
  engine::Ref<Asset> External(int32_t ver, int32_t crc) {
    auto meta = AssetMeta::New("hero");
    meta->ver = ver;
    meta->crc = crc;
    meta->tag = AssetMetaTag::IsExt;
    return Asset::New(meta);
  }
  std::string Path(std::string_view rel) { return Dir(rel); }
};

TEST_F(AssetLocalTest, TrailerIsReadOnlyFromFilesLongEnough) {
  struct Case {
    std::string bytes;
    int32_t crc, version, crc4;
  };
  // A trailer is the last eight bytes, version first and CRC second. The reader of both wants more
  // than those eight bytes: with exactly eight it gives zeros, while the CRC-only reader already
  // gives -2. One byte more, the "x" case, and both readers agree.
  const Case cases[] = {
      {"", 0, 0, 0},
      {Le(5), 0, 0, 0},
      {Le(5) + Le(-2), 0, 0, -2},
      {"x" + Le(5) + Le(-2), -2, 5, -2},
      {"body" + Le(0x01020304) + Le(0x7fffffff), 0x7fffffff, 0x01020304, 0x7fffffff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    std::string path = Write("data/t.respk", c.bytes);
    // Starts at -1 so that a zero in the short cases proves the call wrote the output and did not
    // just leave it alone.
    int32_t version = -1;
    EXPECT_EQ(AssetManager::GetAssetCRCAndVer(path, version), c.crc);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(AssetManager::GetAssetCRC(path), c.crc4);
  }
  // A file that does not exist gives the same zeros as a short one, but also leaves an error in
  // the log.
  int32_t version = -1;
  EXPECT_EQ(AssetManager::GetAssetCRCAndVer(Path("data/missing.respk"), version), 0);
  EXPECT_EQ(version, 0);
  EXPECT_TRUE(Logged(LogType::Error, "missing.respk"));
}

TEST_F(AssetLocalTest, TrailerOfARealPackage) {
  auto trailer = TextPackage("data/p.respk", "p", "text", 42);
  int32_t version = 0;
  EXPECT_EQ(AssetManager::GetAssetCRCAndVer(Path("data/p.respk"), version), trailer.crc);
  EXPECT_EQ(version, 42);
}

TEST_F(AssetLocalTest, UnfinishedRecordRoundTripsAndShortOnesReadZero) {
  std::string pkg = Path("data/res/hero.respk");
  // The outputs start non-zero, so the zero sum shows that a failed read clears them.
  int32_t size = 1, ver = 1, crc = 1;
  EXPECT_FALSE(Asset::ReadUnFinishedInfo(pkg, size, ver, crc));
  EXPECT_EQ(size + ver + crc, 0);
  Asset::WriteUnFinishedInfo(pkg, 1000000, 3, -9);
  // The record lies beside the package under the same base name, with rpkl in place of respk.
  EXPECT_TRUE(Exists("data/res/hero.rpkl"));
  ASSERT_TRUE(Asset::ReadUnFinishedInfo(pkg, size, ver, crc));
  EXPECT_EQ(size, 1000000);
  EXPECT_EQ(ver, 3);
  EXPECT_EQ(crc, -9);
  // Five bytes hold one whole field and one stray byte. The read still succeeds, the cut-off field
  // counts as 0, and the 3 and -9 from the read before must not survive in the outputs.
  Write("data/res/hero.rpkl", Le(500) + "\x07");
  ASSERT_TRUE(Asset::ReadUnFinishedInfo(pkg, size, ver, crc));
  EXPECT_EQ(size, 500);
  EXPECT_EQ(ver, 0);
  EXPECT_EQ(crc, 0);
  // The server's validator follows the three fields; a record without one reads "".
  std::string validator = "x";
  Asset::WriteUnFinishedInfo(pkg, 7, 3, -9, "\"65f1-1388\"");
  // The layout is three four-byte fields, twelve bytes in all, then the validator up to the end of
  // the file with no length or terminator. Its quotes are part of the value.
  EXPECT_EQ(ReadAll(Path("data/res/hero.rpkl")), Le(7) + Le(3) + Le(-9) + "\"65f1-1388\"");
  ASSERT_TRUE(Asset::ReadUnFinishedInfo(pkg, size, ver, crc, &validator));
  EXPECT_EQ(size + ver + crc, 7 + 3 - 9);
  EXPECT_EQ(validator, "\"65f1-1388\"");
  // The variable still holds the validator of the previous read, so the empty result below shows
  // that a twelve-byte record clears it.
  Write("data/res/hero.rpkl", Le(7) + Le(3) + Le(-9));
  ASSERT_TRUE(Asset::ReadUnFinishedInfo(pkg, size, ver, crc, &validator));
  EXPECT_EQ(crc, -9);
  EXPECT_EQ(validator, "");
  Asset::DeleteUnFinishedInfo(pkg);
  EXPECT_FALSE(Exists("data/res/hero.rpkl"));
}

TEST_F(AssetLocalTest, UnfinishedRecordMustMatchTheRecordAndSize) {
  auto asset = External(3, 9);
  std::string pkg = Path("data/res/hero.respk");
  struct Case {
    int32_t size, ver, crc, asked;
    bool ok;
  };
  // After the matching case, each of the next three changes one thing: the size asked for, the
  // version, then the CRC. In the last one everything agrees, yet a recorded size of 0 is refused.
  const Case cases[] = {
      {100, 3, 9, 100, true}, {100, 3, 9, 99, false}, {100, 2, 9, 100, false},
      {100, 3, 8, 100, false}, {0, 3, 9, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size * 1000 + c.ver * 10 + c.asked);
    // Both files are written anew for each case, because a refused check deletes the partial
    // package together with its record.
    Write("data/res/hero.respk", "partial");
    Asset::WriteUnFinishedInfo(pkg, c.size, c.ver, c.crc);
    EXPECT_EQ(asset->CheckUnFinishedInfo(pkg, c.asked), c.ok);
    EXPECT_EQ(Exists("data/res/hero.rpkl"), c.ok);
    EXPECT_EQ(Exists("data/res/hero.respk"), c.ok);
  }
}

TEST_F(AssetLocalTest, CheckBundleCases) {
  struct Case {
    const char* what;
    int32_t recordCrc;
    std::string file;   // empty: no file
    bool sideRecord;
    int32_t sideSize, sideVer, sideCrc;
    // What CheckBundle returns, then which of the two files are still there after it.
    bool valid, fileKept, recordKept;
  };
  // The package trailer is version 3, CRC 9.
  const std::string good = "payload" + Le(3) + Le(9);
  const std::string bad = "payload" + Le(2) + Le(9);
  const int32_t full = static_cast<int32_t>(good.size());
  // With a side record, the file's length is compared with the recorded size of 15 (7 + 4 + 4).
  // "pay" has 3 bytes, so it is not valid yet, but both files stay for a resume; at 15 bytes the
  // package is valid and the side record goes. With no side record the trailer decides, and
  // version 2 against the record's 3 costs the file.
  const Case cases[] = {
      {"record CRC 0 never keeps a file", 0, good, true, full, 3, 9, false, false, false},
      {"resumable partial file", 9, "pay", true, full, 3, 9, false, true, true},
      {"finished download", 9, good, true, full, 3, 9, true, true, false},
      {"download of another version", 9, good, true, full, 2, 9, false, false, false},
      {"no file", 9, "", false, 0, 0, 0, false, false, false},
      {"matching trailer", 9, good, false, 0, 0, 0, true, true, false},
      {"stale trailer", 9, bad, false, 0, 0, 0, false, false, false},
  };
  std::string pkg = Path("data/res/hero.respk");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the folder so that files kept by one case cannot decide the next.
    std::filesystem::remove_all(root_ / "data/res");
    if (!c.file.empty()) Write("data/res/hero.respk", c.file);
    if (c.sideRecord) Asset::WriteUnFinishedInfo(pkg, c.sideSize, c.sideVer, c.sideCrc);
    // A new record for each case, since a CrcChecked tag left on a shared one would let later
    // checks pass without reading the file.
    auto asset = External(3, c.recordCrc);
    EXPECT_EQ(asset->CheckBundle(pkg), c.valid);
    EXPECT_EQ(Exists("data/res/hero.respk"), c.fileKept);
    EXPECT_EQ(Exists("data/res/hero.rpkl"), c.recordKept);
  }
}

TEST_F(AssetLocalTest, SecondCheckInARunDoesNotReadTheFileAgain) {
  InitManager();
  std::string pkg = Write("data/res/hero.respk", "payload" + Le(3) + Le(9));
  auto asset = External(3, 9);
  // This first question runs the check, and its success leaves the CrcChecked tag that the rest of
  // the test depends on.
  EXPECT_FALSE(asset->needDownload());
  EXPECT_TRUE(asset->meta()->HasTag(AssetMetaTag::CrcChecked));
  // The new trailer, version 1 and CRC 1, would fail against 3 and 9 if it were read.
  Write("data/res/hero.respk", "payload" + Le(1) + Le(1));
  EXPECT_TRUE(asset->CheckBundle(pkg)) << "checked once per run";
  // Without the tag the file is read again, the mismatch is found, and a download is needed once
  // more.
  asset->meta()->RemoveTag(AssetMetaTag::CrcChecked);
  EXPECT_FALSE(asset->CheckBundle(pkg));
  EXPECT_TRUE(asset->needDownload());
}

TEST_F(AssetLocalTest, DeleteLocalAssetFollowsTheSelectedSub) {
  // Lists hero twice, as the base entry and as sub 1, which is "en" in the list of subs and lies
  // under _s/en.
  Tree(R"({"name":"hero"},{"name":"hero","sub":1})", R"(["", "en"])");
  InitManager();
  for (const char* f : {"data/res/hero.respk", "data/res/hero.rpkl", "data/res/_s/en/hero.respk",
                        "data/res/_s/en/hero.rpkl", "data/res/other.respk"}) {
    Write(f, "x");
  }
  AssetManager::DeleteLocalAsset("hero");
  EXPECT_FALSE(Exists("data/res/hero.respk"));
  EXPECT_FALSE(Exists("data/res/hero.rpkl"));
  // With no sub selected, only the base pair is deleted and the files of "en" stay.
  EXPECT_TRUE(Exists("data/res/_s/en/hero.respk"));
  AssetManager::SetSub("en");
  AssetManager::DeleteLocalAsset("hero");
  EXPECT_FALSE(Exists("data/res/_s/en/hero.respk"));
  EXPECT_FALSE(Exists("data/res/_s/en/hero.rpkl"));
  AssetManager::DeleteLocalAsset("other");
  EXPECT_FALSE(Exists("data/res/other.respk")) << "a name the sub table lacks is the base set's";
}

TEST(Url, DynamicAddsAQuery) {
  // With no second argument the query is a changing number, so the test asks only for digits. An
  // explicit value is used as given, and an empty one leaves out even the question mark.
  EXPECT_TRUE(std::regex_match(Url::Dynamic("http://cdn/a.respk"), std::regex(R"(http://cdn/a\.respk\?\d+)")));
  EXPECT_EQ(Url::Dynamic("http://cdn/a", ""), "http://cdn/a");
  EXPECT_EQ(Url::Dynamic("http://cdn/a", "v7"), "http://cdn/a?v7");
}

}  // namespace
}  // namespace orlith::test
