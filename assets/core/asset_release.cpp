// Release: passes by level, the memory check that asks for them, and the
// unloading of single resources.

#include <algorithm>
#include <exception>

#include "assets/core/asset.h"
#include "assets/core/asset_hooks.h"
#include "assets/core/asset_manager.h"
#include "assets/core/detail/manager_state.h"
#include "core/env.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/gc.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace orlith {

using detail::State;

// `force` overrides only the loader check: an asset that is still loading, or tagged Fixed, is
// left as it is even then. An asset that does get through ends as Interrupted with no resource and
// 0 percent.
void Asset::Dispose(bool force) {
  if (mStatus == AssetStatus::Loading) return;
  if (mMeta->HasTag(AssetMetaTag::Fixed)) return;
  if (mCallback) mCallback->clear();
  SweepLoaders();
  if (!force && hasLoader()) return;
  mRes = nullptr;
  DropRoutine();
  mPercent = 0;
  mStatus = AssetStatus::Interrupted;
  mDataNetPerm = 0;
}

namespace {

// Least used sorts first and is therefore released first. Comparing instead of subtracting cannot
// overflow.
int32_t DefaultWeight(Asset* a, Asset* b) {
  return a->mUseCount < b->mUseCount ? -1 : a->mUseCount > b->mUseCount ? 1 : 0;
}

// A merge sort that stays in bounds whatever the comparison answers: the order
// may come from a script, which need not give a consistent one.
void SortAssets(std::vector<engine::Ref<Asset>>& items, const Asset::WeightComp& comp) {
  // Bottom-up: runs of 1, 2, 4 and so on are merged pairwise into the buffer. Elements are copied,
  // not moved, so a throwing comparison leaves `items` complete.
  std::vector<engine::Ref<Asset>> buffer(items.size());
  for (size_t width = 1; width < items.size(); width *= 2) {
    for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
      // Both bounds are clamped to the end. With 5 items and width 2, the run at lo = 4 gets mid =
      // hi = 5 and is copied over alone. On a tie the left item goes first, so equal weights keep
      // their order.
      size_t mid = std::min(lo + width, items.size());
      size_t hi = std::min(lo + 2 * width, items.size());
      size_t i = lo, j = mid, out = lo;
      while (i < mid && j < hi) buffer[out++] = comp(items[j].Raw(), items[i].Raw()) < 0 ? items[j++] : items[i++];
      while (i < mid) buffer[out++] = items[i++];
      while (j < hi) buffer[out++] = items[j++];
    }
    items.swap(buffer);
  }
}

// The event and the script handler are guarded separately: an exception from one is logged and
// stops neither the other nor the release itself.
void TellRelease(int32_t level) {
  detail::ManagerState& s = State();
  try {
    s.onReleaseAsset.Raise(level);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
  if (s.scriptRelease) {
    // Copied: the handler may replace itself.
    AssetManager::ReleaseHandler handler = s.scriptRelease;
    try {
      handler(level);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
}

// Raises `value` to `x`.
void Raise(int32_t& value, int32_t x) { value = std::max(value, x); }

}  // namespace

// Runs a pass now or, while the last unload still runs or the interval has not passed, remembers
// the request for UpdateRelease to repeat.
void AssetManager::ReleaseAsset(int32_t level) {
  detail::ManagerState& s = State();
  float now = engine::Time::unscaledTime();
  if ((s.releaseOpt && !s.releaseOpt->isDone()) || now < s.releaseTime) {
    // Only the highest waiting level is kept: 10 followed by 50 leaves 50. Negative levels are not
    // stored, because -1 means that nothing is pending.
    if (level >= 0 && level > s.releaseLevel) s.releaseLevel = level;
    return;
  }
  s.releaseTime = now + s.releaseInterval;
  // In the background the requested level is ignored and the pass runs at 100.
  s.lastReleaseLevel = s.inBackground ? 100 : level;
  const int32_t l = s.lastReleaseLevel;
  engine::Log::Info("asset release level = " + std::to_string(l));
  TellRelease(l);

  if (l >= ASSET_RELEASE_THRESHOLD) {
    // A copy, so the walk does not depend on assetOrder staying unchanged while assets are
    // disposed.
    std::vector<engine::Ref<Asset>> assets = s.assetOrder;
    for (const auto& asset : assets) asset->Dispose(false);
    engine::GC::Collect();
    if (const auto& rebuild = AssetHooks::ReBuildPackTexture()) {
      try {
        rebuild();
      } catch (const std::exception& e) {
        engine::Log::Exception(e);
      }
    }
  } else if (l >= 1) {
    std::vector<engine::Ref<Asset>> assets = s.assetOrder;
    const Asset::WeightComp& comp = Asset::weightComp();
    try {
      SortAssets(assets, comp ? comp : Asset::WeightComp(DefaultWeight));
    } catch (const std::exception& e) {
      // A failing script order: fall back to the use count.
      engine::Log::Exception(e);
      // The sort may have stopped halfway, so it starts again from the registered order.
      assets = s.assetOrder;
      SortAssets(assets, DefaultWeight);
    }
    size_t count = assets.size();
    // Levels 1 to 10 take a tenth of the assets, higher ones level/80 of them: of 200 assets,
    // level 10 takes 20 and level 50 takes 125. Fewer than 10 assets at a low level give 0, and
    // above 80 the result exceeds the count, hence the second loop condition. These are candidates
    // only, as Dispose may refuse some.
    size_t n = l <= 10 ? count / 10 : count * static_cast<size_t>(l) / 80;
    for (size_t i = 0; i < n && i < count; ++i) assets[i]->Dispose(false);
  }
  // Reached at every level, so a level of 0 or below skips the disposing but still unloads what is
  // unused. The stored operation holds back further passes until it is done.
  s.releaseOpt = engine::Resources::UnloadUnusedAssets();
}

// Meant to be polled: it judges free memory once after each finished unload and otherwise at
// intervals, then submits the pending level, if there is one.
void AssetManager::UpdateRelease() {
  detail::ManagerState& s = State();
  float now = engine::Time::unscaledTime();
  bool afterSweep = s.releaseOpt && s.releaseOpt->isDone();
  if (afterSweep || (!s.releaseOpt && now > s.nextCheckMemTime)) {
    s.nextCheckMemTime = now + s.checkMemInterval;
    ENV::MemoryInfo info;
    try {
      info = ENV::GetMemoryInfo();
    } catch (const std::exception& e) {
      engine::Log::Warning(std::string("AssetManager: no memory figures: ") + e.what());
    }
    // Without usable figures no level is requested; the check also keeps the division below from
    // meeting a zero total.
    if (info.totalMem > 0 && info.availMem > 0) {
      float a = static_cast<float>(info.availMem) / static_cast<float>(info.totalMem);
      if (afterSweep) {
        // What is free after an unload becomes the baseline for later drops. If that is still too
        // little, a full pass follows, unless the last one was already full: repeating it would
        // only loop, so a warning is logged.
        s.memThreshold = a;
        if (a < MEM_RELEASE_THRESHOLD) {
          if (s.lastReleaseLevel >= ASSET_RELEASE_THRESHOLD) {
            engine::Log::Warning("release exhaust warning");
          } else {
            Raise(s.releaseLevel, ASSET_RELEASE_THRESHOLD);
          }
        }
      } else {
        // How far the free share has fallen since the baseline: 0.5 then and 0.4 now gives 0.1. A
        // negative value means memory was regained, and a large enough gain lifts the baseline, so
        // that later drops are measured from there.
        float d = s.memThreshold - a;
        if (d <= -MEM_THRESHOLD_STEP) s.memThreshold = a;
        if (a < MEM_RELEASE_THRESHOLD) {
          // While memory is short, the next look comes after at most 10 seconds.
          if (s.checkMemInterval > 10) s.nextCheckMemTime = now + 10;
          if (d >= MEM_THRESHOLD_STEP) Raise(s.releaseLevel, ASSET_RELEASE_THRESHOLD);
        }
        // Enough is still free but it is shrinking, so a partial pass at level 50 is requested.
        if (a >= MEM_RELEASE_THRESHOLD && d >= MEM_THRESHOLD_STEP_CHECK) Raise(s.releaseLevel, 50);
      }
    }
    // Cleared so that one finished unload is judged only once; on the timed path it is null
    // already.
    s.releaseOpt = nullptr;
  }
  if (s.releaseLevel >= 0) {
    int32_t level = s.releaseLevel;
    // Reset before the call, because ReleaseAsset may put the level back when it has to wait;
    // resetting afterwards would lose that request.
    s.releaseLevel = -1;
    ReleaseAsset(level);
  }
}

void AssetManager::UnLoadAsset(std::string_view name, bool force) {
  if (engine::Ref<Asset> asset = GetAsset(name)) asset->Dispose(force);
}

std::vector<engine::Ref<Asset>> AssetManager::GetAvailableAssets() {
  std::vector<engine::Ref<Asset>> out;
  for (const auto& asset : State().assetOrder) {
    if (asset->isDone() && !asset->isInvalid()) out.push_back(asset);
  }
  return out;
}

engine::Event<int32_t>& AssetManager::OnReleaseAsset() { return State().onReleaseAsset; }
void AssetManager::SetScriptReleaseHandler(ReleaseHandler handler) { State().scriptRelease = std::move(handler); }
const AssetManager::ReleaseHandler& AssetManager::ScriptReleaseHandler() { return State().scriptRelease; }
int32_t AssetManager::lastReleaseLevel() { return State().lastReleaseLevel; }
int32_t AssetManager::pendingReleaseLevel() { return State().releaseLevel; }
bool AssetManager::inBackground() { return State().inBackground; }

// ---- single resources: made at run time (instance number 0 or below) they are
// destroyed, read from storage the engine unloads them.

namespace {

void DestroyOrUnload(engine::Object* object) {
  if (object->GetInstanceID() <= 0) {
    engine::Destroy(object);
  } else {
    engine::Resources::UnloadAsset(object);
  }
}

}  // namespace

void AssetManager::UnLoadTexture(engine::Texture* texture) {
  if (!texture || texture->destroyed()) return;
  DestroyOrUnload(texture);
}

void AssetManager::UnLoadTexture(std::span<const engine::Ref<engine::Texture2D>> textures) {
  for (const auto& t : textures) UnLoadTexture(t.Get());
}

void AssetManager::UnLoadMaterial(engine::Material* material) {
  if (!material || material->destroyed()) return;
  // The main texture goes too, and is fetched while the material still exists. Other textures of
  // the material are not touched.
  UnLoadTexture(material->mainTexture().Get());
  DestroyOrUnload(material);
}

void AssetManager::UnLoadMaterial(std::span<const engine::Ref<engine::Material>> materials) {
  for (const auto& m : materials) UnLoadMaterial(m.Get());
}

void AssetManager::UnLoadMaterials(std::span<const engine::Ref<engine::Material>> materials) {
  UnLoadMaterial(materials);
}

// The kind decides the way out, and the specific types must be tested before the general instance
// number rule at the end. Game objects and components are destroyed only with a negative number;
// otherwise they are left alone.
void AssetManager::UnLoadObject(engine::Object* object) {
  if (!object || object->destroyed()) return;
  if (auto* go = engine::Cast<engine::GameObject>(object)) {
    if (go->GetInstanceID() < 0) engine::Destroy(go);
  } else if (auto* bundle = engine::Cast<engine::AssetBundle>(object)) {
    bundle->Unload(true);
  } else if (auto* material = engine::Cast<engine::Material>(object)) {
    UnLoadMaterial(material);
  } else if (auto* component = engine::Cast<engine::Component>(object)) {
    // A component takes its whole game object with it, not just itself.
    if (component->GetInstanceID() < 0 && component->gameObject()) engine::Destroy(component->gameObject());
  } else if (object->GetInstanceID() > 0) {
    engine::Resources::UnloadAsset(object);
  } else {
    engine::Destroy(object);
  }
}

void AssetManager::UnLoadObject(std::span<const engine::Ref<engine::Object>> objects) {
  for (const auto& o : objects) UnLoadObject(o.Get());
}

}  // namespace orlith
