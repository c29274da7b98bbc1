/*
 * Registers the canvas layer's component classes with the engine in one function, one call per
 * class. The classes are passed as template arguments, which is why each one's header is included
 * above.
 */
#include "platform/canvas/canvas_types.h"

#include "platform/canvas/button.h"
#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_group.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/graphic_raycaster.h"
#include "platform/canvas/image.h"
#include "platform/canvas/input_field.h"
#include "platform/canvas/layout_element.h"
#include "platform/canvas/layout_grid.h"
#include "platform/canvas/layout_group.h"
#include "platform/canvas/layout_size_fitter.h"
#include "platform/canvas/mask.h"
#include "platform/canvas/raw_image.h"
#include "platform/canvas/rect_mask.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/scroll_rect.h"
#include "platform/canvas/scrollbar.h"
#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/canvas/toggle.h"
#include "platform/canvas/toggle_group.h"
#include "platform/engine/type.h"

namespace canvas {

// Keeps no flag of its own: a second call goes through the whole list again and relies on
// EnsureRegistered to skip what is already there. A new canvas class that must be found by name
// needs its own line here, plus its include.
void EnsureCanvasTypes() {
  engine::EnsureRegistered<RectTransform>();
  engine::EnsureRegistered<Canvas>();
  // Only the C++ class is given here; the name it is looked up by, "Engine.CanvasRenderer", is set
  // by ENGINE_DEFINE_TYPE beside the class's code, so renaming it there needs no change to this
  // list.
  engine::EnsureRegistered<CanvasRenderer>();
  engine::EnsureRegistered<Graphic>();
  engine::EnsureRegistered<Image>();
  engine::EnsureRegistered<RawImage>();
  engine::EnsureRegistered<Text>();
  engine::EnsureRegistered<GraphicRaycaster>();
  engine::EnsureRegistered<EventSystem>();
  engine::EnsureRegistered<Mask>();
  engine::EnsureRegistered<MaskableGraphic>();
  engine::EnsureRegistered<RectMask2D>();
  engine::EnsureRegistered<CanvasGroup>();
  engine::EnsureRegistered<LayoutElement>();
  engine::EnsureRegistered<LayoutGroup>();
  engine::EnsureRegistered<HorizontalOrVerticalLayoutGroup>();
  engine::EnsureRegistered<HorizontalLayoutGroup>();
  engine::EnsureRegistered<VerticalLayoutGroup>();
  engine::EnsureRegistered<GridLayoutGroup>();
  engine::EnsureRegistered<ContentSizeFitter>();
  // Controls
  engine::EnsureRegistered<Selectable>();
  engine::EnsureRegistered<Button>();
  engine::EnsureRegistered<Toggle>();
  engine::EnsureRegistered<ToggleGroup>();
  engine::EnsureRegistered<InputField>();
  engine::EnsureRegistered<Scrollbar>();
  engine::EnsureRegistered<ScrollRect>();
}

}  // namespace canvas
