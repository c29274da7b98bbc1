#include "game/effects/ef_show_skill.h"

namespace orlith {

ENGINE_DEFINE_TYPE(EFShowSkill, "EFShowSkill", "Game")

void EFShowSkill::Show(std::string_view skill, bool isWestern) {
  static_cast<void>(skill);
  static_cast<void>(isWestern);
}

}  // namespace orlith
