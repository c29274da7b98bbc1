/*
 * Sets a texture offset from the absolute game time on every frame, with no sum of its own, so
 * objects of equal speed stay in phase and one enabled again jumps to where it would have been.
 */
#include "game/effects/scroll_uv.h"

#include "platform/engine/assets/material.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace orlith {

ENGINE_DEFINE_TYPE(ScrollUV, "ScrollUV", "Game")

ENGINE_REFLECT(ScrollUV) {
  r.Field("scrollSpeed_X", &ScrollUV::scrollSpeed_X);
  r.Field("scrollSpeed_Y", &ScrollUV::scrollSpeed_Y);
  r.Field("_renderer", &ScrollUV::_renderer, engine::Visibility::Private);
}

void ScrollUV::Start() {
  _renderer = gameObject()->GetComponent<engine::Renderer>();
  if (!_renderer.Live()) set_enabled(false);
}

void ScrollUV::Update() {
  if (!_renderer.Live()) return;  // removed after the start
  const engine::Ref<engine::Material> material = _renderer->material();
  if (!material.Live()) return;
  // At 3 s a speed of 0.5 gives 1.5, which looks like 0.5 on a repeating texture.
  const float t = engine::Time::time();
  material->set_mainTextureOffset({t * scrollSpeed_X, t * scrollSpeed_Y});
}

}  // namespace orlith
