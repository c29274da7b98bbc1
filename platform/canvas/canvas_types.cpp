#include "platform/canvas/canvas_types.h"

#include "platform/canvas/rect_transform.h"
#include "platform/engine/type.h"

namespace canvas {

void EnsureCanvasTypes() { engine::EnsureRegistered<RectTransform>(); }

}  // namespace canvas
