// platform/engine/mesh_filter.h
#pragma once
// MeshFilter: the component that names a scene object's mesh. Declared so callbacks
// can carry one (the toolkit's draw-call creation notice); it holds nothing yet.

#include "platform/engine/component.h"

namespace engine {

class MeshFilter final : public Component {
  ENGINE_OBJECT(MeshFilter, Component)
};

}  // namespace engine
