// ui/effects/active_anima.h
#pragma once
// ActiveAnima: a kick (an initial velocity) in rotation, position or scale, pulled
// back to the rest value by a damped spring, optionally repeated after a pause.
// Whirling: a spin about an axis in the object's own space, for a time after a
// delay or for ever. Main thread only.

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"

namespace orlith {

class ActiveAnima : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ActiveAnima, engine::ScriptBehaviour)

 public:
  enum class Style : int32_t { Rotate = 0, Move = 1, Scale = 2 };

  ActiveAnima() = default;

  Style style = Style::Move;
  engine::Vector3 initVelocity{};
  bool playOnAwake = true;
  engine::Vector3 velocity{};
  engine::Vector3 acceleration{};
  engine::Vector3 angles{};
  engine::Ref<engine::Transform> mTrans;
  engine::Vector3 oAngle{}, oPosition{}, oScale{};
  float springFactor = 128;
  float dampFactor = 0.99f;
  float loop = 0;
  float loopTime = 0;

  // Restores a running kick (or adds the component, taking the rest values), then
  // kicks again; enabled and returned. None for a missing or destroyed target.
  static engine::Ref<ActiveAnima> Begin(engine::GameObject* target, engine::Vector3 initVelocity, Style style,
                                        float loop, float springFactor, float dampFactor);
  static void Remove(engine::GameObject* target);
  static bool IsPlaying(engine::GameObject* target);

  void Restore();
  void SetInitValue();
  void SetInitValue(engine::Vector3 eulerAngles, engine::Vector3 position, engine::Vector3 scale);
  engine::Vector3 InitEulerAngles() const { return oAngle; }
  void set_InitEulerAngles(engine::Vector3 v) { oAngle = v; }
  engine::Vector3 InitPosition() const { return oPosition; }
  void set_InitPosition(engine::Vector3 v) { oPosition = v; }
  engine::Vector3 InitScale() const { return oScale; }
  void set_InitScale(engine::Vector3 v) { oScale = v; }
  engine::Transform* Trans() const { return mTrans.Get(); }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void ReleaseHeld() override;

 private:
  // Begin took the rest values already: the start must not take them again.
  bool begun_ = false;
};

class Whirling : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Whirling, engine::ScriptBehaviour)

 public:
  Whirling() = default;

  engine::Vector3 axis{};
  float angularVelocity = 0;
  float time = 0;
  float delay = 0;
  bool playOnAwake = true;
  bool ignoreTimeScale = true;
  engine::Ref<engine::Transform> mTrans;
  bool play = false;
  float playTime = 0;

  // Throws std::invalid_argument for a missing or destroyed target.
  static engine::Ref<Whirling> Begin(engine::GameObject* target, engine::Vector3 axis, float angularVelocity,
                                     float time, float delay);
  void Set(engine::Vector3 axis, float angularVelocity, float time, float delay);
  void Play(float time, float delay);
  void Play();
  void Reset() { playTime = 0; }

 protected:
  void Awake() override;
  void Update() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
