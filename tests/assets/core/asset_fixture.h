// tests/assets/core/asset_fixture.h
#pragma once
// A fresh run of the asset core per test: a Player, temp folders for the
// persistent data (data/), the cache (cache/) and the built-in folder (builtin/,
// also the resource store's root), the manager's class-wide state reset, a fake
// native SDK that answers the memory figures the test sets and the lengths of
// files in the built-in folder, and the log captured.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "assets/core/asset_startup.h"
#include "core/env.h"
#include "core/main.h"
#include "platform/engine/application.h"
#include "platform/engine/assets/package.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/log.h"
#include "platform/engine/native_sdk_fake.h"
#include "platform/engine/player.h"
#include "tests/support/temp_dir.h"
#include "util/convert.h"

namespace orlith::test {

class AssetTest : public ::testing::Test {
 protected:
  struct Entry {
    engine::LogType type;
    std::string message;
  };

  void SetUp() override {
    temp_ = std::make_unique<TempDir>("orlith-assetscore");
    root_ = temp_->root();
    for (const char* d : {"data", "cache", "builtin"}) std::filesystem::create_directories(root_ / d);
    engine::Application::set_persistentDataPath(Dir("data"));
    engine::Application::set_temporaryCachePath(Dir("cache"));
    engine::Application::set_streamingAssetsPath(Dir("builtin"));
    engine::Application::set_internetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    engine::Resources::set_root("");
    detail::ResetAssetManager();
    InstallFakeSdk();
    log_.clear();
    consoleLevel_ = engine::Log::ConsoleLevel();
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    logId_ = engine::Log::AddMainThreadHandler([this](std::string_view message, std::string_view, engine::LogType type) {
      log_.push_back({type, std::string(message)});
    });
    player_ = std::make_unique<engine::Player>();
    EnsureAssetCoreTypes();
  }

  void TearDown() override {
    player_.reset();
    engine::Log::RemoveHandler(logId_);
    engine::Log::SetConsoleLevel(consoleLevel_);
    detail::ResetAssetManager();
    engine::NativeSdk::Install(nullptr);
    orlith::detail::ResetEnvClass();
    temp_.reset();
  }

  // ---- folders and files
  std::string Dir(std::string_view rel) const { return (root_ / rel).string(); }
  std::string Write(std::string_view rel, std::string_view bytes) const {
    std::filesystem::path p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }
  std::string Write(std::string_view rel, const std::vector<uint8_t>& bytes) const {
    return Write(rel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  bool Exists(std::string_view rel) const { return std::filesystem::exists(root_ / rel); }
  static std::string ReadAll(const std::string& path) { return ReadFile(path); }

  // A package at rel (under the temp root) made from files (name -> bytes) by the
  // engine's writer; returns its trailer.
  engine::PackageTrailer Package(std::string_view rel, const std::map<std::string, std::string>& files,
                                 int32_t version = 1) {
    std::filesystem::path src = root_ / ("src-" + std::to_string(++packages_));
    for (const auto& [name, bytes] : files) {
      std::filesystem::create_directories((src / name).parent_path());
      std::ofstream(src / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::path out = root_ / rel;
    std::filesystem::create_directories(out.parent_path());
    std::string error;
    EXPECT_TRUE(engine::WritePackage(src.string(), out.string(), version, &error)) << error;
    auto trailer = engine::ReadPackageTrailer(out.string());
    EXPECT_TRUE(trailer.has_value());
    return trailer.value_or(engine::PackageTrailer{});
  }
  // A package of one text entry named `name` holding `text`.
  engine::PackageTrailer TextPackage(std::string_view rel, const std::string& name, const std::string& text,
                                     int32_t version = 1) {
    return Package(rel, {{name + ".txt", text}}, version);
  }
  static std::string Hex(int32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", static_cast<uint32_t>(value));
    return buffer;
  }
  // A scene-object template of one object.
  static std::string Template(const std::string& name) {
    return R"({"objects":[{"name":")" + name + R"("}]})";
  }

  // Writes the built-in asset tree; `extra` goes into the top object.
  void Tree(const std::string& assets, const std::string& subs = R"([""])", const std::string& extra = "") {
    Write("builtin/Data/dat_asset_tree.asset", R"({"version":7,"paths":["Prefab/","UI/"],"subs":)" + subs +
                                                    R"(,"assets":[)" + assets + "]" + extra + "}");
  }
  // Brings up the manager the way start-up does.
  void InitManager() { AssetManager::Init(); }

  // ---- frames
  void Step(float dt = 0.1f, int frames = 1) {
    for (int i = 0; i < frames; ++i) player_->Step(dt);
  }

  // ---- the fake device
  // Memory in MB; the SDK reports bytes.
  void SetMemory(int64_t totalMb, int64_t availMb) {
    totalMb_ = totalMb;
    availMb_ = availMb;
  }

  // ---- log
  bool Logged(engine::LogType type, std::string_view part) const {
    for (const Entry& e : log_) {
      if (e.type == type && e.message.find(part) != std::string::npos) return true;
    }
    return false;
  }
  int CountLogged(std::string_view part) const {
    int n = 0;
    for (const Entry& e : log_) n += e.message.find(part) != std::string::npos;
    return n;
  }

  std::unique_ptr<TempDir> temp_;
  std::filesystem::path root_;
  std::unique_ptr<engine::Player> player_;
  std::vector<Entry> log_;
  int64_t totalMb_ = 1000, availMb_ = 500;

 private:
  void InstallFakeSdk() {
    auto fake = std::make_shared<engine::FakeNativeSdk>();
    auto& tool = fake->Class(engine::kNativeToolClass);
    tool.On("GetMemoryInfo", [this](std::span<const engine::NativeArg>) -> engine::NativeResult {
      int64_t mb = 1024 * 1024;
      return std::optional<std::string>(std::to_string(totalMb_ * mb) + "," + std::to_string(availMb_ * mb) + ",0");
    });
    tool.On("GetStreamAssetLength", [this](std::span<const engine::NativeArg> args) -> engine::NativeResult {
      const std::string* name = args.empty() ? nullptr : args[0].Text();
      std::error_code ec;
      if (!name) return int32_t{-1};
      auto size = std::filesystem::file_size(root_ / "builtin" / *name, ec);
      return ec ? int32_t{-1} : static_cast<int32_t>(size);
    });
    engine::NativeSdk::Install(fake);
    orlith::detail::ResetEnvClass();
  }

  int logId_ = 0;
  int packages_ = 0;
  engine::Log::Level consoleLevel_ = engine::Log::Level::Warning;
};

}  // namespace orlith::test
