/*
 * Places an object along a list of nodes by its share of the path's length, and offers this to Lua
 * scripts. Calculate turns the nodes into cumulative rates from 0 to 1; Step finds the segment
 * that holds the current progress and blends between its ends. A nodeLength of -1 marks the rates
 * as out of date, which is how SetNode has the next playing step recompute them. Code that changes
 * mNodes directly must call Calculate or set that mark, since Step indexes by nodeLength.
 */
#include "game/effects/path_move.h"

#include <algorithm>

#include "core/math_ex.h"
#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "widgets/effects/trail.h"

namespace orlith {

using engine::Vector3;

ENGINE_DEFINE_TYPE(PathMove, "PathMove", "Game")

ENGINE_REFLECT(PathMove) {
  using engine::Visibility;
  r.Field("mNodes", &PathMove::mNodes, Visibility::Private);
  r.Field("move", &PathMove::move);
  r.Field("alpha", &PathMove::alpha);
  r.Field("playOnAwake", &PathMove::playOnAwake);
  r.Field("time", &PathMove::time);
  r.Field("ignoreTimeScale", &PathMove::ignoreTimeScale);
  r.Field("loop", &PathMove::loop);
  r.Field("maxDeltaTime", &PathMove::maxDeltaTime);
  // The space as its number (World 0, Self 1); other numbers are refused.
  r.Property("Space", &PathMove::SpaceValue, &PathMove::set_SpaceValue);
  r.Property("Path", &PathMove::Path);
  r.Method("Reset", &PathMove::Reset);
  r.Method("Calculate", &PathMove::Calculate);
  r.Method("Play", &PathMove::Play);
  r.Method("Pause", &PathMove::Pause);
  r.Method("Stop", &PathMove::Stop);
}

namespace {

// luaL_error does not return, so the callers need no null check.
PathMove* Self(lua_State* L) {
  auto* p = script::CheckObject<PathMove>(L, 1);
  if (!p) luaL_error(L, "attempt to index a destroyed PathMove");
  return p;
}

// An index outside the list reads as nil, so a script can count up from 0 until it meets one.
int IndexGet(lua_State* L) {
  PathMove* p = Self(L);
  const int32_t i = script::CheckInteger(L, 2);
  if (i < 0 || static_cast<size_t>(i) >= p->mNodes.size()) {
    lua_pushnil(L);
    return 1;
  }
  script::Convert<Vector3>::Push(L, p->GetNode(i));
  return 1;
}

int IndexSet(lua_State* L) {
  PathMove* p = Self(L);
  const int32_t i = script::CheckInteger(L, 2);
  p->SetNode(i, script::Convert<Vector3>::Check(L, 3));
  return 0;
}

}  // namespace

void PathMove::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &engine::Behaviour::StaticType());
  r.Indexer(&IndexGet, &IndexSet);
  r.EndClass();
}

engine::Transform* PathMove::Moved() const { return mTrans.Live() ? mTrans.Get() : transform(); }

void PathMove::Start() {
  mTrans = engine::Ref<engine::Transform>(transform());
  if (playOnAwake) isPlay = true;
}

void PathMove::OnEnable() { Reset(); }
void PathMove::OnDisable() { Reset(); }

void PathMove::Stop() {
  isPlay = false;
  Reset();
}

// Rewinds but leaves isPlay alone unless there are fewer than two nodes, so a path that was
// playing when disabled plays from its start when enabled again. The widget is looked up anew each
// time.
void PathMove::Reset() {
  playTime = 0;
  Calculate();
  widget = gameObject()->GetComponent<toolkit::Widget>();
  if (auto* trail = dynamic_cast<NUITrail*>(widget.Get())) trail->Clear();
  if (nodeLength > 0) {
    if (mSpace == engine::Space::Self) {
      Moved()->set_localPosition(mNodes[0]);
    } else {
      Moved()->set_position(mNodes[0]);
    }
  }
}

// Nodes at x 0, 30 and 100 first give the segment lengths 0, 30 and 70, then the rates 0, 0.3 and
// 1.
void PathMove::Calculate() {
  nodeLength = static_cast<int32_t>(mNodes.size());
  const auto n = static_cast<size_t>(nodeLength);
  if (n >= 2) {
    rates.assign(n, 0);
    float total = 0;
    for (size_t i = 1; i < n; ++i) {
      rates[i] = (mNodes[i] - mNodes[i - 1]).magnitude();
      total += rates[i];
    }
    float sum = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
      sum += rates[i];
      rates[i] = total > 0 ? sum / total : 0;  // coincident nodes: no NaN
    }
    rates[0] = 0;
    // Set outright, since a rounded sum could end just below 1 and leave a progress near 1 without
    // a segment.
    rates[n - 1] = 1;
  }
  if (isPlay && nodeLength <= 1) isPlay = false;
}

Vector3 PathMove::GetNode(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < mNodes.size() ? mNodes[static_cast<size_t>(index)] : Vector3();
}

void PathMove::SetNode(int32_t index, Vector3 node) {
  if (index < 0 || static_cast<size_t>(index) >= mNodes.size()) return;
  mNodes[static_cast<size_t>(index)] = node;
  nodeLength = -1;
}

// Converts the nodes by the parent's present pose so that they keep their places in the world:
// under an unrotated, unscaled parent at x 100, local 5 becomes world 105. With no parent the two
// spaces agree and the numbers stand.
void PathMove::set_Space(engine::Space v) {
  if (v == mSpace) return;
  mSpace = v;
  engine::Transform* parent = Moved()->parent();
  if (!parent || mNodes.empty()) return;
  const engine::Matrix4x4 m = v == engine::Space::Self ? parent->worldToLocalMatrix() : parent->localToWorldMatrix();
  for (Vector3& node : mNodes) node = m.MultiplyPoint3x4(node);
}

void PathMove::set_SpaceValue(int32_t v) {
  if (v == 0 || v == 1) set_Space(static_cast<engine::Space>(v));
}

// For a given ignoreTimeScale just one of the two updates steps, so time is not counted twice.
void PathMove::FixedUpdate() {
  if (!ignoreTimeScale) Step(engine::Time::deltaTime());
}

void PathMove::Update() {
  // Real time runs once a frame: fixed steps stop at time scale 0.
  if (ignoreTimeScale) Step(engine::Time::unscaledDeltaTime());
}

void PathMove::Step(float increment) {
  if (!isPlay) return;
  if (nodeLength < 0) Calculate();
  // Calculate may just have ended play for want of nodes.
  if (!isPlay) return;
  if (nodeLength <= 1) {
    isPlay = false;
    return;
  }
  const float t = playTime, T = time;
  // Past the end the object stays where it was last placed. With time 2 and loop 0.5, the first
  // step at 2.5 or later rewinds; a loop of 0 rewinds at the first step past 2.
  if (t > T) {
    if (loop < 0) {
      playTime = 0;
      isPlay = false;
    } else if (t - T >= loop) {
      playTime = 0;
    }
  } else {
    const float u = T > 0 ? t / T : 1;
    const float p = MathEx::FlotPart(move.Evaluate(u));
    Vector3 at = mNodes[0];
    const auto n = static_cast<size_t>(nodeLength);
    for (size_t i = 0; i + 1 < n; ++i) {
      // With rates 0, 0.3 and 1, a progress of 0.65 fails the first segment and lies (0.65 - 0.3)
      // / 0.7 = 0.5 along the second. The negated test also passes over a NaN, which leaves the
      // first node.
      if (!(p <= rates[i + 1])) continue;
      const float span = rates[i + 1] - rates[i];
      const float f = span > 0 ? engine::Mathf::Clamp01((p - rates[i]) / span) : 0;
      at = mNodes[i] + (mNodes[i + 1] - mNodes[i]) * f;
      break;
    }
    if (mSpace == engine::Space::Self) {
      Moved()->set_localPosition(at);
    } else {
      Moved()->set_position(at);
    }
    if (widget.Live()) widget->set_alpha(alpha.Evaluate(u));
  }
  // Time is added after placing, so the first step after a reset shows the start of the curves. A
  // maxDeltaTime of 0 or less sets no cap.
  if (maxDeltaTime > 0 && increment > maxDeltaTime) increment = maxDeltaTime;
  playTime += increment;
}

void PathMove::ReleaseHeld() {
  mTrans = {};
  widget = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
