// ui/detail/class_instance.h
#pragma once
// The one scene instance of a class-wide component (status bar, message box): a new
// one replaces a live one, with a warning naming both. Main thread only.

#include <string_view>

#include "core/composite_format.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/value.h"

namespace orlith::detail {

// Makes self the instance held in slot. A different live one is logged through
// pattern ({0} the old, {1} the new) and handed to drop first. False when self
// already was the instance.
template <class T, class Drop>
bool TakeInstance(engine::Ref<T>& slot, T* self, std::string_view pattern, Drop drop) {
  T* old = slot.Get();
  if (old == self) return false;
  if (old) {
    const engine::Value args[] = {engine::Value(static_cast<engine::Object*>(old)),
                                  engine::Value(static_cast<engine::Object*>(self))};
    engine::Log::Warning(FormatComposite(pattern, args));
    drop(old);
  }
  slot = engine::Ref<T>(self);
  return true;
}

// Sets the instance's object active or not. An instance that wakes while its object
// is being activated (a template's copy waking) cannot change that object then: the
// change waits for the next-frame pass, where the last one asked counts. An
// immediate change drops a waiting one.
void SetInstanceActive(engine::GameObject* go, bool active);

}  // namespace orlith::detail
