// widgets/effects/particle_fill.cpp
// NUIParticle's look and geometry: texture, material and shader, the uv table of
// its frames and one quad (upright or stretched) or mesh copy per particle.

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/quaternion.h"
#include "platform/toolkit/draw_call.h"
#include "widgets/effects/particle.h"
#include "widgets/effects/texture_look.h"

namespace orlith {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

namespace {

// The vertex slots that take the tile corners (uL,vB) (uL,vT) (uR,vT) (uR,vB),
// per flip; values outside 1..5 act as Nothing.
constexpr int kSlots[6][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {3, 0, 1, 2}, {3, 2, 1, 0}, {1, 0, 3, 2}, {2, 3, 0, 1}};

// The row index is the order in which OnFill writes a quad: slot 0 lower left, 1 upper left, 2
// upper right, 3 lower right. A flip moves the texture corners between the slots and leaves the
// geometry alone. With value 3, the uL corners land in slots 3 and 2, so the tile's left edge
// shows on the right of the quad.
void LayRow(std::array<Vector2, 4>& row, UIEffectFlip flip, float uL, float vB, float uR, float vT) {
  const auto f = static_cast<int32_t>(flip);
  const int* s = kSlots[f >= 1 && f <= 5 ? f : 0];
  row[static_cast<size_t>(s[0])] = {uL, vB};
  row[static_cast<size_t>(s[1])] = {uL, vT};
  row[static_cast<size_t>(s[2])] = {uR, vT};
  row[static_cast<size_t>(s[3])] = {uR, vB};
}

}  // namespace

// ---- look

Ref<engine::Texture> NUIParticle::texture() const {
  if (mTex.Live()) return mTex;
  // The emitter's own texture wins; the material's is a fallback, so a material alone can feed the
  // fill.
  if (mMat.Live() && mMat->mainTexture().Live()) return mMat->mainTexture();
  return {};
}

void NUIParticle::set_mainTexture(Ref<engine::Texture> t) {
  if (texture_look::SetTexture(*this, mTex, std::move(t)) == texture_look::Change::Rebatch) Rebatch();
}

void NUIParticle::set_material(Ref<engine::Material> m) {
  if (texture_look::SetMaterial(*this, mShader, mTex.Live(), std::move(m)) == texture_look::Change::Rebatch) Rebatch();
}

void NUIParticle::set_shader(Ref<engine::Shader> s) {
  if (texture_look::SetShader(*this, mShader, std::move(s)) == texture_look::Change::Rebatch) Rebatch();
}

// The precedence is the reverse of texture(): a live material decides the shader and mShader
// counts only without one.
Ref<engine::Shader> NUIParticle::shader() const { return mMat.Live() ? mMat->shader() : mShader; }

void NUIParticle::OnPackChanged() {
  // A negative length marks the table stale and makes OnFill call GenUV. 0 would not do, since it
  // stands for a table built with no frames, which OnFill leaves alone.
  mUVLength = -1;
  // Kept in its panel, but the batching look (pack page or own texture) is read
  // again: a stale look would have an unpacked emitter sample the pack page.
  InvalidateLook();
}

void NUIParticle::set_flip(UIEffectFlip value) {
  if (mFlip == value) return;
  mFlip = value;
  mUVLength = -1;
  mChanged = true;
}

void NUIParticle::FlipHorizontal(bool withChild) {
  static constexpr UIEffectFlip kMirror[] = {UIEffectFlip::Horizontally, UIEffectFlip::Right,
                                             UIEffectFlip::Left,         UIEffectFlip::Nothing,
                                             UIEffectFlip::Both,         UIEffectFlip::Vertically};
  const auto i = static_cast<int32_t>(mFlip);
  if (i >= 0 && i <= 5) mFlip = kMirror[i];
  if (withChild) {
    // The loop walks a copy of the child list, so a change to the list during the recursion cannot
    // upset it. A child that is not an emitter is skipped together with all that lies below it.
    for (const Ref<toolkit::RectBase>& r : std::vector<Ref<toolkit::RectBase>>(childRects())) {
      if (auto* e = engine::Cast<NUIParticle>(r.Get())) e->FlipHorizontal(true);
    }
  }
}

// ---- uv table

void NUIParticle::GenUV() {
  mUVLength = 0;
  bool whole = !hasFrameAnimation;
  if (hasFrameAnimation) {
    // In 64 bits: two int32 tile counts overflow an int32 product.
    const int64_t n = static_cast<int64_t>(mTilesX) * mTilesY;
    if (n > kMaxFrames) {
      if (!framesLogged_) {
        framesLogged_ = true;
        engine::Log::Warning("NUIParticle " + gameObject()->name() + ": " + std::to_string(n) +
                             " frames are more than " + std::to_string(kMaxFrames) + "; the whole texture is drawn");
      }
      whole = true;
    } else {
      mUVLength = static_cast<int32_t>(n);
      if (n >= 1) {
        // The table only grows, so after a cut in tiles old rows remain at its end. mUVLength, not
        // mUV.size(), is the number of valid rows.
        if (mUV.size() < static_cast<size_t>(n)) mUV.resize(static_cast<size_t>(n));
        const float tx = static_cast<float>(mTilesX), ty = static_cast<float>(mTilesY);
        for (int32_t r = 0; r < mTilesY; ++r) {
          for (int32_t c = 0; c < mTilesX; ++c) {
            // Frames count left to right from the top row, while v grows upwards, hence the
            // reversed row. With 4 by 2 tiles, frame 0 starts at (0, 0.5), and frame 5 (r 1, c 1)
            // spans (0.25, 0) to (0.5, 0.5).
            const float uL = static_cast<float>(c) / tx, vB = (ty - 1 - static_cast<float>(r)) / ty;
            LayRow(mUV[static_cast<size_t>(r * mTilesX + c)], mFlip, uL, vB, uL + 1 / tx, vB + 1 / ty);
          }
        }
      }
    }
  }
  if (whole) {
    mUVLength = 1;
    if (mUV.empty()) mUV.resize(1);
    LayRow(mUV[0], mFlip, 0, 0, 1, 1);
  }
  // A sheet of 0 tiles ends here. The clamp below would otherwise get an upper bound of -1, under
  // its lower bound, which std::clamp does not allow.
  if (mUV.empty() || mUVLength < 1) return;
  if (hasPacked()) {
    const toolkit::PackMatrix& m = mPackMatrix;
    // An affine map from texture space into the pack page. It must run once per build, on the 0..1
    // coordinates just laid; a second pass over the same rows would shift them again.
    for (size_t i = 0; i < static_cast<size_t>(mUVLength); ++i) {
      for (Vector2& p : mUV[i]) p = {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]};
    }
  }
  // Live particles may hold frames of a longer table: after a change from 16 frames to 4, frame 9
  // becomes 3.
  for (Particle& p : mParticles) p.mAnimatedFrame = std::clamp(p.mAnimatedFrame, 0, mUVLength - 1);
}

// ---- corners

const toolkit::RectBase::Corners& NUIParticle::localCorners() const {
  // With isActualBounds the corners are the box measured by the last OnFill, flattened to z 0, so
  // they lag behind particles that have moved since.
  if (!isActualBounds) return RichWidget::localCorners();
  // The toolkit's shared corner array of the widget.
  auto& c = const_cast<Corners&>(RichWidget::localCorners());
  c = {Vector3(mPosMin.x, mPosMin.y, 0), Vector3(mPosMin.x, mPosMax.y, 0), Vector3(mPosMax.x, mPosMax.y, 0),
       Vector3(mPosMax.x, mPosMin.y, 0)};
  return c;
}

const toolkit::RectBase::Corners& NUIParticle::worldCorners() const {
  if (!isActualBounds) return RichWidget::worldCorners();
  const Corners& local = localCorners();
  const Matrix4x4& m = transform()->localToWorldMatrix();
  for (size_t i = 0; i < 4; ++i) worldCorners_[i] = m.MultiplyPoint3x4(local[i]);
  return worldCorners_;
}

// ---- fill

void NUIParticle::OnFill(toolkit::UIGeometry& g) {
  if (mParticles.empty() || !mainTexture().Live()) return;
  // The table is built lazily here, so several changes between two fills cost one GenUV.
  if (mUVLength < 0) GenUV();
  if (mUV.empty() || mUVLength < 1) return;

  const engine::Color wc = color();
  const engine::Color c0(wc.r, wc.g, wc.b, finalAlpha());
  // With facing off the angles are zero and the particles turn with the widget.
  const Vector3 e = facing ? transform()->eulerAngles() : Vector3();
  const FillStart start = BeginFill(g);
  const float w = static_cast<float>(width()), h = static_cast<float>(height());
  const engine::Mesh* shape = isStretched || !mMesh.Live() ? nullptr : mMesh.Get();
  // This leaves before the bounds are measured, so mPosMin and mPosMax keep the values of the
  // previous fill.
  if (shape && shape->vertexCount() > kMaxMeshVertices) return;
  // A mesh without vertices writes no particle; bounds and post-fill still run.
  const bool none = shape && shape->vertexCount() < 1;
  const size_t last = static_cast<size_t>(mUVLength - 1);

  for (const Particle& p : none ? std::span<const Particle>() : std::span<const Particle>(mParticles)) {
    Vector3 at = mR2L.MultiplyPoint3x4(p.position);
    const Vector3& o = p.animatedOrbital;
    // The orbital turn comes after mR2L, so it swings the particle around the origin of the space
    // the matrix maps into, not around the particle itself.
    if (o.x != 0 || o.y != 0 || o.z != 0) at = Quaternion::Euler(o) * at;
    const float s = p.mSize * p.mAnimatedSize;
    const engine::Color32 col(c0 * p.color * p.animatedColor);
    // The frame is held to the table again, because it may have changed since GenUV clamped it. A
    // negative frame reads row 0.
    const std::array<Vector2, 4>& uv = mUV[std::min(static_cast<size_t>(std::max(p.mAnimatedFrame, 0)), last)];

    if (isStretched) {
      // The quad starts at the particle and reaches along its velocity; mRotation plays no part.
      // For v (3, 4, 0), w 20, h 10, lengthScale 1 and speedScale 0.5, side is (-4, 3, 0) and
      // reach is (12, 16, 0) + (1.5, 2, 0) = (13.5, 18, 0). The two thresholds prevent a division
      // by zero: motion purely along z gives a quad without width.
      const Vector3 v = p.velocity + p.animatedVelocity;
      const float len = v.magnitude();
      const Vector3 dir = len > 0.00001f ? v / len : Vector3();
      const float planar = std::sqrt(v.x * v.x + v.y * v.y);
      const Vector3 n = planar > 0.00001f ? Vector3(-v.y, v.x, 0) / planar : Vector3();
      const Vector3 side = n * (h / 2);
      const Vector3 reach = dir * (lengthScale * w) + v * speedScale;
      auto place = [&](Vector3 q) { return at + q * s; };
      g.AddRichVert(place(-side), col, uv[0]);
      g.AddRichVert(place(side), col, uv[1]);
      g.AddRichVert(place(reach + side), col, uv[2]);
      g.AddRichVert(place(reach - side), col, uv[3]);
      continue;
    }
    // Subtracting the widget's angles cancels its own rotation. For a widget turned 30 about z and
    // an mRotation of 10 the local angle is -40, which the widget turns back to -10.
    const Matrix4x4 m = Matrix4x4::TRS(at, Quaternion::Euler(-e.x, -e.y, -p.mRotation - e.z), Vector3(s, s, s));
    if (shape) {
      // Taken before the vertices are added: the mesh's triangles count from 0 and need this
      // offset to reach their own copy.
      const int32_t first = g.currentVertCount();
      // Maps the mesh's 0..1 uv into the frame's tile by two opposite corners. A flip can make
      // size negative, which mirrors the mesh's texture too.
      const Vector2 origin = uv[0], size = uv[2] - uv[0];
      const std::vector<Vector3>& verts = shape->vertices();
      const std::vector<Vector2>& uvs = shape->uv();
      for (size_t j = 0; j < verts.size(); ++j) {
        // A uv list shorter than the vertices reads (0, 0).
        const Vector2 a = j < uvs.size() ? uvs[j] : Vector2();
        g.AddRichVert(m.MultiplyPoint3x4(verts[j]), col, Vector2(origin.x + size.x * a.x, origin.y + size.y * a.y));
      }
      g.AddTriangles(&shape->triangles(), first);
      continue;
    }
    g.AddRichVert(m.MultiplyPoint3x4({-w / 2, -h / 2, 0}), col, uv[0]);
    g.AddRichVert(m.MultiplyPoint3x4({-w / 2, h / 2, 0}), col, uv[1]);
    g.AddRichVert(m.MultiplyPoint3x4({w / 2, h / 2, 0}), col, uv[2]);
    g.AddRichVert(m.MultiplyPoint3x4({w / 2, -h / 2, 0}), col, uv[3]);
  }
  // Both quad forms write four vertices per particle and leave their indices to this call; mesh
  // copies have already added their triangles.
  if (!shape) g.GenerateQuardIndices(start.vertex);
  if (isActualBounds) g.GetVertsMinMax(mPosMin, mPosMax, 0);
  EndFill(g, start);
}

}  // namespace orlith
