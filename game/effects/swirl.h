// game/effects/swirl.h
#pragma once
// Whirls around the world position of `mTrans` (the own transform, taken before the
// first frame): everything inside `range` is turned about `axisOfRotation` and drawn
// toward the centre, faster the older it is.
// ParticleSwirl acts on the live particles of engine particle systems: each frame it
// reads them out, pulls and turns those in range, and writes them back; the age is a
// particle's own. A particle that would cross the centre within the frame stops.
// TranSwirl acts on transforms, each with the time it has spent in range; its pull
// is not stopped at the centre, so a long step carries a transform through it.
// Both step by the scaled frame time, or the toolkit's real-time delta with
// ignoreTimeScale. The scene lists cannot tell an empty list from none: an empty one
// counts as none. Set up in effect scenes; scripts do not reach them. Main thread only.

#include <optional>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/transform.h"

namespace orlith {

class ParticleSwirl final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ParticleSwirl, engine::ScriptBehaviour)

 public:
  engine::Vector3 axisOfRotation{0, 0, 1};
  float range = 1;         // world units
  float angularSpeed = 1;  // radians per second per second of particle age
  float suckSpeed = 1;     // units per second squared
  bool ignoreTimeScale = false;
  std::vector<engine::Ref<engine::ParticleSystem>> partieles;
  engine::Ref<engine::Transform> mTrans;

  // Appends the systems (null: nothing at all) and enables the swirl.
  void AddParticle(const std::vector<engine::Ref<engine::ParticleSystem>>* ps);

 protected:
  void OnEnable() override;
  void Start() override;
  void Update() override;
};

class TranSwirl final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(TranSwirl, engine::ScriptBehaviour)

 public:
  // A transform acted on and its seconds spent inside the range. Records are the
  // same when they hold the same transform.
  struct Trans {
    engine::Ref<engine::Transform> transform;
    float time = 0;

    friend bool operator==(const Trans& a, const Trans& b) { return a.transform == b.transform; }
  };

  engine::Vector3 axisOfRotation{0, 0, 1};
  float range = 1;
  float angularSpeed = 1;
  float suckSpeed = 1;
  bool ignoreTimeScale = false;
  std::vector<engine::Ref<engine::Transform>> transforms;  // added before the first frame
  engine::Ref<engine::Transform> mTrans;
  std::optional<std::vector<Trans>> trans;  // none until the first add

  // Appends a record for each live transform not held yet, in order (null: nothing
  // at all), and enables the swirl even when none was added.
  void AddTransform(const std::vector<engine::Ref<engine::Transform>>* ts);
  // Drops the first record of each transform given.
  void RemoveTransform(const std::vector<engine::Ref<engine::Transform>>* ts);

 protected:
  // Off again when there is nothing to act on: no scene transforms and no record.
  void OnEnable() override;
  void Start() override;
  void Update() override;
};

}  // namespace orlith
