/*
 * Hands the geometry a callback that maps each point it visits through m.
 */
#include "ui/graphics/geometry_transform.h"

namespace orlith {

void TransfromVerts(toolkit::UIGeometry& geometry, const Matrix2D& m, int32_t offset) {
  geometry.TransformVertsWith([&m](engine::Vector3 v) { return m.MultiplyPoint2x3(v); }, offset);
}

}  // namespace orlith
