// game/effects/ef_show_skill.h
#pragma once
// EFShowSkill: the skill-name banner of a battle side, which "EF.ShowSkill" finds on
// its target. A show flashes the banner in (hit burst, flash, a lightning band sized
// to the name), puts the name up after 0.1 s, and 1.5 s later sweeps it away with a
// spark that wipes the character labels out as it passes them; the sweep ends with
// Dispose, back to the hidden rest state. Waits and tweens run on scaled time.
//
// A name asked for while a show or a sweep runs is kept (the latest one) and shown
// once the sweep has ended; disabling the banner drops it. Parts missing from the
// scene are skipped (one warning per banner). Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/routine.h"
#include "platform/toolkit/controls/grid.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "widgets/effects/particle.h"

namespace orlith {

class EFShowSkill : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(EFShowSkill, engine::ScriptBehaviour)

 public:
  EFShowSkill() = default;

  // The character labels a show fills; the rest of `words` is left alone.
  static constexpr int32_t kSlots = 4;
  // How far the spark rests from the centre, on the side it starts from.
  static constexpr float kSparkRest = 160;

  bool isOwn = true;  // the own side's banner: the spark runs toward +x
  engine::Ref<toolkit::Grid> grid;
  std::vector<engine::Ref<toolkit::Label>> words;
  engine::Ref<toolkit::Label> skNm;  // the whole-name label; may be none
  engine::Ref<NUIParticle> spark;
  engine::Ref<NUIParticle> lighting;
  engine::Ref<NUIParticle> hit;
  engine::Ref<toolkit::TweenAlpha> flash;
  engine::Ref<toolkit::Sprite> bg;
  uint8_t status = 0;  // 0 idle, 1 showing, 2 sweeping away

  // Shows the skill's name (nothing at all for an empty one); isWestern puts the
  // whole name on one label, else each of its first four characters gets one.
  void Show(std::string_view skill, bool isWestern);
  // Back to the hidden rest state; safe to repeat.
  void Dispose();

  // The characters a show counts: code points of the UTF-8 text, each as its own
  // text (a malformed sequence is one U+FFFD).
  static std::vector<std::string> Characters(std::string_view text);

 protected:
  void OnDisable() override;

 private:
  struct Request {
    std::string skill;
    bool isWestern = false;
  };

  engine::Routine ShowRoutine(std::string skill, bool isWestern);
  engine::Routine SweepRoutine();
  toolkit::Label* Word(int32_t k) const;
  engine::Vector3 SparkRest() const { return {isOwn ? -kSparkRest : kSparkRest, 0, 0}; }
  // Switches a part's object; one whose activity is changing now (under the banner
  // while it is being switched off) is left to the next show.
  void SetPartActive(engine::Component* part, bool active);
  // Warns once about the parts the scene left out.
  void CheckParts();

  std::optional<Request> pending_;
  engine::Ref<toolkit::TweenPosition> sparkTween_;
  bool restLeft_ = false;  // a hide was refused mid-change: redo the rest state
  bool partsChecked_ = false;
};

}  // namespace orlith
