// platform/canvas/selectable_color_fade.h
#pragma once
// Colour fades of a graphic's renderer colour: the tint the controls lay over a
// graphic's own colour (and vertex colours), changed without rebuilding its mesh.
// A fade runs as a routine on the graphic, one step per frame after the frame it
// began in, by the frame's unscaled delta when ignoreTimeScale (else the scaled
// one), and ends exactly on the target. A duration of 0 or less, or a graphic that
// is not active in the hierarchy, takes the target at once. A new fade on a graphic
// replaces the one running on it. Main thread only.

#include "platform/canvas/graphic.h"
#include "platform/engine/math/color.h"

namespace canvas {

// useAlpha false keeps the alpha as it is; useRGB false keeps the colour channels.
void CrossFadeColor(Graphic& graphic, engine::Color target, float duration, bool ignoreTimeScale, bool useAlpha,
                    bool useRGB = true);
// The alpha alone.
void CrossFadeAlpha(Graphic& graphic, float alpha, float duration, bool ignoreTimeScale);

}  // namespace canvas
