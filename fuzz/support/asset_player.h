// fuzz/support/asset_player.h
#pragma once
// The one player the asset targets step between inputs, made on first use with the
// asset types registered and the console quiet, since refusals log by design.

#include "platform/engine/assets/asset_types.h"
#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"

namespace fuzz {

inline engine::Player& AssetPlayer() {
  // Leaked on purpose, so exit never tears it down after the engine state it uses.
  static engine::Player* player = [] {
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    engine::EnsureAssetTypes();
    engine::EnsureRegistered<engine::Camera>();
    return new engine::Player();
  }();
  return *player;
}

}  // namespace fuzz
