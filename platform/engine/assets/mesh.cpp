#include "platform/engine/assets/mesh.h"

#include <fmt/format.h>

#include "platform/engine/log.h"

namespace engine {

ENGINE_DEFINE_TYPE(Mesh, "Engine.Mesh", "Engine.CoreModule")

Ref<Mesh> Mesh::Create(std::string name) {
  Ref<Mesh> m(new Mesh());
  m->set_name(std::move(name));
  return m;
}

bool Mesh::set_triangles(std::vector<int32_t> t) {
  if (t.size() % 3 != 0) {
    Log::Error(fmt::format("Mesh '{}': {} triangle indices is not a multiple of 3", name(), t.size()));
    return false;
  }
  for (int32_t i : t) {
    if (i < 0 || i >= vertexCount()) {
      Log::Error(fmt::format("Mesh '{}': triangle index {} is outside the {} vertices", name(), i, vertexCount()));
      return false;
    }
  }
  triangles_ = std::move(t);
  return true;
}

void Mesh::Clear() {
  vertices_.clear();
  uv_.clear();
  colors_.clear();
  triangles_.clear();
}

void Mesh::ReleaseHeld() {
  Clear();
  vertices_.shrink_to_fit();
  uv_.shrink_to_fit();
  colors_.shrink_to_fit();
  triangles_.shrink_to_fit();
  Object::ReleaseHeld();
}

}  // namespace engine
