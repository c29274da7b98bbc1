// assets/core/detail/manager_state.h
#pragma once
// The class-wide state of AssetManager, shared by its source files. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "platform/engine/assets/async_operation.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"

namespace orlith::detail {

// One metadata table: records in the order added, found by name.
struct MetaTableData {
  AssetManager::MetaTable order;
  std::unordered_map<std::string, size_t> index;

  AssetMeta* Find(std::string_view name) const {
    auto it = index.find(std::string(name));
    return it == index.end() ? nullptr : order[it->second].Raw();
  }
  void Put(engine::Ref<AssetMeta> meta) {
    auto [it, added] = index.emplace(meta->name, order.size());
    if (added) {
      order.push_back(std::move(meta));
    } else {
      order[it->second] = std::move(meta);
    }
  }
};

struct ManagerState {
  // folders and URLs
  std::string rootPath, userPath, userRecPath, svrPath, datPath, resPath, streamPath, voicePath, tempPath;
  std::string rootUrl, svrUrl, datUrl, resUrl;

  // tables (absent until the asset tree is read)
  std::optional<std::vector<std::string>> inPaths;
  std::optional<std::vector<std::string>> subs;
  std::optional<std::vector<MetaTableData>> metas;

  // every asset, found by name and in the order made
  std::unordered_map<std::string, engine::Ref<Asset>> assetDic;
  std::vector<engine::Ref<Asset>> assetOrder;
  std::vector<engine::Ref<Asset>> assetList;  // the loading list

  int32_t baseAssetVersion = 0;
  engine::Ref<engine::Texture2D> blankTexture, defaultTexture, defaultAvatar, loadingTexture;
  engine::Ref<engine::Shader> commonShader;
  engine::Ref<engine::Font> mainFont;
  engine::Ref<engine::GameObject> garbageDump;

  std::string subName, subDir;
  int32_t subDirIdx = 0;

  int32_t timeOut = 15;
  int32_t maxParallelCount = 16;

  // release and memory
  bool inBackground = false;
  float nextCheckMemTime = 0;
  float checkMemInterval = 60;
  float memThreshold = 0;
  std::shared_ptr<engine::AsyncOperation> releaseOpt;
  int32_t lastReleaseLevel = 0;
  int32_t releaseLevel = -1;
  float releaseInterval = 60;
  float releaseTime = 0;
  engine::Event<int32_t> onReleaseAsset;
  AssetManager::ReleaseHandler scriptRelease;

  AssetManager::DownloadStep download;
};

ManagerState& State();

// Sub-package and file names that may not hold a folder or odd characters.
bool HasInvalidPathChars(std::string_view name);

}  // namespace orlith::detail
