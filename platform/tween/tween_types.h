// platform/tween/tween_types.h
#pragma once
// Registers the tween package's classes, so scene files and lookups by class name
// find them. Call once at start-up (tests call it in their set-up).

namespace tween {

void EnsureTweenTypes();

}  // namespace tween
