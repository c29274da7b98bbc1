#include "platform/tween/tween_pass.h"

#include <exception>
#include <memory>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/tween/tween.h"

namespace tween::detail {
namespace {

struct Pass {
  // Join order is Awake order, which is the order the Update pass would use.
  std::vector<engine::Ref<Tween>> tweens;
  bool running = false;
};
Pass& ThePass() {
  static Pass pass;
  return pass;
}

void EnsureFrameHook() {
  static engine::PlayerHook hook(engine::Player::Stage::LateAfterUpdate, [] { RunTweenPass(); });
  hook.Ensure();
}

}  // namespace

void JoinTweenPass(Tween* tween) {
  if (!tween) return;
  EnsureFrameHook();
  ThePass().tweens.emplace_back(tween);
}

void RunTweenPass() {
  Pass& pass = ThePass();
  if (pass.running) return;
  pass.running = true;
  // Joined during the pass: next frame (they have not started yet anyway).
  const size_t n = pass.tweens.size();
  for (size_t i = 0; i < n; ++i) {
    Tween* t = pass.tweens[i].Get();
    if (!t || !t->isActiveAndEnabled()) continue;
    try {
      t->Step();
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    } catch (...) {
      engine::Log::Exception("unknown exception in a tween step");
    }
  }
  std::erase_if(pass.tweens, [](const engine::Ref<Tween>& t) { return !t.Live(); });
  pass.running = false;
}

}  // namespace tween::detail
