/*
 * Appends quads and index runs in bulk to the canvas vertex list and keeps the rich parameters
 * that later adds stamp on their vertices. SetRichParam affects only vertices added after it;
 * WriteRichParam applies the current values to those already there.
 */
#include "ui/graphics/rich_vertex_helper.h"

#include <iterator>

#include <vector>

#include "platform/engine/render/rich_encoding.h"

namespace orlith {

const engine::Vector4 RichVertexHelper::_DefaultTangent{1, 0, 0, -1};
const engine::Vector3 RichVertexHelper::_DefaultNormal{0, 0, -1};

void RichVertexHelper::AddTriangles(std::span<const int32_t> triangles, int32_t offset) {
  std::vector<int32_t>& indices = _Indices();
  if (offset == 0) {
    indices.insert(indices.end(), triangles.begin(), triangles.end());
    return;
  }
  for (int32_t i : triangles) indices.push_back(i + offset);
}

void RichVertexHelper::AddRichQuad(const std::array<engine::Vector3, 4>& positions, engine::Color32 color,
                                   const std::array<engine::Vector2, 4>& uvs) {
  if ((extras_ & kUv1) == 0) StoreExtras(kUv1);
  // Read before the arrays grow, as the quad's indices start at this vertex.
  const int32_t first = currentVertCount();
  positions_.insert(positions_.end(), positions.begin(), positions.end());
  colors_.insert(colors_.end(), 4, color);
  for (const engine::Vector2& uv : uvs) uvs_[0].push_back({uv.x, uv.y, mSliceAndGray, mRound});
  uvs_[1].insert(uvs_[1].end(), 4, mUVRegion);
  // Extras other than uv1 that are in use get four defaults, so their arrays stay as long as
  // positions_.
  if (extras_ != kUv1) {
    for (int i = 0; i < 4; ++i) PushDefaultExtras(kUv1);
  }
  AddQuadIndices(first);
}

void RichVertexHelper::SetRichParam(int32_t texID, float gray, float round, engine::Rect uvRect,
                                    int32_t uvWrapMode) {
  mSliceAndGray = engine::rich::SliceAndGray(texID, gray, uvWrapMode);  // throws before any change
  mUVRegion = {uvRect.x, uvRect.y, uvRect.width, uvRect.height};
  mRound = round;
}

void RichVertexHelper::SetRichParam(int32_t texID, float gray) {
  mSliceAndGray = engine::rich::SliceAndGray(texID, gray);
  mUVRegion = {0, 0, 1, 1};
  mRound = -1;
}

void RichVertexHelper::WriteRichParam() {
  if (currentVertCount() == 0) return;
  std::vector<canvas::UIVertex> stream;
  // The stream is a copy, so the list can be cleared and refilled from it. A quad of 4 vertices
  // and 6 indices comes back as 6 vertices.
  GetUIVertexStream(stream);
  for (canvas::UIVertex& v : stream) {
    v.uv0.z = mSliceAndGray;
    v.uv0.w = mRound;
    v.uv1 = mUVRegion;
  }
  Clear();
  AddUIVertexTriangleStream(stream);
}

}  // namespace orlith
