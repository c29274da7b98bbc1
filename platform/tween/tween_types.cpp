/*
 * Hands the three component types to the engine in one call; a new one joins that list.
 */
#include "platform/tween/tween_types.h"

#include "platform/engine/type.h"
#include "platform/tween/sequence.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_path.h"

namespace tween {

void EnsureTweenTypes() { engine::EnsureRegistered<Tween, TweenPath, Sequence>(); }

}  // namespace tween
