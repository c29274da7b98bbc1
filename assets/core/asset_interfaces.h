// assets/core/asset_interfaces.h
#pragma once
// The two contracts between an Asset and whoever waits for it.
//
// IAssetLoader: a holder of assets. Loaders are engine objects (components: the
// loader family, AssetHolder, ...): an asset holds them weakly, and a destroyed
// loader drops out of its set at the next walk and never blocks a release.
// IProgress: what progress displays poll (assets, loaders, downloads).
// Main thread only.

#include <string>

#include "platform/engine/object.h"

namespace orlith {

class Asset;

class IAssetLoader {
 public:
  // The asset offers itself; a loader that wants it records it, so that Contains
  // of that asset becomes true.
  virtual void OnAssetAdd(Asset* asset) = 0;
  // The asset has finished (loaded or interrupted).
  virtual void OnAssetComplete(Asset* asset) = 0;
  // Whether this loader holds the asset now.
  virtual bool Contains(const Asset* asset) const = 0;

  // The engine object this loader is; its destruction ends the loader.
  virtual engine::Object* LoaderObject() = 0;

 protected:
  ~IAssetLoader() = default;
};

class IProgress {
 public:
  // 0..1
  virtual float process() const = 0;
  virtual bool isDone() const = 0;
  virtual bool isTimeOut() const = 0;
  virtual std::string processMsg() const = 0;
  virtual void set_processMsg(std::string msg) = 0;

 protected:
  ~IProgress() = default;
};

}  // namespace orlith
