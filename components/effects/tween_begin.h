// components/effects/tween_begin.h
#pragma once
// TweenBegin<T>: the generic start of a toolkit tween of kind T on an object, for the
// effect functions. It finds the object's tween of kind T outside any tween group (or
// adds one), sets it to play once over `duration` after `delay`, gives it the default
// curve when it has none, clears its finish receiver and enables it. Unlike the
// toolkit's own Begin, the progress, direction and finish list stay as they are.

#include <string>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/toolkit/rect_base.h"
#include "platform/toolkit/tweeners/tweener.h"

namespace orlith {

template <class T>
T* TweenBegin(engine::GameObject* go, float duration, float delay) {
  if (!go || go->destroyed()) return nullptr;
  std::vector<engine::Ref<T>> all;
  go->GetComponents<T>(all);
  T* tween = nullptr;
  for (const engine::Ref<T>& t : all) {
    if (t.Live() && t->tweenGroup == 0) {
      tween = t.Get();
      break;
    }
  }
  if (!tween) tween = go->AddComponent<T>().Get();
  if (!tween) {
    engine::Log::Error("Unable to add " + std::string(T::StaticType().Name()) + " to " + toolkit::GetHierarchy(go));
    return nullptr;
  }
  tween->delay = delay;
  tween->duration = duration;
  tween->style = toolkit::Tweener::Style::Once;
  if (tween->animationCurve.length() == 0) tween->animationCurve = toolkit::Tweener::DefaultCurve();
  tween->eventReceiver = nullptr;
  tween->callWhenFinished.clear();
  tween->set_enabled(true);
  return tween;
}

}  // namespace orlith
