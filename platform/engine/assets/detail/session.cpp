#include "platform/engine/assets/detail/session.h"

#include <memory>

#include "platform/engine/assets/async_operation.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/player.h"

namespace engine::detail {

namespace {

// Lives in the Player's hook, so it dies with the Player: then the asset side lets
// go of what it opened for that run.
struct SessionToken {
  ~SessionToken() {
    DropPendingOperationsAtSessionEnd();
    UnloadAllBundlesAtSessionEnd();
    ForgetStoreAtSessionEnd();
  }
};

std::weak_ptr<SessionToken>& Token() {
  static auto* token = new std::weak_ptr<SessionToken>();
  return *token;
}

}  // namespace

void EnsureAssetSession() {
  if (!IsMainThread()) return;
  Player* player = Player::Current();
  if (!player || !Token().expired()) return;
  auto token = std::make_shared<SessionToken>();
  Token() = token;
  player->AddStageHook(Player::Stage::Input, [token] { AsyncOperation::StepAll(); });
}

}  // namespace engine::detail
