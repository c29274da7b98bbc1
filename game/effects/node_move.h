// game/effects/node_move.h
#pragma once
// NodeMove: walks its object through local-space nodes with a speed per node,
// blended along each leg; a long frame moves no more than 45 ms worth and the
// overshoot of a leg is dropped (the object stops on the node). A widget fades in
// over the first third of the path and out over the last, scaling from 70 %.
// EF_Sign: a map sign's cycle over a NodeMove and a trail on its object: run for
// waitTime, fade out over 0.3 s, rest, then start trail and walk over. Without a
// trail it skips the trail's parts. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class NUITrail;

class NodeMove : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(NodeMove, engine::ScriptBehaviour)

 public:
  engine::Ref<toolkit::Widget> widget;
  bool loop = false;
  float loopWait = 1;
  std::vector<engine::Vector3> points;
  std::vector<float> speeds;
  engine::Ref<engine::Transform> mTrans;
  bool isInit = false;
  int32_t index = 0;
  int32_t next = 1;
  int32_t last = 0;
  float initDis = 0;
  float dSpd = 0;
  float totalDis = 0;
  float curDis = 0;
  float deltaTime = 0;
  engine::Vector3 initScale{1, 1, 1};

  // Needs points and speeds of one count, at least 3.
  void Init();
  void Reset();
  float GetCurAlpha() const;
  float GetCurScale() const;
  // One frame of the walk with this scaled frame time.
  void Step(float dt);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override { Step(engine::Time::deltaTime()); }
  void ReleaseHeld() override;

 private:
  engine::Transform* Moved() const { return mTrans.Live() ? mTrans.Get() : transform(); }
  // 0..1 through the first third, 1 in the middle, back to 0 through the last.
  float Profile() const;
};

class EF_Sign : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(EF_Sign, engine::ScriptBehaviour)

 public:
  float waitTime = 2;
  engine::Ref<NUITrail> trail;
  engine::Ref<NodeMove> move;
  float time = 0;

  void Reset();

 protected:
  void Start() override;
  void Update() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
