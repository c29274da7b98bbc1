// game/effects/do_after.h
#pragma once
// DoAfter: performs one action on its scene object after some frames and then a
// delay: destroy it, stop its particle effects, show it, hide it, or send it an
// engine message. The action runs on the first frame step that finds both counters
// used up (one frame after the delay ran out); the component never outlives it.
// Scripts attach it through the statics Do, Destroy and StopParticle. Main thread only.

#include <cstdint>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/game_object.h"

namespace orlith {

class DoAfter final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(DoAfter, engine::ScriptBehaviour)

 public:
  enum class Work : int32_t { Destruct = 0, StopParticle = 1, Active = 2, InActive = 3, SendMessage = 4 };

  bool ignoreTimeScale = true;  // count the delay in real time
  Work work = Work::Destruct;
  std::string param;            // the message name of SendMessage
  int32_t waitFrame = 0;
  float time = 0;

  // Adds a DoAfter to go; with time <= 0 the action runs within the call. Nothing
  // for a missing go.
  static void Do(const engine::Ref<engine::GameObject>& go, Work work, float time = 0,
                 bool ignoreTimeScale = true);
  static void Destroy(const engine::Ref<engine::GameObject>& go, float time = 0, bool ignoreTimeScale = true);
  static void StopParticle(const engine::Ref<engine::GameObject>& go, float time = 0,
                           bool ignoreTimeScale = true);

 protected:
  void Update() override;

 private:
  void Act();

  bool acted_ = false;
};

ENGINE_DECLARE_ENUM(DoAfter::Work);

}  // namespace orlith
