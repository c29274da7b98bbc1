// platform/tween/color_access.h
#pragma once
// How colour tweens reach a colour. The tween package knows no graphic or widget
// type: the layers that own them (canvas graphics, toolkit widgets) are beside it,
// so a layer above both registers one accessor per component type at start-up. A
// colour tween works on the first component of its target that an accessor serves
// (components in attach order, accessors in registration order). Main thread only.

#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/math/color.h"

namespace tween {

struct ColorAccessor {
  const engine::Type* type = nullptr;  // serves components of this type and derived ones
  std::function<engine::Color(engine::Component&)> get;
  std::function<void(engine::Component&, engine::Color)> set;
};

// Returns an id (never 0) for UnregisterColorAccessor. An accessor without a type,
// getter or setter is refused (logged, 0). Running tweens keep the accessor they
// started with.
int RegisterColorAccessor(ColorAccessor accessor);
void UnregisterColorAccessor(int id);

struct ColorTarget {
  engine::Ref<engine::Component> component;  // none when nothing on the object has a colour
  ColorAccessor accessor;
};
[[nodiscard]] ColorTarget FindColorTarget(const engine::GameObject* object);

}  // namespace tween
