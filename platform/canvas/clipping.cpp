#include "platform/canvas/clipping.h"

#include <algorithm>
#include <exception>

#include "platform/canvas/canvas_update_registry.h"
#include "platform/engine/log.h"

namespace canvas {

using engine::Ref;

namespace {

struct Touched {
  Ref<CanvasRenderer> renderer;
  bool culled;
};

struct State {
  std::vector<IClipper*> clippers;
  std::vector<Touched> touched;  // what the last pass clipped, released by the next
  // Storage a pass reuses: the touched list it releases, the clippers it calls.
  std::vector<Touched> released;
  std::vector<IClipper*> walk;
  bool hooked = false;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

void ClipperRegistry::Register(IClipper& clipper) {
  State& s = S();
  if (!s.hooked) {
    s.hooked = true;
    CanvasUpdateRegistry::AddClippingPass([] { ClipperRegistry::Cull(); });
  }
  if (std::find(s.clippers.begin(), s.clippers.end(), &clipper) == s.clippers.end()) s.clippers.push_back(&clipper);
}

void ClipperRegistry::Unregister(IClipper& clipper) { std::erase(S().clippers, &clipper); }

void ClipperRegistry::Cull() {
  State& s = S();
  s.released.swap(s.touched);
  for (const Touched& t : s.released) {
    if (!t.renderer.Live()) continue;
    t.renderer->DisableRectClipping();
    t.renderer->set_clippingSoftness({});
    if (t.culled) t.renderer->set_cull(false);
  }
  s.released.clear();
  // A clipper may unregister (or others register) while it runs.
  s.walk.assign(s.clippers.begin(), s.clippers.end());
  for (IClipper* c : s.walk) {
    if (std::find(s.clippers.begin(), s.clippers.end(), c) == s.clippers.end()) continue;
    try {
      c->PerformClipping();
    } catch (const std::exception& e) {
      engine::Log::Exception(e);  // the other clippers still run
    } catch (...) {
      engine::Log::Error("ClipperRegistry: a clipper threw a non-standard exception");
    }
  }
}

void ClipperRegistry::Clip(CanvasRenderer& renderer, engine::Rect rect, engine::Vector2 softness, bool cull) {
  bool culled = cull && !renderer.cull();
  if (culled) renderer.set_cull(true);
  renderer.EnableRectClipping(rect);
  renderer.set_clippingSoftness(softness);
  S().touched.push_back({Ref<CanvasRenderer>(&renderer), culled});
}

}  // namespace canvas
