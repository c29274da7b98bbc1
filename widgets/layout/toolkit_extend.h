// widgets/layout/toolkit_extend.h
#pragma once
// ToolkitExtend: stateless helpers on toolkit objects that script extensions,
// loaders, adapters and effects share: adding and cloning widgets, switching the
// widgets under an object, moving a widget to another panel, colouring the pressed
// link of a label, the UTF-8 byte offset of the character under a point, scrolling
// a scroll view to an edge or a position, restarting a tweener, scaling a sprite
// record, and building an atlas from loose textures. Absent (not live) arguments
// make each one do nothing or return none or 0. Main thread only.
//
// Label indices count code points; texts are UTF-8. A label text that is not valid
// UTF-8 (texts may come from the server) is left as it is, and its byte index is 0.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/assets/texture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/type.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/toolkit/tweeners/tweener.h"
#include "platform/toolkit/widget.h"

namespace orlith {

class ToolkitExtend {
 public:
  ToolkitExtend() = delete;

  // The type's full name less a leading "UI", else "Engine.", else "Toolkit.".
  static std::string DefaultChildName(const engine::Type& type);

  // A new child (default name when `name` is empty) with a T: 100 x 100, the next
  // free depth under the parent, the parent's layer. None without a live parent.
  template <class T>
  static engine::Ref<T> AddWidget(engine::GameObject* parent, std::string name = {}) {
    return engine::RefCast<T>(AddWidget(parent, &T::StaticType(), std::move(name)));
  }
  // Any component type; size, depth and layer apply only to widgets.
  static engine::Ref<engine::Component> AddWidget(engine::GameObject* parent, const engine::Type* type,
                                                  std::string name = {});

  // A copy under `parent` (not live: the widget's transform's parent) named
  // "<name>(Clone)": same run-time type, layer, local position, scale and rotation,
  // and every public read-write property the widget classes declare.
  template <class T>
  static engine::Ref<T> CloneWidget(T* widget, engine::GameObject* parent) {
    return engine::RefCast<T>(CloneWidget(static_cast<toolkit::Widget*>(widget), parent));
  }
  static engine::Ref<toolkit::Widget> CloneWidget(toolkit::Widget* widget, engine::GameObject* parent);

  // Every widget on the component's object and below it, inactive ones included.
  static void SetEnable(engine::Component* widget, bool enabled);

  // Leaves the current panel, joins `panel`, and refills with its children.
  static void ChangePanel(toolkit::Widget* widget, toolkit::Panel* panel);

  // Colours (pressed) or uncolours the link under the event camera's last hit.
  static void UrlPressColor(toolkit::Label* label, engine::Color32 colour, bool pressed);
  // The text UrlPressColor writes for a hit on code point `hit` of `text`; the text
  // itself when nothing changes (no link there, past it, bad UTF-8).
  static std::string UrlPressColorText(std::string_view text, int32_t hit, engine::Color32 colour, bool pressed);

  static int32_t GetByteIndexAtPosition(const toolkit::Label* label, engine::Vector3 worldPosition, bool precise);
  // Bytes of the first `count` code points of valid UTF-8 (4 for those above U+FFFF),
  // at most the text's size; 0 for a negative count or malformed text.
  static int32_t Utf8ByteCount(std::string_view text, int32_t count);

  static void ConstraintPivot(toolkit::ScrollView* scrollView, toolkit::Pivot pivot, bool instant, bool hideInactive);
  static void MoveTo(toolkit::ScrollView* scrollView, engine::Vector3 localPosition, bool instant);

  // Restarts an enabled tweener and samples it at its start (true) or end.
  static void ResetToInit(toolkit::Tweener* tweener, bool direction);

  // Pixel values times scale, rounded halves to even.
  static void Scale(toolkit::SpriteData& sprite, engine::Vector2 scale);

  // An atlas of the textures packed into one (padding 1, at most 1024 square), one
  // record per texture in order, named after it. With trimAlpha each texture is cut
  // to its pixels of non-zero alpha, the cut margins kept as paddings; a texture
  // with no such pixel, or that cannot be read, is packed as it is.
  static engine::Ref<toolkit::Atlas> CreatAtlas(std::span<const engine::Ref<engine::Texture2D>> textures,
                                                bool trimAlpha, bool unload);
};

}  // namespace orlith
