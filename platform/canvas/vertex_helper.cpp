/*
 * Builds a vertex and index list channel by channel and passes it to a mesh, by copy in FillMesh
 * or by swap in MoveIntoMesh. Positions, colours and the first uv grow together, while the bits in
 * extras_ say which other channels are stored; a stored one must stay as long as positions_. The
 * methods that add vertices with indices take the vertex count first and offset the indices by it.
 * Readers fill in the default for a channel that is not stored.
 */
#include "platform/canvas/vertex_helper.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "platform/canvas/detail/prefetch.h"
#include "platform/engine/log.h"

namespace canvas {

namespace {

// What a channel that is not stored reads as. The loops over uv 1 to 3 use uv1 for all three,
// which holds only while the three share one default.
const UIVertex kDefault;

// Bit for bit, so a negative zero or a NaN is kept as given.
template <class T>
bool Same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// One extra channel's value at vertex i, or appended for the vertex just pushed: a
// channel not stored yet is made (the default for every vertex) only for a value
// away from the default.
template <class T>
void PutExtra(std::vector<T>& channel, uint8_t bit, uint8_t& stored, const T& value, const T& fallback,
              size_t i, size_t count, bool push) {
  if ((stored & bit) == 0) {
    if (Same(value, fallback)) return;
    // When pushing, count already includes the new vertex, because positions_ grew first. With a
    // third vertex count is 3 and i is 2, so the assign also makes the slot written below.
    channel.assign(count, fallback);
    stored |= bit;
    channel[i] = value;
  } else if (push) {
    // The stored channel is one short at this point, so a default value is appended too; skipping
    // it would shift every later vertex.
    channel.push_back(value);
  } else {
    channel[i] = value;
  }
}

}  // namespace

void VertexHelper::ClearExtras() {
  for (int c = 1; c < 4; ++c) uvs_[c].clear();
  normals_.clear();
  tangents_.clear();
  extras_ = 0;
}

void VertexHelper::StoreExtras(uint8_t bits) {
  // Channels already stored are left out, since assigning them again would wipe their values.
  const uint8_t fresh = bits & ~extras_;
  const size_t n = positions_.size();
  for (int c = 1; c < 4; ++c) {
    // The shift gives 1, 2 and 4 for c = 1, 2 and 3, which are kUv1, kUv2 and kUv3.
    if ((fresh & (kUv1 << (c - 1))) != 0) uvs_[c].assign(n, kDefault.uv1);
  }
  if ((fresh & kNormal) != 0) normals_.assign(n, kDefault.normal);
  if ((fresh & kTangent) != 0) tangents_.assign(n, kDefault.tangent);
  extras_ |= fresh;
}

// A channel named in skip gets nothing here, so the caller has to append its value itself to keep
// the lengths equal.
void VertexHelper::PushDefaultExtras(uint8_t skip) {
  const uint8_t bits = extras_ & ~skip;
  for (int c = 1; c < 4; ++c) {
    if ((bits & (kUv1 << (c - 1))) != 0) uvs_[c].push_back(kDefault.uv1);
  }
  if ((bits & kNormal) != 0) normals_.push_back(kDefault.normal);
  if ((bits & kTangent) != 0) tangents_.push_back(kDefault.tangent);
}

// Needs the vertex's position in positions_ already, as the size taken here is the length a new
// channel gets. Each call may set its own bit in extras_.
void VertexHelper::PutExtras(const UIVertex& v, size_t i, bool push) {
  const size_t n = positions_.size();
  PutExtra(uvs_[1], kUv1, extras_, v.uv1, kDefault.uv1, i, n, push);
  PutExtra(uvs_[2], kUv2, extras_, v.uv2, kDefault.uv2, i, n, push);
  PutExtra(uvs_[3], kUv3, extras_, v.uv3, kDefault.uv3, i, n, push);
  PutExtra(normals_, kNormal, extras_, v.normal, kDefault.normal, i, n, push);
  PutExtra(tangents_, kTangent, extras_, v.tangent, kDefault.tangent, i, n, push);
}

void VertexHelper::AddVert(const UIVertex& v) {
  positions_.push_back(v.position);
  colors_.push_back(v.color);
  uvs_[0].push_back(v.uv0);
  PutExtras(v, positions_.size() - 1, true);
}

void VertexHelper::AddUIVertexQuad(std::span<const UIVertex, 4> quad) {
  // Taken before the vertices go in: with 8 vertices in the list the indices become 8, 9, 10, 10,
  // 11, 8.
  int base = currentVertCount();
  for (const UIVertex& v : quad) AddVert(v);
  PushQuadIndices(base);
}

void VertexHelper::AddRectQuad(const engine::Rect& position, const engine::Rect& uv, engine::Color32 color) {
  // One growth per channel instead of one per vertex.
  const size_t base = positions_.size();
  positions_.resize(base + 4);
  colors_.resize(base + 4);
  uvs_[0].resize(base + 4);
  // The pointers are taken after all three resizes, because a resize may move the storage.
  WriteRectQuad(position, uv, color, positions_.data() + base, colors_.data() + base, uvs_[0].data() + base);
  if (extras_ != 0) {
    // Each call appends one value per stored channel, hence four calls for the four corners.
    for (int i = 0; i < 4; ++i) PushDefaultExtras();
  }
  PushQuadIndices(static_cast<int32_t>(base));
}

void VertexHelper::AddUIVertexStream(std::span<const UIVertex> vertices, std::span<const int32_t> indices) {
  int base = currentVertCount();
  for (const UIVertex& v : vertices) AddVert(v);
  for (int32_t i : indices) indices_.push_back(base + i);
  // Such indices may point past the vertices or not come in threes. The flag then stays down until
  // Clear, since the other methods only lower it.
  if (!indices.empty()) indicesFit_ = false;  // the caller's, unchecked
}

void VertexHelper::AddUIVertexTriangleStream(std::span<const UIVertex> stream) {
  // A stream of 7 gives 6. The new indices run on from base, in range and in threes, so
  // indicesFit_ need not change.
  size_t whole = stream.size() - stream.size() % 3;
  int base = currentVertCount();
  for (size_t i = 0; i < whole; ++i) AddVert(stream[i]);
  for (size_t i = 0; i < whole; ++i) indices_.push_back(base + static_cast<int32_t>(i));
}

size_t VertexHelper::CheckIndex(int i) const {
  if (i < 0 || i >= currentVertCount()) throw std::out_of_range("VertexHelper: vertex index out of range");
  return static_cast<size_t>(i);
}

void VertexHelper::PopulateUIVertex(UIVertex& v, int i) const {
  size_t k = CheckIndex(i);
  v.position = positions_[k];
  v.color = colors_[k];
  v.uv0 = uvs_[0][k];
  // A channel that is not stored is an empty vector, so its bit must be tested before it is
  // indexed.
  v.uv1 = (extras_ & kUv1) != 0 ? uvs_[1][k] : kDefault.uv1;
  v.uv2 = (extras_ & kUv2) != 0 ? uvs_[2][k] : kDefault.uv2;
  v.uv3 = (extras_ & kUv3) != 0 ? uvs_[3][k] : kDefault.uv3;
  v.normal = (extras_ & kNormal) != 0 ? normals_[k] : kDefault.normal;
  v.tangent = (extras_ & kTangent) != 0 ? tangents_[k] : kDefault.tangent;
}

void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
  size_t k = CheckIndex(i);
  positions_[k] = v.position;
  colors_[k] = v.color;
  uvs_[0][k] = v.uv0;
  // A value away from the default in a channel not stored yet makes that channel for the whole
  // list; writing a default never removes one.
  PutExtras(v, k, false);
}

std::vector<UIVertex> VertexHelper::vertices() const {
  std::vector<UIVertex> out(positions_.size());
  for (size_t i = 0; i < out.size(); ++i) PopulateUIVertex(out[i], static_cast<int>(i));
  return out;
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& out) const {
  out.clear();
  out.reserve(indices_.size());
  for (int32_t i : indices_) {
    // Indices can come from callers unchecked and PopulateUIVertex throws on a bad one, so those
    // are passed over.
    if (i >= 0 && i < currentVertCount()) PopulateUIVertex(out.emplace_back(), i);
  }
}

bool VertexHelper::FitsMesh(engine::Mesh& mesh) const {
  if (positions_.size() <= static_cast<size_t>(kMaxVertices)) return true;
  mesh.Clear();
  engine::Log::Error("Mesh can not have more than 65000 vertices");
  return false;
}

void VertexHelper::FillMesh(engine::Mesh& mesh) const {
  if (!FitsMesh(mesh)) return;
  // Written in place: a mesh filled every frame keeps its storage.
  size_t n = positions_.size();
  engine::Mesh::Channels ch = mesh.BeginWrite(n);
  if (n > 0) {
    std::copy_n(positions_.data(), n, ch.vertices);
    std::copy_n(colors_.data(), n, ch.colors);
    std::copy_n(uvs_[0].data(), n, ch.uvs[0]);
    for (int c = 1; c < 4; ++c) {
      if ((extras_ & (kUv1 << (c - 1))) != 0) {
        std::copy_n(uvs_[c].data(), n, ch.uvs[c]);
      } else {
        // The mesh's arrays are reused from fill to fill, so a channel not stored here is written
        // with defaults as well.
        std::fill_n(ch.uvs[c], n, kDefault.uv1);
      }
    }
  }
  // Indices the mesh refuses leave it empty, not holding vertices without triangles.
  if (!mesh.AssignTriangles(indices_)) mesh.Clear();
}

void VertexHelper::MoveIntoMesh(engine::Mesh& mesh) {
  if (FitsMesh(mesh)) {
    // A uv channel not stored is zeros, which the mesh keeps when it has them.
    engine::Mesh::Arrays arrays{positions_, colors_, {&uvs_[0], nullptr, nullptr, nullptr}, indices_, indicesFit_};
    for (int c = 1; c < 4; ++c) {
      if ((extras_ & (kUv1 << (c - 1))) != 0) arrays.uvs[c] = &uvs_[c];
    }
    // The swap leaves the mesh's former arrays in this list, which is why Clear has to follow
    // before anything is added.
    if (!mesh.SwapGeometry(arrays)) mesh.Clear();
  }
  Clear();
  // The storage the list got back is cold (a renderer's last vertices) and the
  // next graphic writes it: asked for now, while other work goes on.
  detail::PrefetchLines<true>(positions_.data(), 4 * sizeof(engine::Vector3));
  // The sizes are those of one quad, four vertices and six indices. Clear empties the vectors but
  // keeps their storage, so data() still points at what the next vertices will fill.
  detail::PrefetchLines<true>(colors_.data(), 4 * sizeof(engine::Color32));
  detail::PrefetchLines<true>(uvs_[0].data(), 4 * sizeof(engine::Vector4));
  detail::PrefetchLines<true>(indices_.data(), 6 * sizeof(int32_t));
}

}  // namespace canvas
