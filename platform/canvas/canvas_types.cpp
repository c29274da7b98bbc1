#include "platform/canvas/canvas_types.h"

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/graphic_raycaster.h"
#include "platform/canvas/image.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/type.h"

namespace canvas {

void EnsureCanvasTypes() {
  engine::EnsureRegistered<RectTransform>();
  engine::EnsureRegistered<Canvas>();
  engine::EnsureRegistered<CanvasRenderer>();
  engine::EnsureRegistered<Graphic>();
  engine::EnsureRegistered<Image>();
  engine::EnsureRegistered<RawImage>();
  engine::EnsureRegistered<GraphicRaycaster>();
  engine::EnsureRegistered<EventSystem>();
}

}  // namespace canvas
