/*
 * Turns the recorded movement of an object into a strip of quads. StepAll runs late in the frame
 * and calls RecordFrame on the live, enabled trails, which ages the stored points, follows the
 * move and marks the vertices; OnPopulateMesh later reads the result. mTrails holds the fixed
 * points from oldest to newest, and mTrail is the head that moves on from the last of them.
 * mListDis is the length along the stored points, so it has to change together with their dis
 * values.
 */
#include "ui/graphics/ui_trail.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace orlith {

using engine::Ref;
using engine::Vector3;

ENGINE_DEFINE_TYPE(UITrail, "Orlith.UITrail", "Orlith.UI")

ENGINE_REFLECT(UITrail) {
  using engine::Visibility;
  r.Field("mTex", &UITrail::mTex, Visibility::Private);
  r.Field("mFlip", &UITrail::mFlip, Visibility::Private);
  r.Field("mRelative", &UITrail::mRelative, Visibility::Private);
  r.Field("mGradient", &UITrail::mGradient, Visibility::Private);
  r.Field("mStartWidth", &UITrail::mStartWidth, Visibility::Private);
  r.Field("mEndWidth", &UITrail::mEndWidth, Visibility::Private);
  r.Field("mTime", &UITrail::mTime, Visibility::Private);
  r.Field("mMinVertexDis", &UITrail::mMinVertexDis, Visibility::Private);
  r.Property("flip", &UITrail::flip, &UITrail::set_flip);
  r.Property("startWidth", &UITrail::startWidth, &UITrail::set_startWidth);
  r.Property("endWidth", &UITrail::endWidth, &UITrail::set_endWidth);
  r.Property("lifeTime", &UITrail::lifeTime, &UITrail::set_lifeTime);
  r.Property("minVertexDistance", &UITrail::minVertexDistance, &UITrail::set_minVertexDistance);
  r.Method("Clear", &UITrail::Clear);
}

namespace {

// The enabled trails, stepped after the update pass, so the moves of this frame's
// updates are recorded and drawn this frame.
std::vector<Ref<UITrail>>& Enabled() {
  static std::vector<Ref<UITrail>> trails;
  return trails;
}

void StepAll() {
  const std::vector<Ref<UITrail>> trails = Enabled();  // a step may disable one
  const float dt = engine::Time::deltaTime();
  const int32_t frame = engine::Time::frameCount();
  for (const Ref<UITrail>& t : trails) {
    // The copied list can hold a trail that an earlier step disabled, so the state is checked
    // again here.
    if (t.Live() && t->isActiveAndEnabled()) t->RecordFrame(dt, frame);
  }
}

}  // namespace

UITrail::UITrail() = default;

void UITrail::set_texture(Ref<engine::Texture> texture) { StoreTexture(mTex, std::move(texture)); }

void UITrail::set_flip(UIFlip value) {
  if (mFlip == value) return;
  mFlip = value;
  SetVerticesDirty();
}

void UITrail::set_relative(engine::Transform* value) {
  if (mRelative.Raw() == value) return;
  mRelative = Ref<engine::Transform>(value);
  // Stored points are coordinates in the old space and would land elsewhere when read in the new
  // one.
  Clear();
}

void UITrail::set_gradient(const engine::Gradient& value) {
  mGradient = value;
  SetVerticesDirty();
}

void UITrail::SetWidthLike(float& field, float value) {
  if (value < 0.0f) value = 0.0f;
  if (field == value) return;
  field = value;
  SetVerticesDirty();
}

void UITrail::set_startWidth(float value) { SetWidthLike(mStartWidth, value); }
void UITrail::set_endWidth(float value) { SetWidthLike(mEndWidth, value); }
void UITrail::set_lifeTime(float value) { SetWidthLike(mTime, value); }
void UITrail::set_minVertexDistance(float value) { SetWidthLike(mMinVertexDis, value); }

void UITrail::Clear() {
  mListDis = 0;
  mTrail.position = Vector3();
  mTrail.dis = 0;
  mTrail.life = 1;
  mTrails.clear();
}

// Corners 0 and 1 end up at the tail and 3 and 2 at the head. The matrix is applied to each corner
// separately, so a turned page entry keeps its orientation.
void UITrail::GenUV() {
  FlipCorners(mFlip, 0, 0, 1, 1, mUV);
  if (!hasPacked()) return;
  for (engine::Vector2& corner : mUV) corner = mPackMatrix.MultiplyPoint2x3(corner);
}

engine::Transform* UITrail::StorageParent() const {
  return mRelative.Live() ? mRelative->parent() : nullptr;
}

void UITrail::OnEnable() {
  // Enabled in frame 10, the trail takes its first point in frame 12 at the earliest.
  mStartFrame = engine::Time::frameCount() + START_FRAME_QTY;
  RichGraphic::OnEnable();
  static engine::PlayerHook hook(engine::Player::Stage::LateAfterUpdate, StepAll);
  hook.Ensure();
  Enabled().emplace_back(this);
}

void UITrail::OnDisable() {
  RichGraphic::OnDisable();
  std::erase_if(Enabled(), [this](const Ref<UITrail>& t) { return t.Raw() == this; });
  Clear();
}

void UITrail::RecordFrame(float dt, int32_t frame) {
  if (!started_) {
    // The first step stands for Start: it begins from an empty ribbon.
    started_ = true;
    Clear();
  }
  bool expired = false;
  for (size_t i = 0; i < mTrails.size();) {
    Trail& p = mTrails[i];
    // With a mTime of 0 the quotient is infinite, or NaN when dt is 0 too; neither passes the test
    // below, so every point expires at the next step.
    const float life = p.life - dt / mTime;
    if (life > 0.0f) {
      p.life = life;
      ++i;
      continue;
    }
    expired = true;
    if (i + 1 < mTrails.size()) {
      Trail& next = mTrails[i + 1];
      // The oldest point has no segment before it, so the segment to its successor leaves the
      // total. Lengths 0, 3, 4 with a total of 7 become 0, 4 with a total of 4; max keeps rounding
      // from pushing it below 0.
      if (i == 0) {
        mListDis = std::max(mListDis - next.dis, 0.0f);
        next.dis = 0;
      } else {
        // A point dropped from the middle hands its length to the next one, so the total stays the
        // same.
        next.dis += p.dis;
      }
    }
    mTrails.erase(mTrails.begin() + static_cast<std::ptrdiff_t>(i));
  }

  engine::Transform* t = transform();
  const bool moved = t->changeCount() != seenChangeCount_;
  if (moved) {
    // The count is taken over even before mStartFrame, so such a move is used up without a point
    // and the first one waits for a later move.
    seenChangeCount_ = t->changeCount();
    engine::Transform* space = StorageParent();
    const Vector3 pos = space ? space->worldToLocalMatrix().MultiplyPoint3x4(t->position()) : t->position();
    if (mTrails.empty()) {
      if (frame >= mStartFrame) {
        mTrail.position = pos;
        mTrail.dis = 0;
        mListDis = 0;
        mTrails.push_back(mTrail);
      }
    } else {
      mTrail.position = pos;
      const Vector3 d = pos - mTrails.back().position;
      const float planar = std::sqrt(d.x * d.x + d.y * d.y);
      // A step of (3, 4) has planar length 5 and gives (-0.8, 0.6). The threshold avoids dividing
      // by almost nothing, as when the move is along z only.
      mTrail.vector = planar > 0.00001f ? Vector3(-d.y, d.x, 0) / planar : Vector3();
      mTrail.dis = d.magnitude();
      // No segment ends at the first point, so it borrows the direction of the one that starts
      // there.
      if (mTrails.size() == 1) mTrails[0].vector = mTrail.vector;
      // The head follows every move, but is fixed as a point only once it is far enough from the
      // last one. Its dis then returns to 0, or the same segment would count both in mListDis and
      // in the head.
      if (mTrail.dis >= mMinVertexDis) {
        mListDis += mTrail.dis;
        mTrails.push_back(mTrail);
        mTrail.dis = 0;
      }
    }
  }
  if (moved || expired) SetVerticesDirty();
}

void UITrail::OnPopulateMesh(RichVertexHelper& vh) {
  vh.Clear();
  if (mTrails.empty() || !drawnTexture()) return;
  // Every populate follows a vertices mark, and every mark asks for new UVs.
  GenUV();
  // Points go from storage space to world and then into this transform's local space, which undoes
  // the object's own movement and leaves the ribbon behind it.
  engine::Matrix4x4 m = transform()->worldToLocalMatrix();
  if (engine::Transform* space = StorageParent()) m = m * space->localToWorldMatrix();
  const engine::Color c = color();
  auto colourAt = [&](float key) { return engine::Color32(c * mGradient.Evaluate(key)); };
  const float total = mListDis + mTrail.dis;
  const float hs = mStartWidth / 2, he = mEndWidth / 2;

  auto add = [&](const Trail& p, float half, engine::Color32 col, engine::Vector2 uvLow, engine::Vector2 uvHigh) {
    const Vector3 at = m.MultiplyPoint3x4(p.position);
    // Normalising after the transform keeps the width in local units, whatever scale the matrix
    // carries.
    const Vector3 n = m.MultiplyVector(p.vector).normalized();
    vh.AddRichVert(at - n * half, col, uvLow);
    vh.AddRichVert(at + n * half, col, uvHigh);
  };

  add(mTrails[0], he, colourAt(1), mUV[0], mUV[1]);
  int32_t i = 0;
  float a = 0;
  for (size_t k = 1; k < mTrails.size(); ++k) {
    const Trail& p = mTrails[k];
    // The last stored point is followed by the moving head.
    const Trail& next = k + 1 < mTrails.size() ? mTrails[k + 1] : mTrail;
    // This is the share of the length covered from the tail. It is added before the skip below, so
    // points without a joint still count: lengths 2, 3 and a head of 5 give 0.2, then 0.5.
    if (total > 0.0f) a += p.dis / total;  // an empty length would make a NaN
    if ((p.vector - next.vector).sqrMagnitude() < 9.9999994e-11f) continue;  // a straight run needs no joint
    const float t = std::clamp(a, 0.0f, 1.0f);
    // With a start width of 4 and an end width of 2, halfway along gives a half width of 1 + (2 -
    // 1) * 0.5 = 1.5.
    const float w = he + (hs - he) * t;
    add(p, w, colourAt(1 - a), mUV[0] + (mUV[3] - mUV[0]) * t, mUV[1] + (mUV[2] - mUV[1]) * t);
    // Here i is the first vertex of the previous pair, and the pair just added is i + 2 and i + 3,
    // so i moves on by 2 only when a joint is really added.
    vh.AddTriangle(i, i + 1, i + 3);
    vh.AddTriangle(i + 3, i + 2, i);
    i += 2;
  }
  // The closing pair at the head is added in every case, so a single stored point already gives
  // one quad.
  add(mTrail, hs, colourAt(0), mUV[3], mUV[2]);
  vh.AddTriangle(i, i + 1, i + 3);
  vh.AddTriangle(i + 3, i + 2, i);
}

void UITrail::ReleaseHeld() {
  mTex = {};
  mRelative = {};
  RichGraphic::ReleaseHeld();
}

}  // namespace orlith
