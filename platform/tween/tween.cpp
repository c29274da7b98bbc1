#include "platform/tween/tween.h"

#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/random.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace tween {

using engine::GameObject;
using engine::Mathf::DeltaAngle;
using engine::Ref;
using engine::Vector3;
using engine::Vector4;

ENGINE_DEFINE_TYPE(Tween, "Tween.Tween", "Tween")

// Nothing is declared serialised: a copy of a tweening object gets an unconfigured
// Tween, which removes itself at its first step instead of replaying half a run.
ENGINE_REFLECT(Tween) {
  r.Property("running", &Tween::running);
  r.Property("paused", &Tween::paused);
  r.Method("Pause", &Tween::Pause);
  r.Method("Resume", &Tween::Resume);
  r.Method("Kill", &Tween::Kill);
}

namespace {

Vector3 Xyz(Vector4 v) { return {v.x, v.y, v.z}; }

bool Has(uint8_t axes, int i) { return (axes >> i) & 1u; }

bool IsShake(Kind kind) { return kind == Kind::ShakePosition || kind == Kind::ShakeScale; }

// Non-finite and negative times count as 0.
float Sanitize(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

}  // namespace

// ---- starting

Ref<Tween> Tween::Begin(GameObject* target, Spec spec) {
  if (!target || target->destroyed()) return {};
  ColorTarget color;
  if (spec.kind == Kind::Color) {
    color = FindColorTarget(target);
    if (!color.component) {
      engine::Log::Error("tween: " + target->name() + " has no colour that a tween can reach");
      return {};
    }
  }
  Ref<Tween> t = target->AddComponent<Tween>();
  if (!t) {
    engine::Log::Error("Unable to add Tween to " + target->name());
    return {};
  }
  t->color_ = std::move(color);
  t->Configure(std::move(spec));
  return t;
}

Ref<Tween> Tween::StartNamed(std::string_view name, GameObject* target, const Options& options) {
  if (!target || target->destroyed()) return {};
  std::optional<Spec> spec = ReadOptions(name, options);
  if (!spec) return {};
  return Begin(target, std::move(*spec));
}

void Tween::Configure(Spec spec) {
  spec.duration = Sanitize(spec.duration);
  spec.delay = Sanitize(spec.delay);
  if (spec.loops < 0) spec.loops = 0;
  spec_ = std::move(spec);
  configured_ = true;
  if (spec_.mode != Mode::From || IsShake(spec_.kind) || spec_.kind == Kind::Value) return;
  // A From tween ends where the target is now and shows its start at once, so the
  // target never shows the end value during the delay.
  to_ = Read();
  from_ = to_;
  for (int i = 0; i < 4; ++i) {
    if (!Has(spec_.axes, i)) continue;
    float given = spec_.value[i];
    if (spec_.kind == Kind::Rotate && spec_.mode != Mode::By) given = to_[i] + DeltaAngle(to_[i], given);
    from_[i] = given;
  }
  valuesSet_ = true;
  Write(from_);
}

bool Tween::BeginRun() {
  if (spec_.kind == Kind::Color && !color_.component.Live()) return false;
  if (valuesSet_) return true;
  valuesSet_ = true;
  if (spec_.kind == Kind::Value) {
    from_ = {spec_.value.x, 0.0f};
    to_ = {spec_.to, 0.0f};
    current_ = from_.x;
    return true;
  }
  from_ = Read();
  if (IsShake(spec_.kind)) {
    to_ = Vector4();
    for (int i = 0; i < 3; ++i) {
      if (Has(spec_.axes, i)) to_[i] = spec_.value[i];
    }
    return true;
  }
  to_ = from_;
  for (int i = 0; i < 4; ++i) {
    if (!Has(spec_.axes, i)) continue;
    float given = spec_.value[i];
    if (spec_.mode == Mode::By) {
      to_[i] = from_[i] + given;
    } else if (spec_.kind == Kind::Rotate) {
      to_[i] = from_[i] + DeltaAngle(from_[i], given);  // the short way round
    } else {
      to_[i] = given;
    }
  }
  return true;
}

// ---- reading and writing the target

Vector4 Tween::Read() const {
  const engine::Transform* t = transform();
  switch (spec_.kind) {
    case Kind::Move: return spec_.local ? t->localPosition() : t->position();
    case Kind::Scale: return t->localScale();
    case Kind::Rotate: return spec_.local ? t->localEulerAngles() : t->eulerAngles();
    case Kind::Color: {
      engine::Component* c = color_.component.Get();
      return c ? static_cast<Vector4>(color_.accessor.get(*c)) : Vector4();
    }
    case Kind::ShakePosition: return t->localPosition();
    case Kind::ShakeScale: return t->localScale();
    case Kind::Value: return {current_, 0.0f};
  }
  return {};
}

void Tween::Write(Vector4 v) {
  // Axes the tween does not own keep what the target has now, so other code may
  // move them meanwhile; rotations keep their start angles instead, because Euler
  // angles read back from a rotation may come out in another equivalent form.
  if (spec_.axes != kAllAxes && spec_.kind != Kind::Rotate && !IsShake(spec_.kind)) {
    Vector4 now = Read();
    for (int i = 0; i < 4; ++i) {
      if (!Has(spec_.axes, i)) v[i] = now[i];
    }
  }
  engine::Transform* t = transform();
  switch (spec_.kind) {
    case Kind::Move:
      if (spec_.local) t->set_localPosition(Xyz(v)); else t->set_position(Xyz(v));
      break;
    case Kind::Scale: t->set_localScale(Xyz(v)); break;
    case Kind::Rotate:
      if (spec_.local) t->set_localEulerAngles(Xyz(v)); else t->set_eulerAngles(Xyz(v));
      break;
    case Kind::Color:
      if (engine::Component* c = color_.component.Get()) color_.accessor.set(*c, engine::Color(v));
      break;
    case Kind::ShakePosition: t->set_localPosition(Xyz(v)); break;
    case Kind::ShakeScale: t->set_localScale(Xyz(v)); break;
    case Kind::Value: current_ = v.x; break;
  }
}

void Tween::Apply(float eased) {
  eased_ = eased;
  if (IsShake(spec_.kind)) {
    // Jitter within the amount, fading to nothing; the run ends on the base.
    float fade = 1.0f - eased;
    Vector4 v = from_;
    if (fade > 0.0f) {
      for (int i = 0; i < 3; ++i) {
        if (to_[i] != 0.0f) v[i] += engine::Random::Range(-1.0f, 1.0f) * to_[i] * fade;
      }
    }
    Write(v);
    return;
  }
  Write(from_ + (to_ - from_) * eased);
}

// ---- stepping

void Tween::Awake() { detail::JoinTweenPass(this); }

void Tween::Start() { started_ = true; }

void Tween::Step() {
  if (!started_) return;
  // A callback below may destroy this tween at once; the engine keeps destroyed
  // components' memory to the end of the frame, so no handle is taken here.
  if (!configured_) {
    done_ = true;
    engine::Destroy(this);
    return;
  }
  if (done_ || paused_) return;
  if (spec_.kind == Kind::Color && !color_.component.Live()) {
    Finish(false);  // the colour it drove is gone
    return;
  }
  clock_ += spec_.unscaledTime ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
  if (clock_ < spec_.delay) return;
  if (!begun_) {
    begun_ = true;
    if (!BeginRun()) {
      Finish(false);
      return;
    }
    Call(spec_.onStart, engine::Value());
    if (done_ || paused_ || destroyed()) return;
  }
  if (spec_.duration <= 0.0f) {
    Finish(true);
    return;
  }
  double position = (static_cast<double>(clock_) - spec_.delay) / spec_.duration;
  int32_t total = spec_.loop == Loop::Once ? 1 : spec_.loops;
  if (total > 0 && position >= total) {
    Finish(true);
    return;
  }
  double whole = std::floor(position);
  float t = static_cast<float>(position - whole);
  runs_ = whole < 2147483647.0 ? static_cast<int32_t>(whole) : 2147483647;
  bool backward = spec_.loop == Loop::PingPong && (runs_ % 2) == 1;
  Apply(Evaluate(spec_.ease, backward ? 1.0f - t : t));
  if (spec_.onUpdate) Call(spec_.onUpdate, spec_.kind == Kind::Value ? engine::Value(current_) : engine::Value());
}

void Tween::Kill(bool complete) {
  Ref<Tween> self(this);
  Finish(complete);
}

void Tween::Finish(bool complete) {
  if (done_ || destroyed()) return;
  // Done first: a callback below that kills or looks up this tween sees it finished.
  done_ = true;
  if (complete && configured_) {
    bool live = true;
    if (!begun_) {
      begun_ = true;
      live = BeginRun();
      if (live) Call(spec_.onStart, engine::Value());
    }
    if (live && !destroyed()) {
      int32_t total = spec_.loop == Loop::Once ? 1 : spec_.loops;
      // A ping-pong ends where its last run ends: back at the start after an even
      // count; one that loops forever ends its current run.
      bool backward = false;
      if (spec_.loop == Loop::PingPong) backward = total > 0 ? total % 2 == 0 : runs_ % 2 == 1;
      if (total > 0) runs_ = total;
      Apply(backward ? 0.0f : 1.0f);
      Call(spec_.onUpdate, spec_.kind == Kind::Value ? engine::Value(current_) : engine::Value());
      if (!destroyed()) Call(spec_.onComplete, engine::Value());
    }
  }
  if (!destroyed()) engine::Destroy(this);
  NotifyFinished(false);
}

void Tween::OnDestroy() {
  done_ = true;
  NotifyFinished(true);
}

void Tween::NotifyFinished(bool destroyedNow) {
  std::function<void(bool)> hook = std::exchange(finished_, nullptr);
  if (!hook) return;
  try {
    hook(destroyedNow);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void Tween::Call(const Callback& callback, const engine::Value& arg) {
  if (!callback) return;
  try {
    if (callback.function) {
      callback.function(*this);
      return;
    }
    GameObject* receiver = gameObject();
    if (spec_.receiver.Raw()) {
      engine::Object* o = spec_.receiver.Get();
      auto* c = engine::Cast<engine::Component>(o);
      receiver = c ? c->gameObject() : engine::Cast<GameObject>(o);
    }
    if (receiver) receiver->SendMessage(callback.method, arg);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  } catch (...) {
    engine::Log::Error("tween: a callback of " + ToString() + " threw");
  }
}

// ---- lookups

void Tween::Running(const GameObject* target, std::vector<Ref<Tween>>& out) {
  out.clear();
  if (!target || target->destroyed()) return;
  for (const Ref<engine::Component>& c : target->components()) {
    if (Tween* t = engine::Cast<Tween>(c.Get()); t && t->running() && t->configured_) out.emplace_back(t);
  }
}

Ref<Tween> Tween::Find(const GameObject* target, Kind kind) {
  std::vector<Ref<Tween>> all;
  Running(target, all);
  for (Ref<Tween>& t : all) {
    if (t->kind() == kind) return t;
  }
  return {};
}

Ref<Tween> Tween::Find(const GameObject* target, std::string_view name) {
  std::vector<Ref<Tween>> all;
  Running(target, all);
  for (Ref<Tween>& t : all) {
    if (t->spec().name == name) return t;
  }
  return {};
}

int Tween::KillAll(const GameObject* target, bool complete) {
  std::vector<Ref<Tween>> all;
  Running(target, all);
  for (Ref<Tween>& t : all) {
    if (t.Live()) t->Kill(complete);
  }
  return static_cast<int>(all.size());
}

void Tween::PauseAll(const GameObject* target) {
  std::vector<Ref<Tween>> all;
  Running(target, all);
  for (Ref<Tween>& t : all) t->Pause();
}

void Tween::ResumeAll(const GameObject* target) {
  std::vector<Ref<Tween>> all;
  Running(target, all);
  for (Ref<Tween>& t : all) t->Resume();
}

}  // namespace tween
