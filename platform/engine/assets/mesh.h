// platform/engine/assets/mesh.h
#pragma once
// Meshes as data: vertices, texture coordinates, colours and triangles. Main thread
// only; the last Ref may drop on any thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/math/bounds.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"

namespace engine {

class Mesh final : public Object {
  ENGINE_OBJECT(Mesh, Object)

 public:
  static Ref<Mesh> Create(std::string name = {});

  const std::vector<Vector3>& vertices() const { return vertices_; }
  // The bounds follow (worked out when next read: fills that never read them pay nothing).
  void set_vertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    boundsStale_ = true;
    quadsKept_ = 0;
  }
  // Empty, or one per vertex. The same channel as uv 0 below, seen as 2-vectors
  // (made from it when read: fills that never read it pay nothing).
  const std::vector<Vector2>& uv() const {
    if (uvStale_) MakeUv();
    return uv_;
  }
  void set_uv(std::vector<Vector2> uv);
  // Texture coordinate channels 0..3 as 4-vectors (z and w carry extra data, as the
  // rich canvas channels do). Empty, or one per vertex. Channels outside 0..3 read
  // empty and are not written (logged).
  const std::vector<Vector4>& GetUVs(int channel) const;
  void SetUVs(int channel, std::vector<Vector4> uvs);
  // Vertex colours, empty or one per vertex. Kept as 32-bit colours: the float form
  // is converted both ways (clamped to 0..1, rounded).
  const std::vector<Color32>& colors32() const { return colors_; }
  void set_colors32(std::vector<Color32> c) {
    colors_ = std::move(c);
    quadsKept_ = 0;
  }
  std::vector<Color> colors() const;
  void set_colors(const std::vector<Color>& c);
  // Three vertex indices per triangle. False (logged, unchanged) when the count is
  // not a multiple of 3 or an index is outside the vertices.
  const std::vector<int32_t>& triangles() const { return triangles_; }
  bool set_triangles(std::vector<int32_t> t);
  // Empty, or one per vertex (not checked here: readers test the length).
  const std::vector<Vector3>& normals() const { return normals_; }
  void set_normals(std::vector<Vector3> n) {
    normals_ = std::move(n);
    quadsKept_ = 0;
  }
  int32_t vertexCount() const { return static_cast<int32_t>(vertices_.size()); }
  // The box around the vertices, local space (zero for no vertices; non-finite
  // vertices are left out). Set with the vertices, or by hand.
  const Bounds& bounds() const {
    if (boundsStale_) RecalculateBounds();
    return bounds_;
  }
  void set_bounds(const Bounds& b) {
    bounds_ = b;
    boundsStale_ = false;
  }
  void RecalculateBounds() const;
  void Clear();

  // For meshes rewritten every frame, without new storage each time: BeginWrite
  // makes every channel (positions, colours, uv 0..3) n long, clears the triangles
  // and the normals
  // and hands out the arrays, which the caller fills at once; AssignTriangles then
  // checks and copies the indices as set_triangles does.
  struct Channels {
    Vector3* vertices;
    Color32* colors;
    Vector4* uvs[4];
  };
  Channels BeginWrite(size_t n);
  bool AssignTriangles(std::span<const int32_t> t);
  // Exchanges the geometry (every channel, normals and the triangles) with another mesh.
  void SwapGeometry(Mesh& other);
  // Exchanges the geometry with the caller's arrays (each channel as long as
  // `vertices`, or empty), which get this mesh's old storage. A uv channel given
  // as null becomes `vertices` zeros (kept in place when it holds zeros already).
  // The triangles are checked as set_triangles does, unless the caller built them
  // against these vertices itself (`trianglesFit`): on a fault nothing is
  // exchanged and false is returned (logged). The normals are cleared.
  struct Arrays {
    std::vector<Vector3>& vertices;
    std::vector<Color32>& colors;
    std::vector<Vector4>* uvs[4];
    std::vector<int32_t>& triangles;
    bool trianglesFit = false;
  };
  bool SwapGeometry(const Arrays& arrays);
  // Rewrites the geometry in place as `quads` quads: positions, colours and uv 0
  // become 4 per quad, for the caller to fill at once, and the triangles 0-1-2,
  // 2-3-0 of each quad are written here. The rest ends as after a geometry swap
  // given those three channels: uv 1..3 zeros, no normals. The positions' z and
  // uv 0's z and w hold zeros (only a rewrite writes these arrays while the
  // quads are kept), so a caller writing flat quads writes x, y and u, v alone.
  // For a mesh refilled every frame with a few quads, written where the mesh
  // keeps them.
  struct QuadChannels {
    Vector3* vertices;
    Color32* colors;
    Vector4* uv0;
  };
  QuadChannels WriteQuads(size_t quads) {
    // Mostly the quads the last rewrite left, untouched since: their shape and
    // triangles stand, only the values are new.
    if (!KeepsQuads(quads)) [[unlikely]] ShapeQuads(quads);
    return RewriteKeptQuads();
  }
  // Whether the geometry is `quads` quads as the last rewrite shaped them, so
  // RewriteKeptQuads (WriteQuads without its shaping, no call) serves.
  bool KeepsQuads(size_t quads) const { return quadsKept_ == quads && quads != 0; }
  QuadChannels RewriteKeptQuads() {
    uvStale_ = true;
    boundsStale_ = true;
    return {vertices_.data(), colors_.data(), uvs_[0].data()};
  }

 protected:
  void ReleaseHeld() override;

 private:
  Mesh() = default;
  bool TrianglesFit(std::span<const int32_t> t, size_t vertexCount) const;
  void MakeUv() const;
  // Gives a channel of `sizedUvs_` its zeros, `sizedUvCount_` of them.
  void SizeZeroUvs(int channel) const;
  // After new geometry of `n` vertices whose uv channels `given` (bit c) were
  // written: the others become zeros, sized when read.
  void ZeroOtherUvs(uint8_t given, size_t n);
  // WriteQuads' lengths, zero channels and triangles, where they differ.
  void ShapeQuads(size_t quads);
  // What a quad rewrite reads and writes comes first, within the first 160 bytes
  // of the object, and the rest of a geometry swap's right after it: a canvas
  // refills its renderers' meshes every rebuild, each from cold memory.
  std::vector<Vector3> vertices_;
  std::vector<Color32> colors_;
  // The geometry is this many quads as WriteQuads shaped them (lengths, zero uv
  // 1..3, no normals, the quads' triangles); 0 once anything else wrote it.
  size_t quadsKept_ = 0;
  mutable bool uvStale_ = false;  // uv_ is to be made from uvs_[0]
  mutable bool boundsStale_ = false;
  // Bit c: uvs_[c] (only zeros) is to be sizedUvCount_ long when read. A geometry
  // swap leaves the channels it was not given so, instead of sizing them each
  // time: a canvas graphic hands over its vertices every rebuild and most never
  // read uv 2 and 3.
  uint8_t sizedUvs_ = 0;
  uint8_t zeroUvs_ = 0xF;  // bit c: uvs_[c] holds only zeros
  mutable std::vector<Vector4> uvs_[4];
  std::vector<int32_t> triangles_;
  std::vector<Vector3> normals_;
  size_t sizedUvCount_ = 0;
  mutable std::vector<Vector2> uv_;
  mutable Bounds bounds_;
};

}  // namespace engine
