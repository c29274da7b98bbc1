// platform/engine/render/rich_vertex.h
#pragma once
// IRichVerrtex: the vertex sink the shape-drawing routines write into. The canvas
// side's rich vertex list and the toolkit's geometry buffer both implement it, so
// one routine draws into either; each sink stamps its own rich parameters on the
// vertices it takes. Not thread-safe; a sink belongs to the thread filling it.

#include <cstdint>

#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"

namespace engine {

class IRichVerrtex {
 public:
  virtual ~IRichVerrtex() = default;
  // Vertices already in the sink.
  virtual int32_t currentVertCount() const = 0;
  virtual void AddRichVert(Vector3 position, Color32 color, float uvx, float uvy) = 0;
  virtual void AddRichVert(Vector3 position, Color32 color, Vector2 uv) = 0;
  // Absolute vertex indices.
  virtual void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2) = 0;
};

}  // namespace engine
