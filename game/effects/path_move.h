// game/effects/path_move.h
#pragma once
// PathMove: carries its object along a polyline of nodes by length, the progress
// read from the `move` curve of elapsed / time (only its fractional part counts, so
// a curve may wrap), and a widget's alpha from the `alpha` curve. It steps at each
// fixed step of scaled time, or, with ignoreTimeScale, once a frame by real time
// (so it runs at time scale 0 too). Repeats after `loop` seconds, or plays once for
// a negative loop. Degenerate input stays finite: a segment of no length places its
// start, coincident nodes give inner rates 0, a time of 0 or less reads u = 1. Main
// thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/widget.h"

struct lua_State;

namespace orlith {

class PathMove : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(PathMove, engine::ScriptBehaviour)

 public:
  engine::Space mSpace = engine::Space::Self;
  std::vector<engine::Vector3> mNodes;
  engine::AnimationCurve move{engine::Keyframe(0, 0, 0, 1), engine::Keyframe(1, 1, 1, 0)};
  engine::AnimationCurve alpha{engine::Keyframe(0, 1, 0, 0), engine::Keyframe(1, 1, 0, 0)};
  bool playOnAwake = true;
  float time = 1;
  bool ignoreTimeScale = false;
  float loop = 0;
  float maxDeltaTime = 0;
  engine::Ref<engine::Transform> mTrans;
  engine::Ref<toolkit::Widget> widget;
  float playTime = 0;
  bool isPlay = false;
  int32_t nodeLength = -1;
  std::vector<float> rates;

  void Play() { isPlay = true; }
  void Pause() { isPlay = false; }
  void Stop();
  void Reset();
  void Calculate();
  // Node `index`; zero out of range.
  engine::Vector3 GetNode(int32_t index) const;
  // Out of range: ignored.
  void SetNode(int32_t index, engine::Vector3 node);
  const std::vector<engine::Vector3>& Path() const { return mNodes; }
  engine::Space Space() const { return mSpace; }
  void set_Space(engine::Space v);
  int32_t SpaceValue() const { return static_cast<int32_t>(mSpace); }
  void set_SpaceValue(int32_t v);
  // One step with this time increment.
  void Step(float increment);

  // The script class "PathMove" with its indexer (1 call = 1 node, from 0).
  static void Register(lua_State* L);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void Update() override;
  void ReleaseHeld() override;

 private:
  engine::Transform* Moved() const;
};

}  // namespace orlith
