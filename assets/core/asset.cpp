// The asset record: referrers, state changes, paths and typed access.

#include "assets/core/asset.h"

#include <algorithm>
#include <exception>

#include "assets/core/asset_hooks.h"
#include "assets/core/asset_manager.h"
#include "assets/core/detail/manager_state.h"
#include "assets/core/load_routine.h"
#include "core/system_extend.h"
#include "core/type_util.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "util/io/kpath.h"

namespace orlith {

ENGINE_DEFINE_TYPE(Asset, "Orlith.Asset", "Orlith.Assets")

Asset::WeightComp& Asset::weightComp() {
  // A function-local static is built on first use, so it can be used whatever the order of static
  // initialization.
  static WeightComp comp;
  return comp;
}

Asset::DataNetPermRequest& Asset::requestDataNetPerm() {
  static DataNetPermRequest request;
  return request;
}

// mName is declared before mMeta and so initialized first: it copies the name before meta is moved
// from. A null meta gives an empty name and a fresh record, which keeps mMeta non-null.
Asset::Asset(engine::Ref<AssetMeta> meta)
    : mName(meta ? meta->name : std::string()), mMeta(meta ? std::move(meta) : AssetMeta::New(std::string())) {
  set_name(mName);
}

Asset::Asset(std::string name) : mName(std::move(name)), mMeta(AssetMeta::New(mName)) { set_name(mName); }

Asset::~Asset() = default;

// A loaded asset "ui_main" reads "ui_main (Orlith.Asset 2)"; the number is the raw status, so a
// timed-out load still shows 1.
std::string Asset::ToString() const {
  return mName + " (Orlith.Asset " + std::to_string(static_cast<int>(mStatus)) + ")";
}

// ---- properties

bool Asset::isDone() const {
  switch (mStatus) {
    case AssetStatus::Loaded:
    case AssetStatus::Interrupted:
      return true;
    case AssetStatus::Loading:
      return engine::Time::realtimeSinceStartup() > mExpiredTime;
    default:
      return false;
  }
}

bool Asset::isTimeOut() const {
  return mStatus == AssetStatus::Loading && engine::Time::realtimeSinceStartup() > mExpiredTime;
}

float Asset::process() const { return std::clamp(mPercent, 0.0f, 1.0f); }

bool Asset::doneAndProcess(float& progress) const {
  progress = process();
  return isDone();
}

// A timed-out load without object and package is invalid as well, since isDone covers it.
bool Asset::isInvalid() const { return !mBundle.Live() && !mRes.Live() && isDone(); }

bool Asset::hasLoader() const {
  if (!mLoaders || mLoaders->Count() == 0) return false;
  // Count includes loaders that are gone and not yet swept: look for a live one.
  bool live = false;
  // RemoveWhere serves as a plain walk here: the predicate returns false for each entry, so it
  // selects nothing for removal.
  mLoaders->RemoveWhere([&](const detail::LoaderRef& l) {
    if (l.loader) live = true;
    return false;
  });
  return live;
}

// ---- referrers

void Asset::AddLoader(IAssetLoader* loader) {
  if (!loader) return;
  engine::Object* object = loader->LoaderObject();
  if (!object || object->destroyed()) return;
  // The loader must claim the asset itself. If it does not yet, OnAssetAdd gives it the chance,
  // and a loader that still does not contain the asset is not registered.
  if (!loader->Contains(this)) {
    loader->OnAssetAdd(this);
    if (!loader->Contains(this)) return;
  }
  if (!mLoaders) mLoaders = std::make_unique<LoaderSet>();
  // Add returns false for a loader already in the set, so attaching it twice counts one use and
  // gives no second notice.
  if (!mLoaders->Add(detail::LoaderRef{engine::Ref<engine::Object>(object), loader})) return;
  // Counted before the loader hears: its callback may dispose it or load again.
  ++mUseCount;
  if (isDone()) loader->OnAssetComplete(this);
}

// Detaching leaves mUseCount as it is: the count records uses over time, not current holders.
void Asset::RemoveLoader(IAssetLoader* loader) {
  if (!loader || !mLoaders) return;
  engine::Object* object = loader->LoaderObject();
  if (!object || object->destroyed()) {
    // A destroyed loader cannot be looked up; take it out by identity.
    mLoaders->RemoveWhere([&](const detail::LoaderRef& l) { return !l.loader; });
    return;
  }
  mLoaders->Remove(detail::LoaderRef{engine::Ref<engine::Object>(object), loader});
}

// A loader that no longer contains this asset has let go of it without calling RemoveLoader, so
// its entry is dropped too.
void Asset::SweepLoaders() {
  if (!mLoaders) return;
  mLoaders->RemoveWhere([this](const detail::LoaderRef& l) { return !l.loader || !l.loader->Contains(this); });
}

void Asset::AddCallback(const AssetRequest& request) {
  if (!SystemExtend::IsAvailable(request)) return;
  ++mUseCount;
  if (isDone()) {
    request(this);
    return;
  }
  if (!mCallback) {
    mCallback = std::make_unique<std::vector<AssetRequest>>();
    mCallback->reserve(8);
  }
  // The same request added twice while loading raises mUseCount by 2 but is queued, and later
  // called, once.
  if (std::find(mCallback->begin(), mCallback->end(), request) == mCallback->end()) mCallback->push_back(request);
}

// ---- state

void Asset::Done(bool interrupt) {
  // After the first call the status is Loaded or Interrupted, so a repeated call ends here and
  // nobody is told twice.
  if (isDone()) return;
  mStatus = interrupt ? AssetStatus::Interrupted : AssetStatus::Loaded;
  DropRoutine();
  mDataNetPerm = 0;
  if (!mRes.Live() && !mBundle.Live()) engine::Log::Warning("load asset [" + mName + "] failed");
  // Keep this record alive while the parties run: they may drop what holds it.
  engine::Ref<Asset> self(this);
  if (mRes.Live()) {
    mPercent = 1;
    // The restore hook runs before loaders and callbacks are told, so they receive a game object
    // that is already restored.
    if (auto* go = engine::Cast<engine::GameObject>(mRes.Get())) {
      if (const auto& restore = AssetHooks::RestoreGo()) restore(go);
    }
  }
  if (mLoaders && mLoaders->Count() > 0) {
    // The loaders are copied out first because their callbacks may add or remove loaders, which
    // would disturb a walk over the set.
    std::vector<detail::LoaderRef> told;
    mLoaders->RemoveWhere([&](const detail::LoaderRef& l) {
      if (!l.loader || !l.loader->Contains(this)) return true;
      told.push_back(l);
      return false;
    });
    for (const detail::LoaderRef& l : told) {
      // An earlier loader's callback may have destroyed or disposed this one.
      if (!l.object.Live() || !l.loader->Contains(this)) continue;
      // One loader's failure must not keep the others from hearing.
      try {
        l.loader->OnAssetComplete(this);
      } catch (const std::exception& e) {
        engine::Log::Exception(e);
      }
    }
  }
  if (mCallback && !mCallback->empty()) {
    std::vector<AssetRequest> calls;
    // Swapping empties the queue before the calls, so each request fires once. If a callback
    // starts a new load, requests queued during it wait in mCallback for that load.
    calls.swap(*mCallback);
    for (const AssetRequest& call : calls) {
      if (!SystemExtend::IsAvailable(call)) continue;
      try {
        call(this);
      } catch (const std::exception& e) {
        engine::Log::Exception(e);
      }
    }
  }
}

// A loaded asset, or one still loading within its time, is left alone. Clearing mDataNetPerm means
// that an earlier answer about the carrier network does not carry over to the next attempt.
void Asset::InterruptRecovery() {
  if (mStatus == AssetStatus::Interrupted || isTimeOut()) {
    mStatus = AssetStatus::NotLoaded;
    DropRoutine();
    mDataNetPerm = 0;
  }
}

// The expiry is an absolute time: at second 100 with a TIME_OUT of 30, the load counts as timed
// out after second 130.
void Asset::ResetExpiredTime() {
  mExpiredTime = static_cast<float>(engine::Time::realtimeSinceStartup() + AssetManager::TIME_OUT());
}

void Asset::Reload() {
  mRes = nullptr;
  DropRoutine();
  // Interrupted is a state that InterruptRecovery can take back to NotLoaded. Without a referrer
  // no load is started, and the record stays here with neither object nor package.
  mStatus = AssetStatus::Interrupted;
  UnloadBundle(false);
  if (hasRefer()) AssetManager::LoadAssetAsync(mName);
}

// Records are compared by identity, so an unchanged one costs nothing and triggers no reload. When
// the manager knows no record, a fresh one is made from the name, as mMeta must not be null.
void Asset::CheckMeta(bool reload) {
  engine::Ref<AssetMeta> meta = AssetManager::GetAssetMeta(mName);
  if (meta.Raw() == mMeta.Raw()) return;
  if (!meta) meta = AssetMeta::New(mName);
  mMeta = meta;
  // A check made earlier must not count for the record just installed.
  mMeta->RemoveTag(AssetMetaTag::CrcChecked);
  if (reload) Reload();
}

// With sub-package 2 selected, a record of sub 1 tagged HasSub is resolved again; without the tag
// it is kept.
void Asset::CheckSub(bool reload) {
  if (mMeta->sub != AssetManager::subDirIndex() && mMeta->HasTag(AssetMetaTag::HasSub)) CheckMeta(reload);
}

void Asset::UnloadBundle(bool withObjects) {
  if (engine::AssetBundle* bundle = mBundle.Get()) bundle->Unload(withObjects);
  mBundle = nullptr;
}

// Lowers ASCII letters only, independent of the locale: "UI_Main" becomes "ui_main". mName keeps
// its spelling.
void Asset::NameBundle() {
  if (engine::AssetBundle* bundle = mBundle.Get()) {
    std::string lower = mName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    bundle->set_name(std::move(lower));
  }
}

// ---- paths

std::string Asset::GetInPath() {
  // This may replace mMeta, so it has to run before the record is read below. Passing false keeps
  // a path query from starting a reload.
  CheckSub(false);
  std::string path = AssetManager::GetInPath(mMeta.Raw());
  return mMeta->sub > 0 ? AssetManager::subDir() + path : path;
}

std::string Asset::GetExtPath(std::string_view folder, std::string_view fileName) {
  CheckSub(false);
  if (mMeta->sub > 0) return zorv::io::KPath::Concat(zorv::io::KPath::Concat(folder, AssetManager::subDir()), fileName);
  return zorv::io::KPath::Concat(folder, fileName);
}

std::string Asset::GetExtUrl(std::string_view fileName) {
  CheckSub(false);
  std::string url = AssetManager::resUrl();
  if (mMeta->sub > 0) url += AssetManager::subDir();
  // The parts are joined without adding a separator, so any slash between them must already be in
  // resUrl and subDir.
  return url + std::string(fileName);
}

// ---- typed access

engine::Ref<engine::Object> Asset::GetAsset(const engine::Type& type) {
  if (engine::Object* res = mRes.Get()) {
    if (res->GetType().IsA(type)) return mRes;
    // A component type asked of a prefab is looked up on the game object; if it is not there, the
    // null result is returned without trying the package.
    if (auto* go = engine::Cast<engine::GameObject>(res); go && type.IsA(engine::Component::StaticType())) {
      return go->GetComponent(type);
    }
  }
  if (engine::AssetBundle* bundle = mBundle.Get()) return bundle->LoadAsset(mName, type);
  // An external asset is not looked up in the built-in resources.
  if (mMeta->HasTag(AssetMetaTag::IsExt)) return {};
  return engine::Resources::Load(GetInPath(), type);
}

engine::Ref<engine::Object> Asset::GetAsset(std::string_view typeName) {
  const engine::Type* type = TypeUtil::GetType(typeName, false);
  return type ? GetAsset(*type) : engine::Ref<engine::Object>();
}

engine::Ref<engine::Object> Asset::GetAsset(std::string_view assetName, const engine::Type& type) {
  // An empty name or the asset's own name means the main object. Other names can come only from
  // the open package, so without one the result is empty.
  if (assetName.empty() || assetName == mName) return GetAsset(type);
  engine::AssetBundle* bundle = mBundle.Get();
  if (!bundle) return {};
  engine::Ref<engine::Object> found = bundle->LoadAsset(assetName, type);
  // Done runs the restore hook on the main object; an object fetched by another name gets it here,
  // on each fetch.
  if (auto* go = engine::Cast<engine::GameObject>(found.Get())) {
    if (const auto& restore = AssetHooks::RestoreGo()) restore(go);
  }
  return found;
}

engine::Ref<engine::Object> Asset::GetAsset(std::string_view assetName, std::string_view typeName) {
  const engine::Type* type = TypeUtil::GetType(typeName, false);
  return type ? GetAsset(assetName, *type) : engine::Ref<engine::Object>();
}

engine::Ref<engine::GameObject> Asset::prefab() { return GetAsset<engine::GameObject>(); }
engine::Ref<engine::Texture2D> Asset::texture() { return GetAsset<engine::Texture2D>(); }
engine::Ref<engine::Material> Asset::material() { return GetAsset<engine::Material>(); }
engine::Ref<engine::AudioClip> Asset::audio() { return GetAsset<engine::AudioClip>(); }
engine::Ref<engine::TextAsset> Asset::text() { return GetAsset<engine::TextAsset>(); }

// The limit itself is not async: at the default, 524288 bytes open in one go and 524289 do not,
// unless the record is tagged Async.
bool Asset::IsAsync(int64_t size) const {
  return size > aysncDownSize || mMeta->HasTag(AssetMetaTag::Async);
}

}  // namespace orlith
