// tests/assets/core/test_loader.h
#pragma once
// A loader component for tests: it takes assets when `accept` is set and writes
// every call it gets into a shared event list.

#include <string>
#include <vector>

#include "assets/core/asset.h"
#include "assets/core/asset_interfaces.h"
#include "platform/engine/behaviour.h"

namespace orlith::test {

class TestLoader final : public engine::ScriptBehaviour, public IAssetLoader {
  ENGINE_SCRIPT(TestLoader, engine::ScriptBehaviour)

 public:
  bool accept = true;
  std::vector<const Asset*> held;
  std::vector<std::string>* events = nullptr;
  std::string tag = "loader";

  void OnAssetAdd(Asset* asset) override {
    Record("add", asset);
    if (accept) held.push_back(asset);
  }
  void OnAssetComplete(Asset* asset) override { Record("complete", asset); }
  bool Contains(const Asset* asset) const override {
    for (const Asset* a : held) {
      if (a == asset) return true;
    }
    return false;
  }
  engine::Object* LoaderObject() override { return this; }
  void Drop(const Asset* asset) { std::erase(held, asset); }

 private:
  void Record(const char* what, const Asset* asset) {
    if (events) events->push_back(tag + "." + what + ":" + asset->mName);
  }
};

}  // namespace orlith::test
