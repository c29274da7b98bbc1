// bench/util/particle_curves.h
#pragma once
// The over-life gradient and size curve both particle benchmarks give their
// emitter and their plain loop, so the two measure the same arithmetic.

#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/gradient.h"

namespace orlith::bench {

// White to orange while the alpha falls from 1 to 0.
inline engine::Gradient FadeOut() {
  engine::Gradient g;
  const engine::GradientColorKey colours[] = {{engine::Color(1, 1, 1, 1), 0}, {engine::Color(1, 0.5f, 0, 1), 1}};
  const engine::GradientAlphaKey alphas[] = {{1, 0}, {0, 1}};
  g.SetKeys(colours, alphas);
  return g;
}
// Size 1 to 2 over the life.
inline engine::AnimationCurve Grow() { return engine::AnimationCurve({{0, 1, 1, 1}, {1, 2, 1, 1}}); }

}  // namespace orlith::bench
