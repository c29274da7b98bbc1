// platform/canvas/vertex_helper.h
#pragma once
// VertexHelper: the vertex list graphics populate. Vertices carry a position, a
// Color32, four 4-vector texture channels, a normal and a tangent; the index list
// holds three entries per triangle and is open to subclasses that append indices
// of their own. FillMesh refuses a list over kMaxVertices (logged, empty mesh).
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "platform/engine/assets/mesh.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace canvas {

struct UIVertex {
  engine::Vector3 position;
  engine::Color32 color = engine::Color32(255, 255, 255, 255);
  engine::Vector4 uv0, uv1, uv2, uv3;
  engine::Vector3 normal{0, 0, -1};
  engine::Vector4 tangent{1, 0, 0, -1};
};

class VertexHelper {
 public:
  static constexpr int kMaxVertices = 65000;

  VertexHelper() = default;
  virtual ~VertexHelper() = default;

  // Inline: a rebuild clears the shared list more than once, mostly when it is
  // empty already.
  void Clear() {
    positions_.clear();
    colors_.clear();
    uvs_[0].clear();
    indices_.clear();
    indicesFit_ = true;
    if (extras_ != 0) ClearExtras();
  }
  int currentVertCount() const { return static_cast<int>(positions_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }

  void AddVert(const UIVertex& v);
  void AddVert(engine::Vector3 position, engine::Color32 color, engine::Vector4 uv0) {
    positions_.push_back(position);
    colors_.push_back(color);
    uvs_[0].push_back(uv0);
    if (extras_ != 0) PushDefaultExtras();
  }
  void AddTriangle(int i0, int i1, int i2) {
    const auto n = static_cast<uint32_t>(positions_.size());
    indicesFit_ &= static_cast<uint32_t>(i0) < n && static_cast<uint32_t>(i1) < n && static_cast<uint32_t>(i2) < n;
    indices_.push_back(i0);
    indices_.push_back(i1);
    indices_.push_back(i2);
  }
  // Four corners (v0..v3 around the quad): two triangles 0-1-2, 2-3-0.
  void AddUIVertexQuad(std::span<const UIVertex, 4> quad);
  // The same for a rectangle of one colour: bottom-left, top-left, top-right and
  // bottom-right of `position`, showing the same corners of `uv`.
  void AddRectQuad(const engine::Rect& position, const engine::Rect& uv, engine::Color32 color);
  // That quad's four vertices, written into arrays of four.
  static void WriteRectQuad(const engine::Rect& position, const engine::Rect& uv, engine::Color32 color,
                            engine::Vector3* positions, engine::Color32* colors, engine::Vector4* uvs) {
    const float x0 = position.xMin(), y0 = position.yMin(), x1 = position.xMax(), y1 = position.yMax();
    const float u0 = uv.xMin(), v0 = uv.yMin(), u1 = uv.xMax(), v1 = uv.yMax();
    positions[0] = {x0, y0, 0}, positions[1] = {x0, y1, 0}, positions[2] = {x1, y1, 0}, positions[3] = {x1, y0, 0};
    colors[0] = colors[1] = colors[2] = colors[3] = color;
    uvs[0] = {u0, v0, 0, 0}, uvs[1] = {u0, v1, 0, 0}, uvs[2] = {u1, v1, 0, 0}, uvs[3] = {u1, v0, 0, 0};
  }
  // The same corners into arrays whose positions' z and uvs' z and w hold zeros
  // already (a mesh's kept quads, which a graphic writes its quad straight into):
  // x, y and u, v alone, each corner as one pair (the far corner's sums are the ones
  // xMax and yMax make, bit for bit).
  static void WriteRectQuadOverZeros(const engine::Rect& position, const engine::Rect& uv, engine::Color32 color,
                                     engine::Vector3* positions, engine::Color32* colors, engine::Vector4* uvs) {
    WriteCornerPairs(position, positions, sizeof(engine::Vector3));
    WriteCornerPairs(uv, uvs, sizeof(engine::Vector4));
    // As one word: the bytes one at a time make the compiler assemble them.
    uint32_t word;
    std::memcpy(&word, &color, sizeof word);
    for (int i = 0; i < 4; ++i) std::memcpy(static_cast<void*>(colors + i), &word, sizeof word);
  }
  // Vertices with their own indices (relative to the first vertex added here).
  void AddUIVertexStream(std::span<const UIVertex> vertices, std::span<const int32_t> indices);
  // Unindexed triangles, three vertices each (a partial last one is dropped).
  void AddUIVertexTriangleStream(std::span<const UIVertex> stream);
  // The content as a flat triangle stream, shared vertices repeated.
  void GetUIVertexStream(std::vector<UIVertex>& out) const;

  // Out of range: std::out_of_range.
  void PopulateUIVertex(UIVertex& v, int i) const;
  void SetUIVertex(const UIVertex& v, int i);
  std::vector<UIVertex> vertices() const;

  // Replaces the mesh's content with this list; over kMaxVertices the mesh is
  // left empty and an error logged.
  void FillMesh(engine::Mesh& mesh) const;
  // The same, handing the list's arrays to the mesh instead of copying them; the
  // list is left empty, holding the mesh's old storage for its next vertices.
  void MoveIntoMesh(engine::Mesh& mesh);

 protected:
  // The extra channels, one bit each in `extras_`.
  enum ExtraChannel : uint8_t { kUv1 = 1, kUv2 = 2, kUv3 = 4, kNormal = 8, kTangent = 16 };

  // The index list, for a subclass that edits it: from then on until the next
  // Clear the indices are checked when handed over.
  std::vector<int32_t>& editIndices() {
    indicesFit_ = false;
    return indices_;
  }
  // The two triangles 0-1-2, 2-3-0 of the quad whose four vertices start at `first`.
  void AddQuadIndices(int32_t first) {
    indicesFit_ &= first >= 0 && static_cast<int64_t>(first) + 3 < static_cast<int64_t>(positions_.size());
    PushQuadIndices(first);
  }

  // Stores the channels of `bits` from now on, the defaults for the vertices before.
  void StoreExtras(uint8_t bits);
  // Appends the defaults to every stored extra channel outside `skip`, for a vertex
  // just pushed.
  void PushDefaultExtras(uint8_t skip = 0);

  // Kept as the mesh's channels, so a fill hands them over whole. An extra channel
  // (uv 1..3, normal, tangent) is stored only once a vertex differs from its default
  // there, each on its own: until then every vertex has the default, and most
  // graphics set none or one of them. A channel not stored is empty.
  std::vector<engine::Vector3> positions_;
  std::vector<engine::Color32> colors_;
  std::vector<engine::Vector4> uvs_[4];
  std::vector<engine::Vector3> normals_;
  std::vector<engine::Vector4> tangents_;
  uint8_t extras_ = 0;  // the stored extra channels

 private:
  // A rectangle's corners (bottom-left, top-left, top-right, bottom-right) as x, y
  // pairs at the start of four records `stride` bytes apart.
  static void WriteCornerPairs(const engine::Rect& r, void* out, size_t stride) {
    typedef float Pair __attribute__((vector_size(8)));
    Pair low, size;
    std::memcpy(&low, &r.x, sizeof low);
    std::memcpy(&size, &r.width, sizeof size);
    const Pair high = low + size;
    const Pair lowHigh = __builtin_shufflevector(low, high, 0, 3), highLow = __builtin_shufflevector(high, low, 0, 3);
    auto* at = static_cast<unsigned char*>(out);
    std::memcpy(at, &low, sizeof low);
    std::memcpy(at + stride, &lowHigh, sizeof lowHigh);
    std::memcpy(at + 2 * stride, &high, sizeof high);
    std::memcpy(at + 3 * stride, &highLow, sizeof highLow);
  }

  std::vector<int32_t> indices_;
  // Every index was added here against the vertices already added (in range, three
  // a triangle), so the mesh need not check them again.
  bool indicesFit_ = true;
  // AddQuadIndices for four vertices this list has just added.
  void PushQuadIndices(int32_t first) {
    const int32_t quad[6] = {first, first + 1, first + 2, first + 2, first + 3, first};
    indices_.insert(indices_.end(), std::begin(quad), std::end(quad));
  }
  void ClearExtras();
  size_t CheckIndex(int i) const;
  // False, with the mesh emptied and an error logged, over kMaxVertices.
  bool FitsMesh(engine::Mesh& mesh) const;
  // Stores the vertex's extra channels at i, or appends them for the vertex just
  // pushed (making a channel on its first non-default).
  void PutExtras(const UIVertex& v, size_t i, bool push);
};

}  // namespace canvas
