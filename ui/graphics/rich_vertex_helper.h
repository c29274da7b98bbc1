// ui/graphics/rich_vertex_helper.h
#pragma once
// RichVertexHelper: the canvas vertex list that stamps the rich shader's channels
// (rich_encoding.h) on every vertex it takes: uv0.zw = slice-and-grey and rounding,
// uv1 = the UV region, with the parameters current at the moment of the add, so a
// routine may change them between the parts of one mesh. The drawing routines
// write into it through IRichVerrtex. Main thread only.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/canvas/vertex_helper.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/render/rich_vertex.h"

namespace orlith {

class RichVertexHelper : public canvas::VertexHelper, public engine::IRichVerrtex {
 public:
  static const engine::Vector4 _DefaultTangent;
  static const engine::Vector3 _DefaultNormal;

  float mSliceAndGray = 0;
  float mRound = 0;
  engine::Vector4 mUVRegion;

  // Final and inline, so the drawing routines templated over the sink write
  // without a virtual call.
  int32_t currentVertCount() const final { return VertexHelper::currentVertCount(); }
  [[gnu::always_inline]] void AddRichVert(engine::Vector3 position, engine::Color32 color, float u, float v) final {
    Append(position, color, u, v);
  }
  [[gnu::always_inline]] void AddRichVert(engine::Vector3 position, engine::Color32 color, engine::Vector2 uv) final {
    Append(position, color, uv.x, uv.y);
  }
  [[gnu::always_inline]] void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2) final {
    VertexHelper::AddTriangle(idx0, idx1, idx2);
  }
  // Every entry plus offset; nothing for an empty list.
  void AddTriangles(std::span<const int32_t> triangles, int32_t offset);
  // Four vertices of one colour and the triangles (0, 1, 2) and (2, 3, 0) over
  // them: the same list as four AddRichVert and two AddTriangle, in one go.
  void AddRichQuad(const std::array<engine::Vector3, 4>& positions, engine::Color32 color, const std::array<engine::Vector2, 4>& uvs);

  // Throws std::invalid_argument("texID must < 9") for a slot of 10 or more, with
  // nothing changed; a negative slot counts as 0.
  void SetRichParam(int32_t texID, float gray, float round, engine::Rect uvRect, int32_t uvWrapMode);
  // The short form: region (0, 0, 1, 1), rounding -1, no wrap part.
  void SetRichParam(int32_t texID, float gray);
  // Re-stamps the content, read as a flat triangle stream, with the current
  // parameters (shared vertices come back repeated).
  void WriteRichParam();

 private:
  // The index list of the base, for routines that append indices in bulk.
  std::vector<int32_t>& _Indices() { return editIndices(); }
  [[gnu::always_inline]] void Append(engine::Vector3 position, engine::Color32 color, float u, float v) {
    if ((extras_ & kUv1) == 0) StoreExtras(kUv1);
    positions_.push_back(position);
    colors_.push_back(color);
    uvs_[0].push_back({u, v, mSliceAndGray, mRound});
    uvs_[1].push_back(mUVRegion);  // the region lives in uv1; the other extras stay defaults
    if (extras_ != kUv1) PushDefaultExtras(kUv1);
  }
};

}  // namespace orlith
