/*
 * Keeps an animator controller's text once it has parsed as a JSON object; the parsed tree is used
 * only for that check and then dropped.
 */
#include "platform/engine/assets/animator_controller.h"

#include <fmt/format.h>

#include "platform/engine/detail/json.h"
#include "platform/engine/log.h"

namespace engine {

ENGINE_DEFINE_TYPE(AnimatorController, "Engine.AnimatorController", "Engine.CoreModule")

Ref<AnimatorController> AnimatorController::Create(std::string json, std::string name) {
  detail::json::Parsed parsed = detail::json::Parse(json);
  if (!parsed.value) {
    Log::Error(fmt::format("animator controller '{}': not JSON: {} at byte {}", name, parsed.error, parsed.offset));
    return {};
  }
  if (!parsed.value->IsObject()) {
    Log::Error(fmt::format("animator controller '{}': not a JSON object", name));
    return {};
  }
  Ref<AnimatorController> c(new AnimatorController());
  c->json_ = std::move(json);
  c->set_name(std::move(name));
  return c;
}

// Swapping with an empty temporary gives the text's buffer back now, where clear() could keep the
// capacity.
void AnimatorController::ReleaseHeld() {
  std::string().swap(json_);
  Object::ReleaseHeld();
}

}  // namespace engine
