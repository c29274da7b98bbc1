/*
 * Breaks a widget into fragment objects and follows each one until it is gone. The static calls
 * store settings through Prepare and then run at once or by a delayed call, while Start runs from
 * the fields as they are. Both effects go through BeginRun, which checks the widget and lays out
 * the grid points, and then cut every kept cell into two triangles of the widget's geometry. A
 * fragment's end comes back through MomentumMove's callback or the alpha tween's finish, and both
 * lead to FragmentGone. The shared `fragments` list decides when a run is over: emptying it there
 * fires onFinished.
 */
#include "widgets/effects/widget_effect.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/random.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "widgets/effects/fragment.h"

namespace orlith {

using engine::Random;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_TYPE(WidgetEffect, "WidgetEffect", "Game")
ENGINE_DEFINE_TYPE(MomentumMove, "MomentumMove", "Game")
ENGINE_DEFINE_ENUM(WidgetEffect::Method, "WidgetEffect.Method", "Game", {"Detonate", WidgetEffect::Method::Detonate},
                   {"Elimination", WidgetEffect::Method::Elimination})

ENGINE_REFLECT(WidgetEffect) {
  using engine::Visibility;
  r.Field("method", &WidgetEffect::method);
  r.Field("widget", &WidgetEffect::widget);
  r.Field("elimination", &WidgetEffect::elimination);
  r.Field("eliminationTime", &WidgetEffect::eliminationTime);
  r.Field("sepX", &WidgetEffect::sepX);
  r.Field("sepY", &WidgetEffect::sepY);
  r.Field("lost", &WidgetEffect::lost);
  r.Field("minMomentum", &WidgetEffect::minMomentum);
  r.Field("maxMomentum", &WidgetEffect::maxMomentum);
  r.Field("playOnAwake", &WidgetEffect::playOnAwake);
  r.Field("destroyWidget", &WidgetEffect::destroyWidget);
  r.Field("fragments", &WidgetEffect::fragments,
          engine::FieldOptions{.visibility = Visibility::Private, .serialized = false});
  // The casts pick one overload, since the static and the member function share a name.
  r.StaticMethod("Detonate", static_cast<WidgetEffect* (*)(toolkit::Widget*, int32_t, int32_t, float, bool, float,
                                                           float, float)>(&WidgetEffect::Detonate));
  r.StaticMethod("Elimination", static_cast<WidgetEffect* (*)(toolkit::Widget*, int32_t, int32_t, float, bool, float,
                                                              int32_t, float)>(&WidgetEffect::Elimination));
  // By name for delayed calls and the alpha tween's finish; scripts use the statics.
  r.Method("Detonate", static_cast<void (WidgetEffect::*)()>(&WidgetEffect::Detonate), Visibility::Private);
  r.Method("Elimination", static_cast<void (WidgetEffect::*)()>(&WidgetEffect::Elimination), Visibility::Private);
  // Elimination puts this name in callWhenFinished as a string, so the two must change together or
  // finished fragments are never reported.
  r.Method("OnEliminationFinished", &WidgetEffect::OnEliminationFinished, Visibility::Private);
  r.Method("Dispose", &WidgetEffect::Dispose, Visibility::Private);
}

ENGINE_REFLECT(MomentumMove) {
  r.Field("momentum", &MomentumMove::momentum);
  r.Field("Imomentum", &MomentumMove::Imomentum);
  r.Field("drect", &MomentumMove::drect);
  r.Field("axis", &MomentumMove::axis);
  r.Field("action", &MomentumMove::action);
  r.Property("Momentum", &MomentumMove::Momentum, &MomentumMove::set_Momentum);
}

void WidgetEffect::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &engine::Behaviour::StaticType());
  r.Property<&WidgetEffect::onFinished>("onFinished");
  r.EndClass();
  // Inside the class table, so after it.
  BindEnum(r, *engine::EnumInfoOf(engine::TypeOf<Method>()));
}

namespace {

// The effect on the widget's object (added when there is none) with the settings
// both statics store; none without a live widget.
Ref<WidgetEffect> Prepare(toolkit::Widget* w, int32_t sepX, int32_t sepY, bool destroyWidget, float lost) {
  if (!w || w->destroyed()) return {};
  Ref<WidgetEffect> e = w->gameObject()->GetComponent<WidgetEffect>();
  // A component already there is reused, so a second call overwrites its settings; fragments of
  // its earlier run stay until BeginRun disposes of them.
  if (!e) e = w->gameObject()->AddComponent<WidgetEffect>();
  if (!e) return {};
  e->widget = Ref<toolkit::Widget>(w);
  e->sepX = sepX;
  e->sepY = sepY;
  e->destroyWidget = destroyWidget;
  // Start may still be to come for this component; with the flag left on it would launch a second
  // run on top of the requested one.
  e->playOnAwake = false;
  // Cells are dropped when `lost` exceeds a random draw, so 0 keeps every cell and 0.25 drops
  // about a quarter.
  e->lost = engine::Mathf::Clamp01(lost);
  return e;
}

// `name` and `run` must mean the same method: the first serves the delayed path, the second the
// immediate one, which has finished cutting before this returns.
WidgetEffect* RunOrInvoke(const Ref<WidgetEffect>& e, const char* name, float delay, void (WidgetEffect::*run)()) {
  if (!e) return nullptr;
  if (delay > 0) {
    // The delayed run reads the fields when it fires, so a further call during the delay changes
    // what it does.
    e->Invoke(name, delay);
  } else {
    (e.Get()->*run)();
  }
  return e.Get();
}

}  // namespace

WidgetEffect* WidgetEffect::Detonate(toolkit::Widget* w, int32_t sepX, int32_t sepY, float delay, bool destroyWidget,
                                     float minMomentum, float maxMomentum, float lost) {
  Ref<WidgetEffect> e = Prepare(w, sepX, sepY, destroyWidget, lost);
  if (e) {
    e->minMomentum = minMomentum;
    e->maxMomentum = maxMomentum;
  }
  return RunOrInvoke(e, "Detonate", delay, static_cast<void (WidgetEffect::*)()>(&WidgetEffect::Detonate));
}

WidgetEffect* WidgetEffect::Elimination(toolkit::Widget* w, int32_t sepX, int32_t sepY, float delay,
                                        bool destroyWidget, float time, int32_t method, float lost) {
  Ref<WidgetEffect> e = Prepare(w, sepX, sepY, destroyWidget, lost);
  if (e) {
    e->eliminationTime = time;
    // A method outside 0..12, such as -1, picks a random pattern. The draw happens here, not when
    // a delayed run fires, which matters for the order of a seeded sequence.
    e->elimination = method < 0 || method > 12 ? Random::Range(0, 13) : method;
  }
  return RunOrInvoke(e, "Elimination", delay, static_cast<void (WidgetEffect::*)()>(&WidgetEffect::Elimination));
}

void WidgetEffect::Start() {
  if (!playOnAwake) return;
  if (method == Method::Elimination) {
    Elimination();
  } else if (method == Method::Detonate) {
    Detonate();
  }
}

void WidgetEffect::Dispose() {
  // Clearing the list also disarms late callbacks: FragmentGone no longer finds these objects, so
  // they can't finish the run that follows. onFinished isn't called for a run cut short here.
  for (const Ref<engine::GameObject>& f : fragments) {
    if (f.Live()) engine::Destroy(f.Get());
  }
  fragments.clear();
}

bool WidgetEffect::BeginRun(bool jitter, std::vector<Vector2>& points) {
  if (!widget.Live() || !widget->mainTexture().Live()) return false;
  // At least two cells each way, written back to the fields; this also keeps the divisions here
  // and in EliminationDelay away from zero.
  if (sepX <= 1) sepX = 2;
  if (sepY <= 1) sepY = 2;
  // Widened to 64 bits before multiplying, as the product can exceed 32. A 1023 x 1023 grid has
  // 1024 * 1024 = 1048576 points and just passes; 1024 x 1023 is refused.
  const int64_t count = (int64_t{sepX} + 1) * (int64_t{sepY} + 1);
  if (count > kMaxGridPoints) {
    engine::Log::Error("WidgetEffect: a grid of " + std::to_string(sepX) + " x " + std::to_string(sepY) +
                       " cells has more than " + std::to_string(kMaxGridPoints) + " points; nothing is done");
    return false;
  }
  // Only after the checks, so a refused run leaves the earlier fragments in flight.
  Dispose();
  const engine::Vector4 d = widget->drawingDimensions();
  const float left = d.x, bottom = d.y, right = d.z, top = d.w;
  const float cw = (right - left) / static_cast<float>(sepX), ch = (top - bottom) / static_cast<float>(sepY);
  points.assign(static_cast<size_t>(count), Vector2());
  for (int32_t i = 0; i <= sepY; ++i) {
    for (int32_t j = 0; j <= sepX; ++j) {
      float x = left + cw * static_cast<float>(j), y = bottom + ch * static_cast<float>(i);
      // A shift of up to 0.4 of a cell leaves neighbours in a row at least 0.2 of a cell apart in
      // x, and likewise neighbours in a column in y.
      if (jitter) {
        // Outer points stay on the edges; per point x is drawn before y.
        x = j == 0 ? left : j == sepX ? right : x + Random::Range(-0.4f * cw, 0.4f * cw);
        y = i == 0 ? bottom : i == sepY ? top : y + Random::Range(-0.4f * ch, 0.4f * ch);
      }
      // Row by row from the bottom, sepX + 1 points to a row; CellAt relies on this layout. With
      // sepX 4, row 2 and column 3 give 2 * 5 + 3 = 13.
      points[static_cast<size_t>(i) * static_cast<size_t>(sepX + 1) + static_cast<size_t>(j)] = Vector2(x, y);
    }
  }
  return true;
}

namespace {

// The two halves of a grid cell, split along the diagonal from bottom left to top right. On a
// regular grid both list their corners clockwise, the winding the cutting code takes as enclosing
// an interior.
struct Cell {
  std::array<Vector2, 3> a, b;
};

Cell CellAt(const std::vector<Vector2>& p, int32_t cols, int32_t i, int32_t j) {
  auto at = [&](int32_t r, int32_t c) {
    return p[static_cast<size_t>(r) * static_cast<size_t>(cols + 1) + static_cast<size_t>(c)];
  };
  return {{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, {at(i + 1, j + 1), at(i, j + 1), at(i, j)}};
}

WidgetEffect::Triangle Cut(const std::array<Vector2, 3>& corners, const toolkit::UIGeometry& g) {
  return WidgetEffect::Triangle(corners, g.verts(), g.uvs(), g.colors());
}

}  // namespace

void WidgetEffect::Detonate() {
  std::vector<Vector2> points;
  if (!BeginRun(true, points)) return;
  const toolkit::UIGeometry& g = widget->geometry();
  for (int32_t i = 0; i < sepY; ++i) {
    for (int32_t j = 0; j < sepX; ++j) {
      // Drawn for every cell, even when `lost` is 0. A kept cell then draws the split below,
      // followed by the direction and momentum of each fragment; reordering these changes seeded
      // runs.
      if (lost > Random::value()) continue;
      const Cell cell = CellAt(points, sepX, i, j);
      Triangle a = Cut(cell.a, g), b = Cut(cell.b, g);
      // About half the cells fly as two separate triangles, the rest as one piece.
      if (Random::Range(0, 100) < 50) {
        GenerateDetonateFragment({std::move(a)});
        GenerateDetonateFragment({std::move(b)});
      } else {
        GenerateDetonateFragment({std::move(a), std::move(b)});
      }
    }
  }
  SwitchWidgetOff();
}

void WidgetEffect::GenerateDetonateFragment(std::vector<Triangle> triangles) {
  NUIFragment* f = NUIFragment::Generate(widget.Get(), std::move(triangles));
  if (!f) return;
  const Vector3 p = f->transform()->localPosition();
  Vector3 d;
  // Within about 0.00001 of the origin there is no usable direction outwards, so a random one is
  // taken.
  if (p.sqrMagnitude() < 9.9999994e-11f) {
    const float theta = Random::Range(0.0f, 6.2831855f);
    d = Vector3(std::cos(theta), std::sin(theta), 0);
  } else {
    // Fragments near the origin get a shorter planar direction and travel less.
    const float g = std::min(p.magnitude() - static_cast<float>(std::min(widget->width(), widget->height())) / 2, 0.0f);
    // For a 100 x 60 widget the limit is 30: a fragment at (10, 0) has g = 10 - 30 = -20 and a
    // planar length of 10 / 22.4, about 0.45. From 30 outwards g is 0 and the length is 1.
    const Vector3 n = Vector3(p.x, p.y, g).normalized();
    const float phi = Random::Range(-0.09f, 0.09f);
    d = Vector3(n.x * std::cos(phi) - n.y * std::sin(phi), n.y * std::cos(phi) + n.x * std::sin(phi), 0);
  }
  Ref<MomentumMove> m = f->gameObject()->AddComponent<MomentumMove>();
  if (m) {
    // The spin axis lies in the plane at right angles to the flight, so pieces tumble along their
    // path. The callback checks that the effect is still live, because a flight can outlast it.
    m->ApplyData(Random::Range(minMomentum, maxMomentum), d, Vector3(-d.y, d.x, 0),
                 [self = Ref<WidgetEffect>(this)](engine::GameObject* go) {
                   if (self.Live()) self->OnFragmentFinished(go);
                 });
  }
  // Recorded even if the mover could not be added, so that Dispose still reaches the object.
  fragments.emplace_back(f->gameObject());
}

// Rows count from the bottom and columns from the left. `step` is roughly the delay between
// neighbouring cells, and Elimination derives the tween duration from it.
WidgetEffect::Sweep WidgetEffect::EliminationDelay(int32_t pattern, int32_t Xi, int32_t Yi, float T, int32_t ii,
                                                   int32_t ji) {
  const float X = static_cast<float>(Xi), Y = static_cast<float>(Yi), i = static_cast<float>(ii),
              j = static_cast<float>(ji);
  const float kx = 2 * T / X, ky = 2 * T / Y, cx = X / 2 - 0.5f, cy = Y / 2 - 0.5f;
  // The distance between opposite corner cells; half of it is the largest fromCentre.
  const float D = std::sqrt((X - 1) * (X - 1) + (Y - 1) * (Y - 1));
  const float fromCentre = std::sqrt((i - (Y - 1) / 2) * (i - (Y - 1) / 2) + (j - (X - 1) / 2) * (j - (X - 1) / 2));
  const float diagonal = T / (X + Y - 1);
  switch (pattern) {
    // Starts at the bottom left. With X 4, Y 3 and T 1.2 the step is 1.2 / 6 = 0.2, and the top
    // right cell waits 0.2 * 5 = 1.0. Cases 3, 5 and 7 start from the other corners.
    case 1: return {diagonal, diagonal * (i + j)};
    case 2: return {T / Y, T / Y * i};
    case 3: return {diagonal, diagonal * (i + X - 1 - j)};
    case 4: return {T / X, T / X * (X - 1 - j)};
    case 5: return {diagonal, diagonal * (X + Y - 2 - i - j)};
    case 6: return {T / Y, T / Y * (Y - 1 - i)};
    case 7: return {diagonal, diagonal * (Y - 1 - i + j)};
    case 8: return {std::min(kx, ky), std::max(ky * std::abs(i - cy), kx * std::abs(j - cx))};
    case 9: {
      const float ri = i <= cy ? i : Y - i, rj = j <= cx ? j : X - j;
      return {std::min(kx, ky), std::min(ky * ri, kx * rj)};
    }
    // Circles outwards, the corner cells waiting the full T; case 11 runs the other way, corners
    // first.
    case 10: return {2 * T / D, 2 * T / D * fromCentre};
    case 11: return {T / (D / 2), T / (D / 2) * (D / 2 - fromCentre)};
    case 12: {
      const float a = ky * (i - cy), b = kx * (j - cx);
      // Elliptical, so corners can wait longer than T: on a 4 x 4 grid with T 1, a and b are 0.75
      // there and the delay is about 1.06.
      return {std::min(kx, ky), std::sqrt(a * a + b * b)};
    }
    default: return {T / X, T / X * j};
  }
}

void WidgetEffect::Elimination() {
  std::vector<Vector2> points;
  if (!BeginRun(false, points)) return;
  const toolkit::UIGeometry& g = widget->geometry();
  for (int32_t i = 0; i < sepY; ++i) {
    for (int32_t j = 0; j < sepX; ++j) {
      if (lost > Random::value()) continue;
      const Cell cell = CellAt(points, sepX, i, j);
      NUIFragment* f = NUIFragment::Generate(widget.Get(), std::vector<Triangle>{Cut(cell.a, g), Cut(cell.b, g)});
      if (!f) continue;
      engine::GameObject* go = f->gameObject();
      fragments.emplace_back(go);
      const Sweep s = EliminationDelay(elimination, sepX, sepY, eliminationTime, i, j);
      // Five steps long, so neighbours overlap and the run outlasts eliminationTime. Ten columns
      // in 1 second under pattern 0 give a step of 0.1: the last column starts at 0.9 and ends at
      // 1.4. A time of 0 or less falls back to half a second.
      const float duration = s.step > 0 ? 5 * s.step : 0.5f;
      if (toolkit::TweenScale* scale = toolkit::TweenScale::Begin(go, duration, Vector3::zero)) scale->delay = s.delay;
      // Only the alpha tween reports back; the scale tween shares its delay and duration, and a
      // second report for the same fragment would be redundant.
      if (toolkit::TweenAlpha* alpha = toolkit::TweenAlpha::Begin(go, duration, 0)) {
        alpha->delay = s.delay;
        alpha->eventReceiver = Ref<engine::GameObject>(gameObject());
        alpha->callWhenFinished = "OnEliminationFinished";
      }
    }
  }
  SwitchWidgetOff();
}

// Only disables the widget. Prepare puts the effect on the widget's own object, so destroying that
// now would take the effect away before its fragments report; FragmentGone does it at the end.
void WidgetEffect::SwitchWidgetOff() {
  if (!destroyWidget || !widget.Live()) return;
  if (!gameObject()->activeInHierarchy()) {
    widget->set_enabled(false);
    return;
  }
  // A frame later: the fragments have been drawn once in its place by then.
  StartWait(engine::Wait::Frame(), [w = widget] {
    if (w.Live()) w->set_enabled(false);
  });
}

void WidgetEffect::OnFragmentFinished(engine::GameObject* fragment) { FragmentGone(fragment); }

void WidgetEffect::OnEliminationFinished(toolkit::Tweener* tweener) {
  if (tweener) FragmentGone(tweener->gameObject());
}

void WidgetEffect::FragmentGone(engine::GameObject* fragment) {
  if (!fragment) return;
  const auto it = std::find_if(fragments.begin(), fragments.end(),
                               [&](const Ref<engine::GameObject>& f) { return f.Raw() == fragment; });
  // A fragment of an earlier run is no longer listed: it is still destroyed below, but it can't
  // end the current run.
  const bool ours = it != fragments.end();
  if (ours) fragments.erase(it);
  if (!fragment->destroyed()) engine::Destroy(fragment);
  // Only the last fragment of the current run finishes it, once.
  if (!ours || !fragments.empty()) return;
  if (destroyWidget && widget.Live()) engine::Destroy(widget->gameObject());
  if (!onFinished) return;
  // Run from a copy, since the handler may replace or clear onFinished while it executes.
  const OnFinished run = onFinished;
  try {
    run(this);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void WidgetEffect::ReleaseHeld() {
  widget = {};
  fragments.clear();
  onFinished = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

// Restarts the flight along the stored direction and axis; setting both values makes the fade
// start afresh too.
void MomentumMove::set_Momentum(float m) {
  momentum = Imomentum = m;
  action = true;
}

void MomentumMove::ApplyData(float m, Vector3 d, Vector3 a, std::function<void(engine::GameObject*)> done) {
  momentum = Imomentum = m;
  drect = d;
  axis = a;
  onFinished = std::move(done);
  action = true;
}

void MomentumMove::Start() {
  mTrans = Ref<engine::Transform>(transform());
  widget = gameObject()->GetComponent<toolkit::Widget>();
}

void MomentumMove::Update() {
  if (!action || !mTrans.Live()) return;
  if (std::abs(momentum) > 0.01f) {
    // Whole milliseconds, at most 40: a 60 Hz frame gives 17 steps, while a 0.2 second stall moves
    // the piece by 40 steps only. A frame that rounds to 0 is skipped.
    const int32_t n = engine::Mathf::RoundToInt(std::min(engine::Time::deltaTime(), 0.04f) * 1000);
    if (n <= 0) return;
    float angle = 0, dis = 0;
    // The steps add up to ten times the momentum lost: a start of 30 travels about 300 units times
    // the length of drect, in about 1600 steps.
    for (int32_t k = 0; k < n; ++k) {
      angle += momentum * 0.05f;
      dis += momentum * 0.05f;
      momentum *= 0.995f;
    }
    mTrans->set_localPosition(mTrans->localPosition() + drect * dis);
    mTrans->Rotate(axis, angle * 3, engine::Space::Self);
    // Stays at 1 or above until momentum falls to a twentieth of its start. From 30, the fade
    // begins at 1.5 and reaches 0.1 at 0.15.
    if (widget.Live()) widget->set_alpha(momentum * 20 / Imomentum);
    return;
  }
  // Reset before the callback, so that a handler which starts a new flight isn't overwritten.
  momentum = 0;
  action = false;
  if (!onFinished) {
    engine::Destroy(gameObject());
    return;
  }
  // The copy keeps the callable alive if the handler leads to ReleaseHeld, which empties
  // onFinished.
  const auto run = onFinished;
  try {
    run(gameObject());
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void MomentumMove::ReleaseHeld() {
  onFinished = nullptr;
  mTrans = {};
  widget = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
