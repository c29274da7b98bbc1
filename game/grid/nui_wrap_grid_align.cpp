// NUIWrapGridOld: the row nearest the view centre and the snap to a row's line.
// Without a panel the row stays and nothing snaps; a dampening of 0 or 1000 and
// more stops a scroll view at once, so no rest is predicted there and the snap
// springs.

#include <algorithm>
#include <cmath>

#include "game/grid/grid_math.h"
#include "game/grid/nui_wrap_grid_old.h"
#include "platform/toolkit/scroll/springs.h"

namespace orlith {

using engine::Vector2;
using engine::Vector3;

namespace {

// Momentum of this length or less counts as standing still, so no glide is predicted from it.
constexpr float kMinMomentum = 0.0001f;

// ln(1 - 0.001 x damping), or 0 where the scroll view has no glide to predict.
float Decay(float damping) {
  // Negative for a damping between 0 and 1000: 9 gives ln(0.991), about -0.00904. A damping of
  // 1000 gives minus infinity and more gives NaN, and both become 0.
  const float decay = std::log(1 - 0.001f * damping);
  return std::isfinite(decay) ? decay : 0.0f;
}

}  // namespace

// Needs a live panel; AlignItem checks for one first. A clipped panel gives its clip region, an
// unclipped one the middle and extent between two opposite corners.
void NUIWrapGridOld::ViewCentre(Vector3& world, Vector2& size) const {
  toolkit::Panel* p = mPanel.Get();
  if (p->clipping() != toolkit::Clipping::None) {
    const engine::Vector4 region = p->baseClipRegion();
    const Vector2 offset = p->clipOffset();
    world = p->transform()->localToWorldMatrix().MultiplyPoint3x4({region.x + offset.x, region.y + offset.y, 0});
    size = {region.z, region.w};
    return;
  }
  const toolkit::RectBase::Corners& c = p->worldCorners();
  const Vector3 c0 = c[0], c2 = c[2];
  world = (c0 + c2) * 0.5f;
  size = Vector2(p->transform()->InverseTransformDirection(c2 - c0));
}

Vector3 NUIWrapGridOld::WorldToGrid(Vector3 world) const {
  toolkit::Panel* p = mPanel.Get();
  const engine::Transform* t = p && p->transform() == transform() ? p->transform() : transform();
  return t->InverseTransformPoint(world);
}

// With alignment off the row is worked out anew at each call; with it on, the stored row is
// returned unless it is still negative.
int32_t NUIWrapGridOld::alignItemIndex() {
  if (!mAlignItem || mAlignItemIndex < 0) CheckAlignIndex();
  return mAlignItemIndex;
}

void NUIWrapGridOld::set_alignItem(bool align) {
  if (align == mAlignItem) return;
  mAlignItem = align;
  // The flag is already set at this point, so a changed row is reported as well.
  if (align) CheckAlignIndex();
}

void NUIWrapGridOld::CheckAlignIndex() {
  toolkit::Panel* p = mPanel.Get();
  if (mRealCount < 1 || !p) return;
  Vector3 centre;
  if (p->clipping() != toolkit::Clipping::None) {
    const engine::Vector4 region = p->baseClipRegion();
    const Vector2 offset = p->clipOffset();
    centre = {region.x + offset.x, region.y + offset.y, 0};
    if (p->transform() != transform()) centre = mPanelToLocal.MultiplyPoint3x4(centre);
  } else {
    const toolkit::RectBase::Corners& c = p->worldCorners();
    centre = WorldToGrid((c[0] + c[2]) * 0.5f);
  }
  // Rows run downward, hence the minus: with a height of 100 and the centre 230 below the origin,
  // f is 2.3 and the line is 2. At 3 per line the result is row 6, the line's first.
  const float f = mIsHorizontal ? (centre.x - mOrgin.x) / mGridWidth : (centre.y - mOrgin.y) / -mGridHeight;
  const int32_t row =
      static_cast<int32_t>(std::clamp<int64_t>(NearSaturated(f) * perLine(), 0, int64_t{mRealCount} - 1));
  if (row == mAlignItemIndex) return;
  // Stored before the report, so a handler that reads alignItemIndex gets the new row.
  mAlignItemIndex = row;
  if (mAlignItem) ReportAlign(row);
}

// A negative index means the row nearest to where the view will rest, and works only with
// alignment on. An index past the end is treated the same way, whether alignment is on or off.
void NUIWrapGridOld::AlignItem(int32_t index) {
  if (index < 0 && !mAlignItem) return;
  toolkit::Panel* p = mPanel.Get();
  if (!p) return;
  Vector3 C;
  Vector2 S;
  ViewCentre(C, S);
  const float h = mIsHorizontal ? mGridWidth : -mGridHeight;
  const int64_t pl = perLine();
  toolkit::ScrollView* sv = mScrollView.Get();
  const Vector3 momentum = sv ? sv->currentMomentum() : Vector3{};
  const float decay = sv ? Decay(sv->dampenStrength) : 0.0f;
  const bool moving = sv && momentum.magnitude() > kMinMomentum;
  int64_t row = index;
  if (index < 0 || index >= mRealCount) {
    Vector3 rest = C;
    // The content moves with the momentum, so the view centre moves against it: decay is negative.
    // With damping 9 and a momentum of 10, the centre shifts by about -66.4.
    if (moving && decay != 0) rest += momentum * 0.06f / decay;
    const Vector3 P = WorldToGrid(rest);
    const float v = mIsHorizontal ? (P.x - mOrgin.x) / h : (P.y - mOrgin.y) / h;
    row = std::max<int64_t>(std::min<int64_t>(NearSaturated(v) * pl, int64_t{mRealCount} - 1), 0);
  }
  const Vector3 G = transform()->InverseTransformPoint(C);
  const float lineAt = h * static_cast<float>(row / pl);
  const Vector3 d = mIsHorizontal ? Vector3{mAlignOffset + mOrgin.x + lineAt - G.x, 0, 0}
                                  : Vector3{0, mAlignOffset + mOrgin.y + lineAt - G.y, 0};
  // Lines from the centre to the view's edge, rounded up: a view of 500 with rows of 100 gives 3.
  const int64_t halfLines = CeilSaturated(std::fabs((mIsHorizontal ? S.x : S.y) * 0.5f / h));
  engine::Transform* pt = p->transform();
  auto toPanel = [&](Vector3 local) {
    return pt == transform() ? local : pt->InverseTransformVector(transform()->TransformVector(local));
  };
  const Vector3 dp = toPanel(d);
  // An `mIndex` of 0 means the window holds no rows yet, so the view jumps there; otherwise it
  // glides.
  if (mIndex != 0) {
    toolkit::SpringPanel* spring = p->gameObject()->GetComponent<toolkit::SpringPanel>().Get();
    const bool coasting = !(spring && spring->enabled()) && moving && decay != 0;
    const Vector3 w = transform()->TransformVector(d);
    // Reverses the rest prediction above, 16.666666 being 1 / 0.06: a way of -66.4 at decay
    // -0.00904 needs a momentum of about 10. If that is more than twice the present momentum, the
    // spring takes over.
    const Vector3 m = w * decay * 16.666666f;
    if (coasting && m.magnitude() <= 2 * momentum.magnitude()) {
      sv->set_currentMomentum(m);
    } else {
      const Vector3 towards = coasting ? pt->InverseTransformVector(w) : dp;
      toolkit::SpringPanel::Begin(p->gameObject(), pt->localPosition() - towards, 9);
    }
  } else if (sv) {
    sv->MoveRelative(-dp);
  } else {
    pt->set_localPosition(pt->localPosition() - dp);
    const Vector2 offset = p->clipOffset();
    // The clip offset moves opposite to the panel, so the visible area stays in place while the
    // content shifts.
    p->set_clipOffset({offset.x + dp.x, offset.y + dp.y});
  }
  const int64_t t = row + halfLines * pl;
  if (t > mIndex) {
    // The window must reach half a view beyond the row: row 30 with 3 half lines of 2 gives a
    // target of 36.
    mIndexTarget = ClampCount(t);
  } else if (t < int64_t{mIndex} - mItemCount) {
    mIndexTarget = ClampCount(t + mItemCount);
  }
}

}  // namespace orlith
