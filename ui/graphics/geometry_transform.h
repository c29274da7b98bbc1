// ui/graphics/geometry_transform.h
#pragma once
// TransfromVerts: a widget geometry's vertices moved by a 2-D transform, from a
// vertex offset to the end (z kept). The toolkit cannot see core's Matrix2D, so
// this sits here over the geometry's own point-map seam. Main thread only.

#include <cstdint>

#include "core/matrix2d.h"
#include "platform/toolkit/ui_geometry.h"

namespace orlith {

// A negative offset throws std::out_of_range, as the geometry's own transforms do.
void TransfromVerts(toolkit::UIGeometry& geometry, const Matrix2D& m, int32_t offset);

}  // namespace orlith
