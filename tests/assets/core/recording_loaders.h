// tests/assets/core/recording_loaders.h
#pragma once
// The single and multi loaders with every call into them written to a shared
// event list, in the form of test_loader.h ("loader.add:hero").

#include <string>
#include <vector>

#include "assets/core/multi_asset_loader.h"
#include "assets/core/single_asset_loader.h"

namespace orlith::test {

template <class Base>
class Recording : public Base {
 public:
  std::vector<std::string>* events = nullptr;
  std::string tag = "loader";

  void OnAssetAdd(Asset* asset) override {
    Record("add", asset);
    Base::OnAssetAdd(asset);
  }
  void OnAssetComplete(Asset* asset) override {
    Record("complete", asset);
    Base::OnAssetComplete(asset);
  }
  void Record(const char* what, const Asset* asset) {
    if (events) events->push_back(tag + "." + what + ":" + asset->mName);
  }
};

class RecordingSingle final : public Recording<SingleAssetLoader> {
  ENGINE_OBJECT(RecordingSingle, Recording<SingleAssetLoader>)
};

class RecordingMulti final : public Recording<MultiAssetLoader> {
  ENGINE_OBJECT(RecordingMulti, Recording<MultiAssetLoader>)
};

}  // namespace orlith::test
