/*
 * Defines the engine types of both marker components by full name.
 */
#include "core/empty_components.h"

namespace orlith {

ENGINE_DEFINE_TYPE(SceneRoot, "Orlith.SceneRoot", "Orlith.Core")
ENGINE_DEFINE_TYPE(EmptyCmp, "Orlith.EmptyCmp", "Orlith.Core")

}  // namespace orlith
