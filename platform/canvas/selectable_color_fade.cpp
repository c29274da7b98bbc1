/*
 * Moves a graphic's renderer colour to a target, at once or over several frames. CrossFadeColor
 * stops the fade already running on the graphic, works out the start and end colours, then either
 * applies the end or starts the Fade routine and records its handle in a shared list, which is how
 * the next call finds it.
 */
#include "platform/canvas/selectable_color_fade.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"
#include "platform/engine/time.h"

namespace canvas {

namespace {

struct Running {
  // Only compared, never followed: a routine runs only while its graphic lives, so
  // an entry whose routine still runs names a live graphic.
  const Graphic* graphic;
  engine::RoutineHandle routine;
};

// The fade running on each graphic, so a new one can stop it.
std::vector<Running>& Fades() {
  static std::vector<Running> fades;
  return fades;
}

void Apply(Graphic& g, engine::Color c) { g.canvasRenderer()->SetColor(c); }

engine::Routine Fade(engine::Ref<Graphic> g, engine::Color from, engine::Color to, float duration,
                     bool ignoreTimeScale) {
  float elapsed = 0;
  for (;;) {
    co_await engine::NextFrame{};
    // The graphic may have gone during the wait, so it is checked before each use.
    if (!g.Live()) co_return;
    elapsed += ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    // The caller lets only durations above 0 through, so the division is sound. With 0.1 seconds
    // and frames of 0.04, t runs 0.4, 0.8, then 1.2 clamped to 1.
    float t = engine::Mathf::Clamp01(elapsed / duration);
    Apply(*g, t >= 1 ? to : engine::Color::Lerp(from, to, t));
    if (t >= 1) co_return;
  }
}

}  // namespace

void CrossFadeColor(Graphic& graphic, engine::Color target, float duration, bool ignoreTimeScale, bool useAlpha,
                    bool useRGB) {
  if (!useAlpha && !useRGB) return;
  std::vector<Running>& fades = Fades();
  // Finished entries go first: their graphic may be gone, and a new one could have the same
  // address.
  std::erase_if(fades, [](const Running& r) { return !r.routine.running(); });
  auto it = std::find_if(fades.begin(), fades.end(), [&](const Running& r) { return r.graphic == &graphic; });
  if (it != fades.end()) {
    graphic.StopCoroutine(it->routine);
    fades.erase(it);
  }

  // Taken from the renderer, so a replacing fade continues from the colour reached so far.
  engine::Color from = graphic.canvasRenderer()->GetColor();
  engine::Color to = target;
  if (!useAlpha) to.a = from.a;
  if (!useRGB) {
    to.r = from.r;
    to.g = from.g;
    to.b = from.b;
  }
  engine::GameObject* go = graphic.gameObject();
  // Written as a negated test so that a NaN duration also takes the target at once.
  if (!(duration > 0) || !go || !go->activeInHierarchy()) {
    Apply(graphic, to);
    return;
  }
  engine::RoutineHandle handle =
      graphic.StartCoroutine(Fade(engine::Ref<Graphic>(&graphic), from, to, duration, ignoreTimeScale));
  if (handle.running()) {
    fades.push_back({&graphic, std::move(handle)});
  } else {
    // The routine is not running, so the target is set here.
    Apply(graphic, to);
  }
}

void CrossFadeAlpha(Graphic& graphic, float alpha, float duration, bool ignoreTimeScale) {
  CrossFadeColor(graphic, engine::Color(1, 1, 1, alpha), duration, ignoreTimeScale, true, false);
}

}  // namespace canvas
