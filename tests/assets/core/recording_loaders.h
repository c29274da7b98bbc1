// tests/assets/core/recording_loaders.h
#pragma once
// The single and multi loaders with every call into them written to a shared
// event list, in the form of test_loader.h ("loader.add:hero"), and a component
// that runs a check in its first frame update.

#include <functional>
#include <utility>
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

class FirstUpdateProbe final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(FirstUpdateProbe, engine::ScriptBehaviour)
 public:
  std::function<void()> check;

 protected:
  void Update() override {
    if (check) std::exchange(check, nullptr)();
  }
};

}  // namespace orlith::test
