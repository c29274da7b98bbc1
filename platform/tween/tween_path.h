// platform/tween/tween_path.h
#pragma once
// TweenPath: path nodes authored on a scene object for scripts to read (3-vectors
// in the order given). Its fields are serialised, so scene files and copies carry
// them. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math/vector.h"

namespace tween {

class TweenPath final : public engine::Component {
  ENGINE_OBJECT(TweenPath, engine::Component)

 public:
  TweenPath() = default;

  // The nodes of the object's first path, or nullopt without a path or object.
  static std::optional<std::vector<engine::Vector3>> NodesOf(const engine::GameObject* object);

  std::string pathName;
  std::vector<engine::Vector3> nodes;
};

}  // namespace tween
