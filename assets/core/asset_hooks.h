// assets/core/asset_hooks.h
#pragma once
// Slots through which the asset core calls the code that builds on it (the asset
// stripper, the texture packer); each is empty (and skipped) until its owner fills
// it at start-up. Main thread only.

#include <functional>

namespace engine {
class GameObject;
}

namespace orlith {

struct AssetHooks {
  // Restores the stripped references of a scene object taken from a package
  // (the asset stripper). Called by Asset::Done and by loads of other objects of
  // an asset's package.
  static std::function<void(engine::GameObject* go)>& RestoreGo();
  // Rebuilds the texture packer's pages after a full release pass.
  static std::function<void()>& ReBuildPackTexture();
};

}  // namespace orlith
