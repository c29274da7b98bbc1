/*
 * Stores mesh channels as plain arrays and puts off derived work until somebody reads it. Writers
 * mark the bounds and the 2-vector view of uv 0 as stale, and the const getters rebuild them. Two
 * bit masks track which uv channels hold just zeros and which of those still need their length.
 * Writers that change the geometry reset quadsKept_, since a kept count lets the next quad rewrite
 * skip lengths, zeros and triangles.
 */
#include "platform/engine/assets/mesh.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "platform/engine/log.h"

namespace engine {

ENGINE_DEFINE_TYPE(Mesh, "Engine.Mesh", "Engine.CoreModule")

Ref<Mesh> Mesh::Create(std::string name) {
  Ref<Mesh> m(new Mesh());
  m->set_name(std::move(name));
  return m;
}

void Mesh::RecalculateBounds() const {
  bool any = false;
  Vector3 lo, hi;
  for (const Vector3& p : vertices_) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    // The first finite vertex seeds both corners; starting from zero would pull the origin into
    // the box.
    lo = any ? Vector3::Min(lo, p) : p;
    hi = any ? Vector3::Max(hi, p) : p;
    any = true;
  }
  bounds_ = Bounds();
  if (any) bounds_.SetMinMax(lo, hi);
  boundsStale_ = false;
}

std::vector<Color> Mesh::colors() const { return {colors_.begin(), colors_.end()}; }

void Mesh::set_colors(const std::vector<Color>& c) {
  quadsKept_ = 0;
  colors_.clear();
  colors_.reserve(c.size());
  for (const Color& x : c) colors_.emplace_back(x);
}

void Mesh::set_uv(std::vector<Vector2> uv) {
  quadsKept_ = 0;
  // Channel 0 now has real contents and a length of its own, so a later read must not resize it to
  // sizedUvCount_.
  sizedUvs_ &= static_cast<uint8_t>(~1u);
  uvs_[0].resize(uv.size());
  for (size_t i = 0; i < uv.size(); ++i) uvs_[0][i] = Vector4(uv[i].x, uv[i].y, 0.0f, 0.0f);
  uv_ = std::move(uv);
  uvStale_ = false;
  zeroUvs_ &= ~1u;
}

void Mesh::SizeZeroUvs(int channel) const {
  if (uvs_[channel].size() != sizedUvCount_) uvs_[channel].resize(sizedUvCount_);  // zeros, as before
}

void Mesh::MakeUv() const {
  const std::vector<Vector4>& from = GetUVs(0);
  uv_.resize(from.size());
  for (size_t i = 0; i < from.size(); ++i) uv_[i] = Vector2(from[i].x, from[i].y);
  uvStale_ = false;
}

const std::vector<Vector4>& Mesh::GetUVs(int channel) const {
  static const std::vector<Vector4> kNone;
  if (channel < 0 || channel >= 4) return kNone;
  if (sizedUvs_ & (1u << channel)) SizeZeroUvs(channel);
  return uvs_[channel];
}

void Mesh::SetUVs(int channel, std::vector<Vector4> uvs) {
  if (channel < 0 || channel >= 4) {
    Log::Error(fmt::format("Mesh '{}': uv channel {} is outside 0..3", name(), channel));
    return;
  }
  // Channel 0 is also what uv() shows, so its 2-vector copy has to be made again.
  if (channel == 0) uvStale_ = true;
  quadsKept_ = 0;
  zeroUvs_ &= static_cast<uint8_t>(~(1u << channel));
  sizedUvs_ &= static_cast<uint8_t>(~(1u << channel));
  uvs_[channel] = std::move(uvs);
}

Mesh::Channels Mesh::BeginWrite(size_t n) {
  vertices_.resize(n);
  colors_.resize(n);
  for (auto& u : uvs_) u.resize(n);
  triangles_.clear();
  normals_.clear();
  uvStale_ = true;
  boundsStale_ = true;
  zeroUvs_ = 0;  // the caller writes them
  sizedUvs_ = 0;
  quadsKept_ = 0;
  // Elements that existed before keep their old values, so the caller has to write all n. The
  // pointers hold until one of these arrays is resized, replaced or swapped.
  return {vertices_.data(), colors_.data(), {uvs_[0].data(), uvs_[1].data(), uvs_[2].data(), uvs_[3].data()}};
}

void Mesh::SwapGeometry(Mesh& other) {
  vertices_.swap(other.vertices_);
  uv_.swap(other.uv_);
  std::swap(uvStale_, other.uvStale_);
  std::swap(zeroUvs_, other.zeroUvs_);
  std::swap(sizedUvs_, other.sizedUvs_);
  std::swap(sizedUvCount_, other.sizedUvCount_);
  std::swap(quadsKept_, other.quadsKept_);
  for (int c = 0; c < 4; ++c) uvs_[c].swap(other.uvs_[c]);
  colors_.swap(other.colors_);
  normals_.swap(other.normals_);
  triangles_.swap(other.triangles_);
  // The boxes belong to the old vertices.
  boundsStale_ = other.boundsStale_ = true;
}

bool Mesh::SwapGeometry(const Arrays& a) {
  // Checked before the first swap, so a failure leaves both sides whole, and against the incoming
  // vertices, which the indices will refer to.
  if (!a.trianglesFit && !TrianglesFit(a.triangles, a.vertices.size())) return false;
  const size_t n = a.vertices.size();
  vertices_.swap(a.vertices);
  colors_.swap(a.colors);
  uint8_t given = 0;
  for (int c = 0; c < 4; ++c) {
    if (a.uvs[c]) {
      uvs_[c].swap(*a.uvs[c]);
      given |= static_cast<uint8_t>(1u << c);
    }
  }
  ZeroOtherUvs(given, n);
  triangles_.swap(a.triangles);
  normals_.clear();
  uvStale_ = true;
  boundsStale_ = true;
  quadsKept_ = 0;
  return true;
}

void Mesh::ZeroOtherUvs(uint8_t given, size_t n) {
  // A channel that held other values loses them now.
  const auto others = static_cast<uint8_t>(~given & 0xFu);
  // With given = 1 and zeroUvs_ = 0b1010, others is 0b1110 and nonZero is 0b0100, so just channel
  // 2 is emptied. Both masks then end as 0b1110, and the storage of channels 1 and 3 is left
  // untouched.
  if (const auto nonZero = static_cast<uint8_t>(others & ~zeroUvs_)) {
    for (int c = 0; c < 4; ++c) {
      if (nonZero & (1u << c)) uvs_[c].clear();
    }
  }
  zeroUvs_ = static_cast<uint8_t>((zeroUvs_ & ~given) | others);
  sizedUvs_ = others;
  sizedUvCount_ = n;
}

void Mesh::ShapeQuads(size_t quads) {
  const size_t n = 4 * quads;
  // Zeros in the lanes a flat quad's writer leaves alone.
  vertices_.assign(n, Vector3());
  colors_.resize(n);
  uvs_[0].assign(n, Vector4());
  triangles_.resize(6 * quads);
  static constexpr int32_t kQuad[6] = {0, 1, 2, 2, 3, 0};
  int32_t* t = triangles_.data();
  for (size_t q = 0; q < quads; ++q, t += 6) {
    // Quad 1 starts at vertex 4, which gives 4, 5, 6, 6, 7, 4.
    for (int k = 0; k < 6; ++k) t[k] = kQuad[k] + static_cast<int32_t>(4 * q);
  }
  normals_.clear();
  ZeroOtherUvs(1, n);
  quadsKept_ = quads;
}

bool Mesh::TrianglesFit(std::span<const int32_t> t, size_t vertexCount) const {
  if (t.size() % 3 != 0) {
    Log::Error(fmt::format("Mesh '{}': {} triangle indices is not a multiple of 3", name(), t.size()));
    return false;
  }
  const uint32_t n = static_cast<uint32_t>(vertexCount);
  for (int32_t i : t) {
    // The cast folds both range tests into one: -1 becomes 4294967295 and fails like an index that
    // is too large.
    if (static_cast<uint32_t>(i) >= n) {
      Log::Error(fmt::format("Mesh '{}': triangle index {} is outside the {} vertices", name(), i, vertexCount));
      return false;
    }
  }
  return true;
}

bool Mesh::AssignTriangles(std::span<const int32_t> t) {
  if (!TrianglesFit(t, vertices_.size())) return false;
  triangles_.assign(t.begin(), t.end());
  quadsKept_ = 0;
  return true;
}

bool Mesh::set_triangles(std::vector<int32_t> t) {
  if (t.size() % 3 != 0) {
    Log::Error(fmt::format("Mesh '{}': {} triangle indices is not a multiple of 3", name(), t.size()));
    return false;
  }
  for (int32_t i : t) {
    // Measured against the vertices held now, so new vertices have to be set before the triangles
    // that use them.
    if (i < 0 || i >= vertexCount()) {
      Log::Error(fmt::format("Mesh '{}': triangle index {} is outside the {} vertices", name(), i, vertexCount()));
      return false;
    }
  }
  triangles_ = std::move(t);
  quadsKept_ = 0;
  return true;
}

void Mesh::Clear() {
  vertices_.clear();
  uv_.clear();
  uvStale_ = false;
  for (auto& u : uvs_) u.clear();
  colors_.clear();
  normals_.clear();
  triangles_.clear();
  bounds_ = Bounds();
  boundsStale_ = false;
  // Empty channels count as zeros, so the next geometry swap needn't clear them.
  zeroUvs_ = 0xF;
  sizedUvs_ = 0;
  quadsKept_ = 0;
}

void Mesh::ReleaseHeld() {
  // Clearing keeps the capacity for refills; the shrink requests after it ask for the memory
  // itself to be given back.
  Clear();
  vertices_.shrink_to_fit();
  uv_.shrink_to_fit();
  for (auto& u : uvs_) u.shrink_to_fit();
  colors_.shrink_to_fit();
  normals_.shrink_to_fit();
  triangles_.shrink_to_fit();
  Object::ReleaseHeld();
}

}  // namespace engine
