// ui/graphics/ui_particle_mesh.cpp
// UIParticle's geometry: the UV table of its frames and one quad (facing or
// stretched) or one mesh copy per living particle in the rich vertex list.

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "platform/canvas/vertex_helper.h"
#include "platform/engine/log.h"
#include "ui/graphics/ui_particle.h"

namespace orlith {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

// Builds the emitter's drawn geometry from the current particle list. Changes of texture, flip or
// packed page mark the frame table stale by setting mUVLength to -1, and OnPopulateMesh has GenUV
// rebuild it before any corner is read. Each particle is taken from relative into local space and
// written as a stretched quad, a copy of the mesh or a facing quad, chosen in that order. Filling
// stops at the vertex helper's limit, and particles whose numbers are not finite are left out.
constexpr int32_t kMaxMeshVertices = 6499;
// More frames than this (a template's tile counts) make no table: nothing is drawn.
constexpr int64_t kMaxFrames = 65536;

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The corners of a tile in page coordinates when packed.
void LayRow(std::array<Vector2, 4>& row, UIFlip flip, float uMin, float vMin, float uMax, float vMax,
            const Matrix2D* pack) {
  Vector2 corners[4];
  FlipCorners(flip, uMin, vMin, uMax, vMax, corners);
  for (int c = 0; c < 4; ++c) row[c] = pack ? pack->MultiplyPoint2x3(corners[c]) : corners[c];
}

}  // namespace

void UIParticle::set_texture(engine::Ref<engine::Texture> texture) {
  // Compared before the store, because the argument is moved from there.
  const bool changed = mTex.Raw() != texture.Raw();
  StoreTexture(mTex, std::move(texture));
  if (changed) mUVLength = -1;
}

void UIParticle::set_flip(UIFlip value) {
  if (mFlip == value) return;
  mFlip = value;
  MarkVerticesDirty();
}

void UIParticle::FlipHorizontal(bool withChild) {
  // Indexed by the number of the current flip, so the entries must follow UIFlip's numbering; a
  // value outside 0..5 is left as it is.
  static constexpr UIFlip kMirror[] = {UIFlip::Horizontally, UIFlip::Right, UIFlip::Left,
                                       UIFlip::Nothing,      UIFlip::Both,  UIFlip::Vertically};
  const auto i = static_cast<int32_t>(mFlip);
  if (i >= 0 && i <= 5) mFlip = kMirror[i];
  if (withChild) EachChild([](UIParticle& e) { e.FlipHorizontal(true); });
}

void UIParticle::MarkVerticesDirty() {
  SetVerticesDirty();
  // Dirty vertices alone would refill the mesh from the old corners, as the flip is baked into the
  // table.
  mUVLength = -1;
}

void UIParticle::OnPackTexture(int32_t texId, const Matrix2D& m2d) {
  RichGraphic::OnPackTexture(texId, m2d);
  mUVLength = -1;  // the corners move into (or out of) the page
}

void UIParticle::GenUV() {
  mUVLength = 0;
  const Matrix2D* pack = hasPacked() ? &mPackMatrix : nullptr;
  if (hasFrameAnimation) {
    // Multiplied in 64 bits: 70000 x 70000 tiles would overflow int32 before the limit could be
    // checked.
    const int64_t frames = mTilesX < 1 || mTilesY < 1 ? 0 : static_cast<int64_t>(mTilesX) * mTilesY;
    mUVLength = frames <= kMaxFrames ? static_cast<int32_t>(frames) : 0;
    if (mUVLength > 0) {
      // The table only grows, so mUVLength, not mUV.size(), tells how many rows are valid.
      if (mUV.size() < static_cast<size_t>(mUVLength)) mUV.resize(static_cast<size_t>(mUVLength));
      const float tx = static_cast<float>(mTilesX), ty = static_cast<float>(mTilesY);
      for (int32_t i = 0; i < mTilesY; ++i) {
        for (int32_t j = 0; j < mTilesX; ++j) {
          // Frames count from the top row while v grows upwards. With 4 x 2 tiles, frame 1 (i 0, j
          // 1) covers u 0.25..0.5 and v 0.5..1, and frame 5 (i 1, j 1) lies right below it at v
          // 0..0.5.
          const float vMin = (1 / ty) * (ty - 1 - static_cast<float>(i));
          const float vMax = 1 / ty + vMin;
          const float uMin = (1 / tx) * static_cast<float>(j);
          const float uMax = 1 / tx + uMin;
          LayRow(mUV[static_cast<size_t>(i * mTilesX + j)], mFlip, uMin, vMin, uMax, vMax, pack);
        }
      }
    }
  } else {
    mUVLength = 1;
    if (mUV.empty()) mUV.resize(1);
    LayRow(mUV[0], mFlip, 0, 0, 1, 1, pack);
  }
  // An empty table would give -1 here, an upper bound below the lower one, which std::clamp does
  // not allow. When a table shrinks from 8 frames to 4, a particle on frame 6 moves to 3.
  const int32_t last = std::max(mUVLength - 1, 0);
  for (Particle& p : mParticles) p.mAnimatedFrame = std::clamp(p.mAnimatedFrame, 0, last);
}

void UIParticle::OnPopulateMesh(RichVertexHelper& vh) {
  vh.Clear();
  if (mParticles.empty() || !drawnTexture()) return;
  if (mUVLength < 0) GenUV();
  // Zero means the table was built and holds no frames, so it is not rebuilt on each fill as -1
  // would be.
  if (mUVLength <= 0) return;

  const engine::Mesh* shape = mesh();
  if (shape && (shape->vertexCount() < 1 || shape->vertexCount() > kMaxMeshVertices)) return;
  const int32_t perParticle = shape ? shape->vertexCount() : 4;
  const engine::Color g = color();
  const Vector3 e = transform()->eulerAngles();
  // The facing turn Euler(-e.x, -e.y, -rotation - e.z) is Euler(-e.x, -e.y, -e.z)
  // after a turn about z by -rotation (z turns first): the emitter's part once, the
  // particle's own half-angle per particle.
  const Quaternion facing = Quaternion::Euler(-e.x, -e.y, -e.z);
  // A turn by an angle about z is the quaternion (0, 0, sin, cos) of half that angle, hence the
  // halved degree factor.
  constexpr float kHalfDeg = engine::Mathf::Deg2Rad * 0.5f;
  const engine::Rect rect = GetPixelAdjustedRect();
  const float w = rect.width, h = rect.height;
  const std::vector<Vector2>* meshUV = shape ? &shape->uv() : nullptr;

  for (const Particle& p : mParticles) {
    // Checked before anything is written, so a particle is drawn whole or not at all.
    if (vh.currentVertCount() + perParticle > canvas::VertexHelper::kMaxVertices) {
      // The canvas would drop the whole list; the particles past it are left out.
      if (!vertexLimitLogged_) {
        vertexLimitLogged_ = true;
        engine::Log::Warning("UIParticle " + gameObject()->name() + ": particles past " +
                             std::to_string(canvas::VertexHelper::kMaxVertices) + " vertices are not drawn");
      }
      break;
    }
    // Particles are stored in relative space, while the vertices are local to this graphic.
    const Vector3 local = mR2L.MultiplyPoint3x4(p.position);
    const Vector3& orbit = p.animatedOrbital;
    const bool orbits = orbit.x != 0 || orbit.y != 0 || orbit.z != 0;
    // The orbital angles turn the particle about the local origin, not about its own centre.
    const Vector3 at = orbits ? Quaternion::Euler(orbit) * local : local;
    const float size = p.mSize * p.mAnimatedSize;
    const Vector3 scale(size, size, size);
    // Tested before the first vertex is added, so a skipped particle leaves no partial quad or
    // mesh behind.
    if (!Finite(at) || !std::isfinite(size) || !std::isfinite(p.mRotation)) continue;
    const engine::Color32 c(g * (p.color * p.animatedColor));
    const std::array<Vector2, 4>& uv = mUV[static_cast<size_t>(std::clamp(p.mAnimatedFrame, 0, mUVLength - 1))];

    if (isStretched) {
      const Vector3 v = p.velocity + p.animatedVelocity;
      const float len = v.magnitude();
      // A particle almost at rest gets a zero direction rather than a division by nearly zero.
      const Vector3 dir = len > 0.00001f ? v / len : Vector3();
      const float planar = std::sqrt(v.x * v.x + v.y * v.y);
      // The velocity turned a quarter in the xy plane: (3, 4, 0) gives (-0.8, 0.6, 0). Motion
      // purely along z has no such side, so its quad has no width.
      const Vector3 side = planar > 0.00001f ? Vector3(-v.y, v.x, 0) / planar : Vector3();
      const Vector3 half = side * (h / 2);
      // For velocity (3, 4, 0), w 10, lengthScale 2 and speedScale 0.5 this is (12, 16, 0) + (1.5,
      // 2, 0) = (13.5, 18, 0). The quad starts at the particle and extends by this much, times its
      // size.
      const Vector3 reach = dir * (w * lengthScale) + v * speedScale;
      if (!Finite(reach)) continue;
      auto place = [&](Vector3 corner) { return at + Vector3::Scale(corner, scale); };
      vh.AddRichQuad({place(-half), place(half), place(reach + half), place(reach - half)}, c, uv);
      continue;
    }
    // A rotation of 90 degrees makes this about -0.785, so the z and w parts become -0.707 and
    // 0.707.
    const float turn = -p.mRotation * kHalfDeg;
    const Quaternion r = facing * Quaternion(0, 0, std::sin(turn), std::cos(turn));
    if (shape) {
      const Matrix4x4 t = Matrix4x4::TRS(at, r, scale);
      // Taken before the vertices are added: the mesh's indices count from 0 and need this copy's
      // first vertex as their base.
      const int32_t first = vh.currentVertCount();
      Matrix2D u;
      // Fits the mesh's 0..1 UVs into the frame's tile through two opposite corners. With uv[0] at
      // (0.25, 0.5) and uv[2] at (0.5, 1), a mesh UV of (1, 0.5) lands on (0.5, 0.75).
      u.SetTS(uv[0], uv[2] - uv[0]);
      const std::vector<Vector3>& vertices = shape->vertices();
      for (size_t i = 0; i < vertices.size(); ++i) {
        // A UV list shorter than the vertices reads (0, 0).
        const Vector2 meshAt = i < meshUV->size() ? (*meshUV)[i] : Vector2();
        vh.AddRichVert(t.MultiplyPoint3x4(vertices[i]), c, u.MultiplyPoint2x3(meshAt));
      }
      vh.AddTriangles(std::span<const int32_t>(shape->triangles()), first);
      continue;
    }
    // The quad's half axes, turned and scaled: the first two columns of r's matrix.
    const float hx = w / 2 * size, hy = h / 2 * size;
    const float x2 = r.x * 2, y2 = r.y * 2, z2 = r.z * 2;
    const float xx = r.x * x2, yy = r.y * y2, zz = r.z * z2, xy = r.x * y2, xz = r.x * z2, yz = r.y * z2;
    const float wx = r.w * x2, wy = r.w * y2, wz = r.w * z2;
    // With no turn at all these reduce to (hx, 0, 0) and (0, hy, 0).
    const Vector3 ax(hx * (1 - (yy + zz)), hx * (xy + wz), hx * (xz - wy));
    const Vector3 ay(hy * (xy - wz), hy * (1 - (xx + zz)), hy * (yz + wx));
    // The corners run in the same order as in the stretched quad, low and high side at the start,
    // then high and low at the far end, so both match one row of the table.
    vh.AddRichQuad({at - ax - ay, at - ax + ay, at + ax + ay, at + ax - ay}, c, uv);
  }
}

}  // namespace orlith
