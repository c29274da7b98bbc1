// The download step of a load: size thresholds, request sequences, resume, version
// changes, the data-network question and bad answers, against an in-process server.

#include "assets/web/package_download.h"

#include <chrono>

#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/text_asset.h"
#include "tests/assets/web/download_fixture.h"
#include "tests/support/poll.h"
#include "tests/support/test_http_server.h"

namespace orlith::test {
namespace {

using engine::Ref;
using engine::WebRequest;
using engine::test::BytesOf;
using engine::test::TestHttpServer;
using B = TestHttpServer::Behaviour;

std::string Le(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return s;
}

std::vector<std::string> Asked(const TestHttpServer& server) {
  std::vector<std::string> out;
  for (const auto& r : server.Requests()) {
    out.push_back(r.range.empty() ? r.method : r.method + " " + r.range.substr(6));
  }
  return out;
}

// The ranges a fresh download of `size` bytes asks for, after its size query.
std::vector<std::string> Blocks(int64_t from, int64_t size, int64_t block) {
  std::vector<std::string> out{"HEAD"};
  int64_t offset = from;
  while (offset < size) {
    int64_t end = offset == 0 ? 0 : std::min(offset + block, size - 1);
    out.push_back("GET " + std::to_string(offset) + "-" + std::to_string(end));
    offset = end + 1;
  }
  return out;
}

class PackageDownloadTest : public DownloadTest {
 protected:
  // "hero" on the server (the package's bytes) as an external record of version 3
  // with the given CRC; the manager brought up with the server configured.
  void Serve(const std::string& bytes, int32_t crc, B behaviour = B::Normal) {
    server_.SetFile("hero.respk", bytes, behaviour);
    Record(crc);
  }
  void Record(int32_t crc, int32_t ver = 3) { DownloadTest::Record(crc, server_.Url("/"), "files/", ver); }
  // Bytes of exactly `size` that end in a trailer of version 3 and CRC 77.
  static std::string Fake(size_t size) { return BytesOf(size - 8, 5) + Le(3) + Le(77); }

  TestHttpServer server_;
};

TEST_F(PackageDownloadTest, BelowTheQuickSizeOneRequestFromTheQuickSizeBlocks) {
  struct Case {
    size_t size;
    bool blocks;
  };
  for (Case c : {Case{1048575, false}, Case{1048576, true}}) {
    SCOPED_TRACE(c.size);
    TearDown();
    SetUp();
    server_.ClearRequests();
    Serve(Fake(c.size), 77);
    auto asset = Load();
    std::vector<std::string> one{"HEAD", "GET"};
    EXPECT_EQ(Asked(server_), c.blocks ? Blocks(0, static_cast<int64_t>(c.size), 102400) : one);
    EXPECT_TRUE(asset->isInvalid()) << "the bytes carry the trailer but are no package";
    // One request that gave no package is a failed step; blocks that do not open
    // leave the file for the next check, as after any package that does not open.
    EXPECT_EQ(asset->mStatus, c.blocks ? AssetStatus::Loaded : AssetStatus::Interrupted);
  }
}

TEST_F(PackageDownloadTest, ASmallPackageIsDownloadedCheckedAndOpened) {
  std::string bytes = RealPackage("from the server");
  Serve(bytes, crc_);
  auto asset = Load();
  EXPECT_EQ(TextOf(*asset), "from the server");
  EXPECT_EQ(asset->mStatus, AssetStatus::Loaded);
  EXPECT_EQ(asset->process(), 1.0f);
  EXPECT_TRUE(asset->meta()->HasTag(AssetMetaTag::CrcChecked));
  EXPECT_TRUE(Logged(engine::LogType::Log, "dl [hero] success"));
  EXPECT_EQ(Asked(server_), (std::vector<std::string>{"HEAD", "GET"}));
  EXPECT_FALSE(asset->needDownload()) << "the next run uses the local copy";
}

TEST_F(PackageDownloadTest, ALargePackageComesInBlocksAndOpensWhenComplete) {
  std::string bytes = RealPackage("big one", 1500000);
  ASSERT_GE(bytes.size(), 1048576u);
  Serve(bytes, crc_);
  auto asset = Load();
  EXPECT_EQ(TextOf(*asset), "big one");
  EXPECT_EQ(Asked(server_), Blocks(0, static_cast<int64_t>(bytes.size()), 102400));
  EXPECT_EQ(ReadAll(Local()), bytes);
  EXPECT_FALSE(std::filesystem::exists(Side())) << "complete and checked: no record left";
}

TEST_F(PackageDownloadTest, AResumedDownloadAsksFromItsOffset) {
  Asset::quickDownSize = 1000000;
  std::string bytes = Fake(1000000);
  Write("data/res/hero.respk", bytes.substr(0, 300000));
  Asset::WriteUnFinishedInfo(Local(), 1000000, 3, 77);
  Serve(bytes, 77);
  Load();
  std::vector<std::string> asked = Asked(server_);
  ASSERT_GE(asked.size(), 3u);
  EXPECT_EQ(asked[1], "GET 300000-402400");
  EXPECT_EQ(asked[2], "GET 402401-504801");
  EXPECT_EQ(asked, Blocks(300000, 1000000, 102400));
  EXPECT_EQ(ReadAll(Local()), bytes) << "the parts join the partial file exactly";
}

// A network error keeps the partial file and its record, so the next load resumes
// instead of starting over (and nothing unfinished is ever opened).
TEST_F(PackageDownloadTest, ACutDownloadResumesOnTheNextLoad) {
  std::string bytes = RealPackage("resumed", 1500000);
  Asset::dataBlockSize = 600000;
  Serve(bytes, crc_);
  // An earlier run got the first two blocks; now the server cuts every answer.
  int64_t firstBlocks = 1 + 600001;
  Write("data/res/hero.respk", bytes.substr(0, static_cast<size_t>(firstBlocks)));
  Asset::WriteUnFinishedInfo(Local(), static_cast<int32_t>(bytes.size()), 3, crc_);
  server_.SetBehaviour("hero.respk", B::CutMidway);
  auto cut = Load();
  EXPECT_EQ(cut->mStatus, AssetStatus::Interrupted);
  EXPECT_TRUE(std::filesystem::exists(Side()));
  EXPECT_EQ(ReadAll(Local()), bytes.substr(0, static_cast<size_t>(firstBlocks)));

  server_.SetBehaviour("hero.respk", B::Normal);
  server_.ClearRequests();
  auto resumed = Load();
  EXPECT_EQ(TextOf(*resumed), "resumed");
  EXPECT_EQ(Asked(server_), Blocks(firstBlocks, static_cast<int64_t>(bytes.size()), 600000));
  EXPECT_FALSE(std::filesystem::exists(Side()));
}

// A partial file of another version is dropped with its record; the new version
// starts from byte 0 and never mixes with the old bytes.
TEST_F(PackageDownloadTest, AVersionChangeDropsTheOldPartialFile) {
  std::string v3 = RealPackage("version three", 1500000, 3);
  Write("data/res/hero.respk", BytesOf(700000, 2));  // part of version 2
  Asset::WriteUnFinishedInfo(Local(), 2000000, 2, 55);
  Serve(v3, crc_);
  auto asset = Load();
  EXPECT_EQ(TextOf(*asset), "version three");
  EXPECT_EQ(Asked(server_), Blocks(0, static_cast<int64_t>(v3.size()), 102400));
  EXPECT_EQ(ReadAll(Local()), v3);
}

TEST_F(PackageDownloadTest, AWholeAnswerToARangeReplacesThePartialFile) {
  std::string bytes = RealPackage("whole", 1500000);
  Write("data/res/hero.respk", bytes.substr(0, 5000));
  Asset::WriteUnFinishedInfo(Local(), static_cast<int32_t>(bytes.size()), 3, crc_);
  Serve(bytes, crc_, B::IgnoreRanges);
  auto asset = Load();
  EXPECT_EQ(TextOf(*asset), "whole");
  EXPECT_EQ(Asked(server_), (std::vector<std::string>{"HEAD", "GET 5000-107400"}));
  EXPECT_EQ(ReadAll(Local()), bytes) << "not appended after the 5000 bytes already there";
}

TEST_F(PackageDownloadTest, TheDataNetworkQuestion) {
  struct Case {
    const char* what;
    bool carrier;
    bool handler;
    int answer;           // 0: the handler does not answer at once
    int64_t localBytes;   // already on disk
    bool asked, downloads;
  };
  std::string bytes = RealPackage("on the road", 1500000);
  const int64_t size = static_cast<int64_t>(bytes.size());
  const Case cases[] = {
      {"local network: no question", false, true, 0, 0, false, true},
      {"carrier, allowed", true, true, 1, 0, true, true},
      {"carrier, refused", true, true, 2, 0, true, false},
      {"carrier, no handler goes on", true, false, 0, 0, false, true},
      {"carrier, at most the quick size left", true, true, 2, size - 1048576, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    server_.ClearRequests();
    Write("builtin/hero.respk", bytes);  // the shipped copy
    if (c.localBytes) {
      Write("data/res/hero.respk", bytes.substr(0, static_cast<size_t>(c.localBytes)));
      Asset::WriteUnFinishedInfo(Local(), static_cast<int32_t>(size), 3, crc_);
    }
    engine::Application::set_internetReachability(c.carrier
                                                       ? engine::NetworkReachability::ReachableViaCarrierDataNetwork
                                                       : engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    int asked = 0;
    if (c.handler) {
      Asset::requestDataNetPerm() = [&](Asset* a) {
        ++asked;
        a->SetDataNetPerm(c.answer == 2);
      };
    }
    Serve(bytes, crc_);
    auto asset = Load();
    EXPECT_EQ(asked > 0, c.asked);
    EXPECT_EQ(Asked(server_).size() > 1, c.downloads);
    EXPECT_EQ(TextOf(*asset), "on the road") << "refused, it falls back to the shipped copy";
    EXPECT_EQ(ReadAll(Local()) == bytes, c.downloads);
  }
}

TEST_F(PackageDownloadTest, ARefusalWithoutAShippedCopyEndsInterrupted) {
  engine::Application::set_internetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  std::string bytes = RealPackage("x", 1500000);
  Serve(bytes, crc_);
  Asset::requestDataNetPerm() = [](Asset* a) { a->SetDataNetPerm(true); };
  auto asset = Load();
  EXPECT_EQ(asset->mStatus, AssetStatus::Interrupted);
  EXPECT_TRUE(asset->isInvalid());
  EXPECT_EQ(Asked(server_), std::vector<std::string>{"HEAD"});
}

TEST_F(PackageDownloadTest, AQuestionWithoutAnAnswerWaitsUntilTheLoadTimesOut) {
  engine::Application::set_internetReachability(engine::NetworkReachability::ReachableViaCarrierDataNetwork);
  bool asked = false;
  Asset::requestDataNetPerm() = [&](Asset*) { asked = true; };
  std::string bytes = RealPackage("x", 1500000);
  Serve(bytes, crc_);
  auto asset = AssetManager::LoadAssetAsync("hero", Asset::AssetRequest([](Asset*) {}));
  ASSERT_TRUE(PollUntil([&] { return asked; }, [&] { Step(0.001f); }, {.pause = std::chrono::microseconds(200)}));
  Step(10.0f);
  EXPECT_FALSE(asset->isDone()) << "waiting does not renew, but 15 s have not passed";
  Step(6.0f);
  EXPECT_TRUE(asset->isTimeOut());
  EXPECT_EQ(Asked(server_), std::vector<std::string>{"HEAD"});
}

TEST_F(PackageDownloadTest, BadAnswersNeverOpenAPackage) {
  std::string real = RealPackage("real", 1500000);
  const int32_t largeCrc = crc_;
  std::string small = RealPackage("small");
  const int32_t smallCrc = crc_;
  struct Case {
    const char* what;
    std::string bytes;
    int32_t recordCrc;
    B behaviour;
    bool fileLeft, recordLeft;
  };
  std::string corrupt = real;
  corrupt[real.size() - 3] ^= 0x40;  // the trailer's CRC no longer matches
  const Case cases[] = {
      {"small body that is no package", "junk that is not a package", smallCrc, B::Normal, false, false},
      {"small package of another CRC", small, smallCrc + 1, B::Normal, false, false},
      {"small body cut short", small, smallCrc, B::CutMidway, false, false},
      {"a length that lies", small, smallCrc, B::LongerLength, false, false},
      // Complete but wrong: nothing to resume, both go.
      {"large body with a wrong trailer", corrupt, largeCrc, B::Normal, false, false},
      // Unfinished: kept for a resume of the same version and CRC.
      {"large body cut", real, largeCrc, B::CutMidway, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Serve(c.bytes, c.recordCrc, c.behaviour);
    auto asset = Load();
    EXPECT_TRUE(asset->isInvalid());
    EXPECT_EQ(asset->mStatus, AssetStatus::Interrupted);
    EXPECT_FALSE(asset->mBundle.Live());
    EXPECT_EQ(std::filesystem::exists(Local()), c.fileLeft);
    EXPECT_EQ(std::filesystem::exists(Side()), c.recordLeft);
    for (const auto& bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) {
      EXPECT_NE(bundle->path(), Local()) << "nothing unchecked is opened";
    }
  }
}

// A part is appended only when its Content-Range is the range asked of the file the
// size query announced: anything else ends the download at once, nothing written.
TEST_F(PackageDownloadTest, APartThatIsNotTheOneAskedForIsNeverAppended) {
  struct Case {
    const char* what;
    std::string contentRange;  // of a 1-byte part, to the first request (0-0)
  };
  const Case cases[] = {
      {"no Content-Range", ""},
      {"another offset", "Content-Range: bytes 7-7/200\r\n"},
      {"another total", "Content-Range: bytes 0-0/300\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Asset::quickDownSize = 100;
    std::atomic<int> gets{0};
    engine::test::RawHttpServer raw([&](const std::string& head) {
      if (head.starts_with("HEAD")) return std::string("HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n");
      ++gets;
      return "HTTP/1.1 206 Partial Content\r\nContent-Length: 1\r\n" + c.contentRange + "\r\nx";
    });
    DownloadTest::Record(77, raw.Url("/"), "");
    auto asset = Load();
    EXPECT_EQ(asset->mStatus, AssetStatus::Interrupted);
    EXPECT_EQ(gets.load(), 1);
    EXPECT_EQ(ReadAll(Local()), "");
    EXPECT_TRUE(std::filesystem::exists(Side()));
  }
}

TEST_F(PackageDownloadTest, ASizeQueryAnsweredWith404TriesOneRequestAndFallsBack) {
  Record(77);
  TextPackage("builtin/hero.respk", "hero", "shipped");
  auto asset = Load();
  EXPECT_EQ(Asked(server_), (std::vector<std::string>{"HEAD", "GET"}));
  EXPECT_EQ(TextOf(*asset), "shipped");
  EXPECT_EQ(asset->mStatus, AssetStatus::Loaded) << "a 404 is no interrupt";
}

// A file of the full size beside its record is accepted only when its trailer is
// the record's; until then it is not marked checked.
TEST_F(PackageDownloadTest, AFullLengthFileIsCheckedBeforeItCounts) {
  Record(77);
  auto asset = AssetManager::CreateAsset("hero");
  std::string wrong = Fake(5000);
  wrong[wrong.size() - 1] ^= 1;
  Write("data/res/hero.respk", wrong);
  Asset::WriteUnFinishedInfo(Local(), 5000, 3, 77);
  EXPECT_FALSE(asset->CheckBundle(Local()));
  EXPECT_FALSE(std::filesystem::exists(Local()));
  EXPECT_FALSE(asset->meta()->HasTag(AssetMetaTag::CrcChecked));

  Write("data/res/hero.respk", Fake(5000).substr(0, 100));
  Asset::WriteUnFinishedInfo(Local(), 5000, 3, 77);
  EXPECT_FALSE(asset->CheckBundle(Local()));
  EXPECT_FALSE(asset->meta()->HasTag(AssetMetaTag::CrcChecked)) << "an unfinished file is not checked";
  EXPECT_TRUE(std::filesystem::exists(Side()));

  Write("data/res/hero.respk", Fake(5000));
  EXPECT_TRUE(asset->CheckBundle(Local()));
  EXPECT_TRUE(asset->meta()->HasTag(AssetMetaTag::CrcChecked));
  EXPECT_FALSE(std::filesystem::exists(Side()));
}

}  // namespace
}  // namespace orlith::test
