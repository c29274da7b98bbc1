// tests/assets/web/download_fixture.h
#pragma once
// The asset core's fresh run per test with the download step installed, an
// external record "hero" pointed at a server, real packages made by the engine's
// writer, and a load driven by frames with real I/O between them.

#include <chrono>
#include <map>
#include <string>

#include "assets/web/package_download.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/web/web_request.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/support/poll.h"
#include "tests/support/raw_http_server.h"

namespace orlith::test {

class DownloadTest : public AssetTest {
 protected:
  void SetUp() override {
    AssetTest::SetUp();
    PackageDownload::Install();
  }
  void TearDown() override {
    Asset::quickDownSize = 1048576;
    Asset::dataBlockSize = 102400;
    Asset::requestDataNetPerm() = nullptr;
    AssetTest::TearDown();
    EXPECT_EQ(engine::WebRequest::activeCount(), 0);
  }

  // "hero" as an external record of `ver` and `crc`, its package at
  // rootUrl + resPart + "hero.respk"; the manager brought up.
  void Record(int32_t crc, const std::string& rootUrl, const std::string& resPart, int32_t ver = 3) {
    Tree(R"({"name":"hero","path":-1,"ver":)" + std::to_string(ver) + R"(,"crc":)" + std::to_string(crc) +
         R"(,"tag":4096})");
    InitManager();
    AssetManager::ApplyUrl(rootUrl, "", "", resPart);
  }
  // A real package of "hero" holding `text`, padded with `pad` random bytes; its
  // CRC lands in crc_.
  std::string RealPackage(const std::string& text, size_t pad = 0, int32_t version = 3) {
    std::map<std::string, std::string> files{{"hero.txt", text}};
    if (pad) files["pad.bytes"] = engine::test::BytesOf(pad, 9);
    std::string rel = "srv/hero-" + std::to_string(++made_) + ".respk";
    crc_ = Package(rel, files, version).crc;
    return ReadAll(Dir(rel));
  }

  std::string Local() const { return Dir("data/res/hero.respk"); }
  std::string Side() const { return Dir("data/res/hero.rpkl"); }

  // Loads "hero" with a referrer until done, then one more frame (the pump drops it).
  engine::Ref<Asset> Load(double seconds = 20) {
    auto asset = AssetManager::LoadAssetAsync("hero", Asset::AssetRequest([](Asset*) {}));
    auto done = [&] { return asset->isDone(); };
    EXPECT_TRUE(done() || PollUntil(done, [&] { Step(0.001f); },
                                    {.seconds = seconds, .pause = std::chrono::microseconds(200)}))
        << "the load did not finish";
    Step(0.001f);
    return asset;
  }
  static std::string TextOf(Asset& asset) {
    auto text = engine::RefCast<engine::TextAsset>(asset.mRes);
    return text ? std::string(text->text()) : std::string("<none>");
  }

  int32_t crc_ = 0;
  int made_ = 0;
};

}  // namespace orlith::test
