// game/effects/ef_show_skill.h
#pragma once
// EFShowSkill: the skill-name banner of a battle side, which "EF.ShowSkill" finds on
// its target. Declared with its entry point; showing draws nothing yet. Main thread
// only.

#include <string_view>

#include "platform/engine/behaviour.h"

namespace orlith {

class EFShowSkill : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(EFShowSkill, engine::ScriptBehaviour)

 public:
  EFShowSkill() = default;

  // Shows the skill's name (nothing for an empty one); isWestern puts the whole
  // name on one label.
  void Show(std::string_view skill, bool isWestern);
};

}  // namespace orlith
