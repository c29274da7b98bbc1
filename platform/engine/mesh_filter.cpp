#include "platform/engine/mesh_filter.h"

namespace engine {

ENGINE_DEFINE_TYPE(MeshFilter, "Engine.MeshFilter", "Engine.CoreModule")

}  // namespace engine
