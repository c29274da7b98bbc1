/*
 * Carries objects to a target by a spring and reports the arrival. Begin fills in a component and
 * enables it; OnEnable joins the motion pass with a static StepMotion, which casts back to the
 * component and runs Step, and OnDisable leaves the pass. Step moves the object and tests for
 * arrival. Both springs share FindOrAdd and CallFinished, which shows the finishing spring in the
 * static current while its callback runs.
 */
#include "platform/toolkit/scroll/springs.h"

#include <exception>

#include "platform/engine/log.h"
#include "platform/engine/math/spring.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/toolkit/tweeners/motion_pass.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(SpringPanel, "Toolkit.SpringPanel", "Toolkit")
ENGINE_DEFINE_TYPE(SpringPosition, "Toolkit.SpringPosition", "Toolkit")

ENGINE_REFLECT(SpringPanel) {
  r.Field("target", &SpringPanel::target);
  r.Field("strength", &SpringPanel::strength);
}

ENGINE_REFLECT(SpringPosition) {
  r.Field("target", &SpringPosition::target);
  r.Field("strength", &SpringPosition::strength);
  r.Field("worldSpace", &SpringPosition::worldSpace);
  r.Field("ignoreTimeScale", &SpringPosition::ignoreTimeScale);
  r.Field("updateScrollView", &SpringPosition::updateScrollView);
}

SpringPanel* SpringPanel::current = nullptr;
SpringPosition* SpringPosition::current = nullptr;

namespace {

template <class T>
void CallFinished(T* self, T*& current, const std::function<void()>& fn) {
  if (!fn) return;
  // The earlier value is put back rather than null: when one callback makes a second spring of the
  // same type finish, the outer callback still finds itself in current afterwards.
  T* before = current;
  current = self;
  try {
    fn();
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
  current = before;
}

template <class T>
T* FindOrAdd(engine::GameObject* go) {
  if (!go) return nullptr;
  auto found = go->GetComponent<T>();
  if (!found) found = go->AddComponent<T>();
  return found.Get();
}

}  // namespace

// ---- panel spring

SpringPanel* SpringPanel::Begin(engine::GameObject* go, engine::Vector3 pos, float strength) {
  SpringPanel* sp = FindOrAdd<SpringPanel>(go);
  if (!sp) return nullptr;
  sp->target = pos;
  sp->strength = strength;
  sp->onFinished = nullptr;
  sp->set_enabled(true);
  return sp;
}

void SpringPanel::OnEnable() { detail::JoinMotion(detail::MotionKind::Spring, this, &SpringPanel::StepMotion); }
void SpringPanel::OnDisable() { detail::LeaveMotion(detail::MotionKind::Spring, this); }
void SpringPanel::StepMotion(engine::Behaviour& who) { static_cast<SpringPanel&>(who).Step(); }

void SpringPanel::Step() {
  engine::Transform* t = transform();
  const engine::Vector3 before = t->localPosition();
  engine::Vector3 after = engine::Spring::Lerp(before, target, strength, RealTime::deltaTime());
  bool arrived = false;
  // The test is on the squared distance, so the spring arrives once less than 0.1 units remain,
  // however long the journey was.
  if ((target - after).sqrMagnitude() < 0.01f) {
    after = target;
    arrived = true;
  }
  t->set_localPosition(after);
  // Taken after the snap to the target, so the clip offset gets the last jump too. With x going
  // from 10 to 14 and a clip offset of 50, the offset becomes 46 and their sum stays 60.
  const engine::Vector3 moved = after - before;
  if (auto panel = GetComponent<Panel>()) {
    const engine::Vector2 co = panel->clipOffset();
    panel->set_clipOffset({co.x - moved.x, co.y - moved.y});
  }
  if (auto sv = GetComponent<ScrollView>()) sv->UpdateScrollbars(false);
  if (arrived) {
    // Disabled before the callback, so a callback that enables the spring again leaves it running;
    // the other order would switch it off.
    set_enabled(false);
    CallFinished(this, current, onFinished);
  }
}

// ---- position spring

SpringPosition* SpringPosition::Begin(engine::GameObject* go, engine::Vector3 pos, float strength) {
  SpringPosition* sp = FindOrAdd<SpringPosition>(go);
  if (!sp) return nullptr;
  sp->target = pos;
  sp->strength = strength;
  sp->onFinished = nullptr;
  // A running spring keeps its threshold and scroll view and just turns to the new target; a
  // disabled one goes through OnEnable again.
  if (!sp->enabled()) {
    sp->threshold_ = 0;
    sp->set_enabled(true);
  }
  return sp;
}

void SpringPosition::OnEnable() {
  threshold_ = 0;
  scrollView_ = {};
  // Read at enabling only: a change while the spring runs counts from the next enabling.
  if (updateScrollView) {
    if (engine::Transform* parent = transform()->parent()) {
      scrollView_ = parent->gameObject()->GetComponentInParent<ScrollView>();
    }
  }
  detail::JoinMotion(detail::MotionKind::Spring, this, &SpringPosition::StepMotion);
}

void SpringPosition::OnDisable() { detail::LeaveMotion(detail::MotionKind::Spring, this); }
void SpringPosition::StepMotion(engine::Behaviour& who) { static_cast<SpringPosition&>(who).Step(); }

engine::Vector3 SpringPosition::position() const {
  return worldSpace ? transform()->position() : transform()->localPosition();
}

void SpringPosition::set_position(engine::Vector3 p) {
  if (worldSpace) {
    transform()->set_position(p);
  } else {
    transform()->set_localPosition(p);
  }
}

void SpringPosition::Step() {
  const float dt = ignoreTimeScale ? RealTime::deltaTime() : engine::Time::deltaTime();
  engine::Vector3 at = position();
  // A thousandth of the start distance: arrival scales with the journey.
  if (threshold_ == 0) threshold_ = (target - at).sqrMagnitude() * 0.00001f;
  at = engine::Spring::Lerp(at, target, strength, dt);
  // Equality counts as arrival: a spring that starts on its target has a threshold of 0 and a
  // remaining distance of 0, and finishes in its first step.
  const bool arrived = threshold_ >= (target - at).sqrMagnitude();
  set_position(arrived ? target : at);
  if (scrollView_.Live()) scrollView_->UpdateScrollbars(true);
  if (arrived) {
    set_enabled(false);
    CallFinished(this, current, onFinished);
  }
}

}  // namespace toolkit
