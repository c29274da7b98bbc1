// Loading: the blocking load, the asynchronous load routine and the pump that
// advances it, and the loading figures.

#include <algorithm>
#include <exception>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "assets/core/detail/manager_state.h"
#include "assets/core/load_routine.h"
#include "core/env.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "util/io/kfile.h"

namespace orlith {

using detail::State;

namespace {

// The length of a package shipped in the in-package folder; 0 when absent or when
// the platform cannot tell (logged).
int64_t StreamLength(const std::string& relativePath) {
  try {
    return ENV::GetStreamAssetLength(relativePath);
  } catch (const std::exception& e) {
    engine::Log::Warning("AssetManager: no length for [" + relativePath + "]: " + e.what());
    return 0;
  }
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// ---- manager side

engine::Ref<Asset> AssetManager::LoadAsset(std::string_view name, IAssetLoader* loader) {
  engine::Ref<Asset> asset = CreateAsset(name);
  if (!asset) return asset;
  if (loader) asset->AddLoader(loader);
  asset->LoadImmediate();
  return asset;
}

engine::Ref<Asset> AssetManager::LoadAssetAsync(std::string_view name) {
  engine::Ref<Asset> asset = CreateAsset(name);
  if (!asset) return asset;
  std::vector<engine::Ref<Asset>>& list = State().assetList;
  if (!asset->isDone() && std::none_of(list.begin(), list.end(), [&](const auto& a) { return a.Raw() == asset.Raw(); })) {
    if (list.empty()) list.reserve(16);
    list.push_back(asset);
  }
  return asset;
}

engine::Ref<Asset> AssetManager::LoadAssetAsync(std::string_view name, IAssetLoader* loader) {
  engine::Ref<Asset> asset = LoadAssetAsync(name);
  if (asset && loader) asset->AddLoader(loader);
  return asset;
}

engine::Ref<Asset> AssetManager::LoadAssetAsync(std::string_view name, const AssetRequest& callback) {
  engine::Ref<Asset> asset = LoadAssetAsync(name);
  if (asset && callback) asset->AddCallback(callback);
  return asset;
}

engine::Ref<engine::AssetBundle> AssetManager::FindAssetBundle(std::string_view name) {
  if (name.empty()) return {};
  std::string lower = Lower(name);
  for (const auto& bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) {
    if (!bundle.Live()) continue;
    if (bundle->name() == lower) return bundle;
    if (bundle->name().empty() && bundle->Contains(name)) {
      bundle->set_name(lower);
      return bundle;
    }
  }
  return {};
}

int32_t AssetManager::loadingCount() { return static_cast<int32_t>(State().assetList.size()); }

float AssetManager::loadingProgress() {
  const auto& list = State().assetList;
  if (list.empty()) return 0;
  float sum = 0;
  for (const auto& asset : list) sum += asset->isDone() ? 1.0f : asset->process();
  return sum / static_cast<float>(list.size());
}

float AssetManager::GetLoadingProgress(int32_t total) {
  const auto& list = State().assetList;
  if (list.empty()) return 1;
  int32_t n = static_cast<int32_t>(list.size());
  if (total < n) return 0;
  float sum = static_cast<float>(total - n);
  for (const auto& asset : list) sum += asset->isDone() ? 1.0f : asset->process();
  return sum / static_cast<float>(total);
}

bool AssetManager::GetLoadingProgress(std::span<const engine::Ref<Asset>> assets, float& progress) {
  progress = 1;
  if (assets.empty()) return true;
  bool done = true;
  float sum = 0, sizes = 0;
  auto divide = [&] { return sizes > 0 && sum > 0 ? sum / sizes : 0.0f; };
  for (const auto& asset : assets) {
    if (!asset) continue;
    // An invalid asset ends the wait: report what was gathered up to it.
    if (asset->isInvalid()) {
      progress = divide();
      return true;
    }
    float size = static_cast<float>(asset->mMeta->bundleSize);
    sizes += size;
    if (asset->isDone()) {
      sum += size;
    } else {
      sum += asset->process() * size;
      done = false;
    }
  }
  progress = divide();
  return done;
}

AssetManager::DownloadStep& AssetManager::DownloadHook() { return State().download; }

const std::vector<engine::Ref<Asset>>& AssetManager::LoadingList() { return State().assetList; }

void AssetManager::UpdateLoading() {
  std::vector<engine::Ref<Asset>>& list = State().assetList;
  size_t k = std::min(list.size(), static_cast<size_t>(std::max(State().maxParallelCount, 1)));
  for (size_t i = k; i-- > 0;) {
    if (i >= list.size()) continue;
    engine::Ref<Asset> asset = list[i];
    if (asset->Loading()) continue;
    // Loads only append to the list while a step runs, so the entry is usually
    // still at i; look it up when it is not.
    if (i < list.size() && list[i].Raw() == asset.Raw()) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.Raw() == asset.Raw(); });
      if (it != list.end()) list.erase(it);
    }
  }
}

// ---- asset side

engine::Ref<engine::Object> Asset::LoadMainObject() {
  engine::AssetBundle* bundle = mBundle.Get();
  if (!bundle) return {};
  return bundle->LoadAsset(mName);
}

bool Asset::Loading() {
  if (isDone()) {
    if (isTimeOut()) engine::Log::Warning("load asset [" + mName + "] timed out");
    return false;
  }
  if (!mLoadCoroutine) mLoadCoroutine = std::make_shared<LoadRoutine>(Routine());
  // Done drops the routine from inside its own step: keep its frame until the step ends.
  std::shared_ptr<LoadRoutine> routine = mLoadCoroutine;
  bool more = false;
  try {
    more = routine->Step();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
    Done(true);
  }
  if (!more && mLoadCoroutine == routine) DropRoutine();
  return more;
}

LoadRoutine Asset::OpenLocal(LoadContext& ctx, std::string path) {
  if (IsAsync(ctx.size)) {
    std::shared_ptr<engine::AssetBundleCreateRequest> request = engine::AssetBundle::LoadFromFileAsync(path);
    while (!request->isDone()) co_await NextStep{};
    mBundle = request->assetBundle();
  } else {
    mBundle = engine::AssetBundle::LoadFromFile(path);
  }
  if (!mBundle.Live()) mBundle = AssetManager::FindAssetBundle(mName);
}

LoadRoutine Asset::FromStore(LoadContext& ctx) {
  std::string path = GetInPath();
  if (IsAsync(ctx.size)) {
    ResetExpiredTime();
    std::shared_ptr<engine::ResourceRequest> request = engine::Resources::LoadAsync(path, engine::Object::StaticType());
    while (!request->isDone()) co_await NextStep{};
    mRes = request->asset();
  } else {
    mRes = engine::Resources::Load(path, engine::Object::StaticType());
  }
  Done(mRes.Live() ? false : ctx.interrupt);
}

LoadRoutine Asset::FromPackage(LoadContext& ctx) {
  NameBundle();
  if (mRes.Live()) {
    Done(false);
    co_return;
  }
  if (!hasRefer()) {
    // Nobody asked for the main object: the package stays open for later.
    Done(true);
    co_return;
  }
  if (IsAsync(ctx.size)) {
    ResetExpiredTime();
    engine::Ref<engine::AssetBundle> bundle = mBundle;
    auto request = bundle->LoadAssetAsync(mName, engine::GameObject::StaticType());
    while (!request->isDone()) co_await NextStep{};
    mRes = request->asset();
    if (!mRes.Live() && bundle.Live()) {
      ResetExpiredTime();
      request = bundle->LoadAssetAsync(mName, engine::Object::StaticType());
      while (!request->isDone()) co_await NextStep{};
      mRes = request->asset();
    }
  } else {
    mRes = LoadMainObject();
  }
  if (mRes.Live()) {
    Done(false);
    co_return;
  }
  ctx.interrupt = true;
  UnloadBundle(true);
  co_await FromStore(ctx);
}

LoadRoutine Asset::Routine() {
  if (mStatus != AssetStatus::NotLoaded) co_return;
  if (mRes.Live() || (mBundle.Live() && !hasRefer())) {
    Done(!mRes.Live());
    co_return;
  }
  mPercent = 0;
  mStatus = AssetStatus::Loading;
  ResetExpiredTime();

  LoadContext ctx;
  ctx.asset = this;
  ctx.size = mMeta->bundleSize;
  ctx.fileName = FileName();

  if (!mBundle.Live() && isExternal()) {
    ctx.localPath = GetExtPath(AssetManager::resPath(), ctx.fileName);
    if (CheckBundle(ctx.localPath)) {
      ResetExpiredTime();
      co_await OpenLocal(ctx, ctx.localPath);
    }
    if (!mBundle.Live() && AssetManager::hasWebAsset()) {
      ctx.url = GetExtUrl(ctx.fileName);
      if (const AssetManager::DownloadStep& download = AssetManager::DownloadHook()) {
        co_await download(ctx);
        if (ctx.bundle.Live()) mBundle = ctx.bundle;
      } else {
        // No download step in this build: the load goes on as after a failed download.
        engine::Log::Warning("dl [" + mName + "] no download step, using the shipped copy");
        ctx.interrupt = true;
      }
    }
  }

  if (!mBundle.Live()) {
    ctx.size = StreamLength(GetExtPath("", ctx.fileName));
    if (ctx.size > 0) {
      if (mMeta->bundleSize == 0) mMeta->bundleSize = static_cast<int32_t>(std::min<int64_t>(ctx.size, INT32_MAX));
      co_await OpenLocal(ctx, GetExtPath(AssetManager::streamPath(), ctx.fileName));
    }
  }

  if (mBundle.Live()) {
    co_await FromPackage(ctx);
  } else {
    co_await FromStore(ctx);
  }
}

void Asset::LoadImmediate() {
  if (isDone()) return;
  const std::string fileName = FileName();
  if (!mBundle.Live()) {
    if (isExternal()) {
      std::string local = GetExtPath(AssetManager::resPath(), fileName);
      if (CheckBundle(local)) {
        mBundle = engine::AssetBundle::LoadFromFile(local);
        if (!mBundle.Live()) mBundle = AssetManager::FindAssetBundle(mName);
        if (!mBundle.Live()) zorv::io::KFile::Delete(local);
      }
      if (!mBundle.Live() && AssetManager::hasWebAsset()) {
        // It downloads there.
        AssetManager::LoadAssetAsync(mName);
        return;
      }
    }
    if (!mBundle.Live() && StreamLength(GetExtPath("", fileName)) > 0) {
      mBundle = engine::AssetBundle::LoadFromFile(GetExtPath(AssetManager::streamPath(), fileName));
      if (!mBundle.Live()) mBundle = AssetManager::FindAssetBundle(mName);
    }
  }
  if (mBundle.Live()) {
    NameBundle();
    mRes = LoadMainObject();
    if (mRes.Live()) {
      Done(false);
      return;
    }
    UnloadBundle(true);
    if (isExternal() && AssetManager::hasWebAsset()) {
      AssetManager::LoadAssetAsync(mName);
      return;
    }
  }
  mRes = engine::Resources::Load(GetInPath(), engine::Object::StaticType());
  if (!mRes.Live()) mRes = engine::Resources::Load(mName, engine::Object::StaticType());
  Done(!mRes.Live());
}

}  // namespace orlith
