/*
 * Registers the TextAnchor values with the engine's enum information under their text names; a
 * value added to the enum needs its own name and value pair here too.
 */
#include "platform/canvas/layout_anchor.h"

namespace canvas {

ENGINE_DEFINE_ENUM(TextAnchor, "Engine.TextAnchor", "Engine.CoreModule", {"UpperLeft", TextAnchor::UpperLeft},
                   {"UpperCenter", TextAnchor::UpperCenter}, {"UpperRight", TextAnchor::UpperRight},
                   {"MiddleLeft", TextAnchor::MiddleLeft}, {"MiddleCenter", TextAnchor::MiddleCenter},
                   {"MiddleRight", TextAnchor::MiddleRight}, {"LowerLeft", TextAnchor::LowerLeft},
                   {"LowerCenter", TextAnchor::LowerCenter}, {"LowerRight", TextAnchor::LowerRight})

}  // namespace canvas
