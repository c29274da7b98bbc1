/*
 * Registers the toolkit's engine classes in one fixed sequence, one templated call per class, from
 * rectangles and widgets through controls, input and scrolling to the tweeners. The headers supply
 * the class definitions those calls name. No state is kept here between calls; telling whether a
 * class is already registered is left to the engine.
 */
#include "platform/toolkit/toolkit_types.h"

#include "platform/engine/type.h"
#include "platform/toolkit/basic_sprite.h"
#include "platform/toolkit/controls/button.h"
#include "platform/toolkit/controls/button_color.h"
#include "platform/toolkit/controls/child_layout.h"
#include "platform/toolkit/controls/grid.h"
#include "platform/toolkit/controls/input_field.h"
#include "platform/toolkit/controls/popup_list.h"
#include "platform/toolkit/controls/table.h"
#include "platform/toolkit/controls/typewriter_effect.h"
#include "platform/toolkit/input/drag_drop_item.h"
#include "platform/toolkit/input/drag_object.h"
#include "platform/toolkit/input/event_camera.h"
#include "platform/toolkit/input/ui_root.h"
#include "platform/toolkit/input/widget_container.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/rich_widget.h"
#include "platform/toolkit/scroll/progress_bar.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/toolkit/scroll/springs.h"
#include "platform/toolkit/sprite_collection.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/tweeners/animation_player.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "platform/toolkit/tweeners/tweener.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

// Must run before code looks a toolkit class up by name. A new class needs both its include and a
// line in this list, since this function registers just the classes it names.
void EnsureToolkitTypes() {
  engine::EnsureRegistered<RectBase>();
  engine::EnsureRegistered<Widget>();
  engine::EnsureRegistered<RichWidget>();
  engine::EnsureRegistered<Panel>();
  // BasicSprite goes ahead of Sprite, Sprite2D and TextureWidget, which derive from it. Keep a
  // base above its derived classes when adding a line.
  engine::EnsureRegistered<BasicSprite>();
  engine::EnsureRegistered<Sprite>();
  engine::EnsureRegistered<Sprite2D>();
  engine::EnsureRegistered<TextureWidget>();
  engine::EnsureRegistered<SpriteCollection>();
  engine::EnsureRegistered<Label>();
  engine::EnsureRegistered<EventCamera>();
  engine::EnsureRegistered<DragObject>();
  engine::EnsureRegistered<DragDropItem>();
  engine::EnsureRegistered<UIRoot>();
  engine::EnsureRegistered<WidgetContainer>();
  engine::EnsureRegistered<ButtonColor>();
  engine::EnsureRegistered<Button>();
  engine::EnsureRegistered<InputField>();
  engine::EnsureRegistered<PopupList>();
  engine::EnsureRegistered<PopupListItem>();
  engine::EnsureRegistered<ChildLayout>();
  engine::EnsureRegistered<Grid>();
  engine::EnsureRegistered<Table>();
  engine::EnsureRegistered<TypewriterEffect>();
  engine::EnsureRegistered<ProgressBar>();
  engine::EnsureRegistered<Scrollbar>();
  engine::EnsureRegistered<ScrollView>();
  engine::EnsureRegistered<SpringPanel>();
  // AnimationPlayer takes its Direction enum from Tweener but derives from
  // engine::ScriptBehaviour, so it can stand ahead of Tweener.
  engine::EnsureRegistered<AnimationPlayer>();
  engine::EnsureRegistered<SpringPosition>();
  // Tweener goes ahead of its six kinds, whose lookup names are given in tween_kinds.cpp.
  engine::EnsureRegistered<Tweener>();
  engine::EnsureRegistered<TweenPosition>();
  engine::EnsureRegistered<TweenScale>();
  engine::EnsureRegistered<TweenRotation>();
  engine::EnsureRegistered<TweenAlpha>();
  engine::EnsureRegistered<TweenColor>();
  engine::EnsureRegistered<TweenVolume>();
}

}  // namespace toolkit
