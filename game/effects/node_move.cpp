/*
 * Moves an object from node to node and runs a timed cycle around that walk. Init lays out the
 * first leg and Step advances it, loading the next leg's length and speed difference at each node
 * reached; while isInit is false Step does nothing. The travelled and total distances feed one
 * profile, from which both the widget's alpha and its scale come. The sign restarts the walk
 * through Reset, and its single timer counts up from below zero while it rests.
 */
#include "game/effects/node_move.h"

#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "widgets/effects/trail.h"

namespace orlith {

using engine::Vector3;

ENGINE_DEFINE_TYPE(NodeMove, "NodeMove", "Game")
ENGINE_DEFINE_TYPE(EF_Sign, "EF_Sign", "Game")

ENGINE_REFLECT(NodeMove) {
  r.Field("widget", &NodeMove::widget);
  r.Field("loop", &NodeMove::loop);
  r.Field("loopWait", &NodeMove::loopWait);
  r.Field("points", &NodeMove::points);
  r.Field("speeds", &NodeMove::speeds);
}

ENGINE_REFLECT(EF_Sign) { r.Field("waitTime", &EF_Sign::waitTime); }

namespace {
// The unit direction, zero for a length of 1e-5 or less.
Vector3 Toward(Vector3 from, Vector3 to) { return (to - from).normalized(); }
}  // namespace

void NodeMove::Init() {
  if (points.size() < 3 || speeds.size() != points.size()) return;
  last = static_cast<int32_t>(points.size()) - 1;
  index = 0;
  next = 1;
  Moved()->set_localPosition(points[0]);
  initDis = (points[1] - points[0]).magnitude();
  curDis = 0;
  dSpd = speeds[1] - speeds[0];
  totalDis = 0;
  for (size_t i = 1; i < points.size(); ++i) totalDis += (points[i] - points[i - 1]).magnitude();
  deltaTime = 0;
  isInit = true;
}

// Clearing isInit first makes a list that Init refuses stop the walk, instead of letting Step go
// on with the old indices.
void NodeMove::Reset() {
  isInit = false;
  Init();
}

// On a path of 300, a distance of 50 gives 0.5, 150 gives 1 and 250 gives 1 - 50 / 100 = 0.5. With
// a total of 0 neither test holds, so the result is 1 and nothing is divided by 0.
float NodeMove::Profile() const {
  const float third = totalDis / 3, d = curDis;
  if (d < third) return d / third;
  if (d > 2 * third) return 1 - (d - 2 * third) / third;
  return 1;
}

float NodeMove::GetCurAlpha() const { return Profile(); }
float NodeMove::GetCurScale() const { return 0.7f + 0.3f * Profile(); }

void NodeMove::Start() {
  mTrans = engine::Ref<engine::Transform>(transform());
  initScale = transform()->localScale();
  if (!isInit) Init();
}

void NodeMove::OnEnable() { Reset(); }
void NodeMove::OnDisable() { Reset(); }

void NodeMove::Step(float dt) {
  if (!isInit) return;
  if (index < last) {
    engine::Transform* t = Moved();
    const Vector3 at = t->localPosition(), target = points[static_cast<size_t>(next)];
    // Speeds of 100 and 200 on a leg of 50 give 150 with 25 left, so a frame of 0.02 s moves 3. A
    // leg's first speed must be above 0: at its start the blend is just that speed, and 0 would
    // never leave the node.
    const float dist = (target - at).magnitude();
    // Mathf::Min, not std::min: a leg of no length gives 1 rather than NaN.
    const float speed = speeds[static_cast<size_t>(index)] + dSpd * (1 - engine::Mathf::Min(dist / initDis, 1.0f));
    const float step = engine::Mathf::Min(dt, 0.045f) * speed;
    if (step < dist) {
      curDis += step;
      t->set_localPosition(at + Toward(at, target) * step);
    } else {
      // Adds the distance left, not the step, so that curDis ends at totalDis.
      curDis += dist;
      t->set_localPosition(target);
      ++index;
      ++next;
      // At the last node next is already past the list, so there is no leg to read.
      if (index < last) {
        initDis = (points[static_cast<size_t>(next)] - points[static_cast<size_t>(index)]).magnitude();
        dSpd = speeds[static_cast<size_t>(next)] - speeds[static_cast<size_t>(index)];
      }
    }
    if (widget.Live()) {
      widget->set_alpha(GetCurAlpha());
      widget->transform()->set_localScale(initScale * GetCurScale());
    }
    return;
  }
  if (!loop) return;
  if (deltaTime < loopWait) {
    deltaTime += dt;
  } else {
    deltaTime = 0;
    isInit = false;
    Init();
  }
}

void NodeMove::ReleaseHeld() {
  widget = {};
  mTrans = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

void EF_Sign::Reset() {
  if (trail.Live()) {
    trail->Clear();
    trail->set_enabled(true);
    trail->set_alpha(1);
  }
  if (move.Live()) move->Reset();
  time = 0;
}

void EF_Sign::Start() {
  trail = gameObject()->GetComponent<NUITrail>();
  move = gameObject()->GetComponent<NodeMove>();
  Reset();
}

void EF_Sign::Update() {
  const float dt = engine::Time::deltaTime();
  if (trail.Live() && trail->enabled() && trail->alpha() <= 0.01f) trail->set_enabled(false);
  if (time < 0) {
    time += dt;
    if (time > 0) Reset();
  } else if (time < waitTime) {
    time += dt;
  } else {
    // The second below zero covers the 0.3 s fade and about 0.7 s of rest before Reset.
    time = -1;
    toolkit::TweenAlpha::Begin(gameObject(), 0.3f, 0);
  }
}

void EF_Sign::ReleaseHeld() {
  trail = {};
  move = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
