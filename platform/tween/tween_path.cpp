/*
 * Registers the path component with its fields and reads the nodes from an object.
 */
#include "platform/tween/tween_path.h"

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace tween {

ENGINE_DEFINE_TYPE(TweenPath, "Tween.TweenPath", "Tween")

ENGINE_REFLECT(TweenPath) {
  r.Field("pathName", &TweenPath::pathName);
  r.Field("nodes", &TweenPath::nodes);
}

std::optional<std::vector<engine::Vector3>> TweenPath::NodesOf(const engine::GameObject* object) {
  if (!object || object->destroyed()) return std::nullopt;
  engine::Ref<TweenPath> path = object->GetComponent<TweenPath>();
  if (!path) return std::nullopt;
  // Returns a copy, which later changes to the path do not reach; a path without nodes gives an
  // empty list, not nullopt.
  return path->nodes;
}

}  // namespace tween
