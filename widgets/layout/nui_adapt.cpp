/*
 * Measures and moves toolkit rectangles for the safe-area adaptation. A transform is resolved to
 * its rectangle, and a target is then either written to the four side anchors at once or handed to
 * a tween that samples towards it. Sides and Targets use the same side order, so one index means
 * the same side in both, and both ways end in UpdateAnchors.
 */
#include "widgets/layout/nui_adapt.h"

#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/widget.h"

namespace orlith {

using engine::Mathf::FloatToInt;
using toolkit::RectBase;

ENGINE_DEFINE_TYPE(NUIAdapt, "Orlith.NUIAdapt", "Orlith.Widgets")
ENGINE_REFLECT(NUIAdapt) {}

namespace {

// The four sides in the order left, bottom, right, top, with the target's
// (relative, absolute) pair of each.
std::array<RectBase::AnchorPoint*, 4> Sides(RectBase& r) {
  return {&r.leftAnchor, &r.bottomAnchor, &r.rightAnchor, &r.topAnchor};
}
std::array<std::pair<float, float>, 4> Targets(const BaseUIAdapt::UITrans& ut) {
  return {{{ut.anMin.x, ut.ofMin.x}, {ut.anMin.y, ut.ofMin.y}, {ut.anMax.x, ut.ofMax.x}, {ut.anMax.y, ut.ofMax.y}}};
}

}  // namespace

engine::Ref<engine::Component> NUIAdapt::CheckTransform(engine::Transform* t) const {
  if (!t) return {};
  return engine::Ref<engine::Component>(t->gameObject()->GetComponent<RectBase>());
}

void NUIAdapt::CheckSize(engine::Component* cmp, float& width, float& height) const {
  width = height = 0;
  if (auto* w = engine::Cast<toolkit::Widget>(cmp)) {
    width = static_cast<float>(w->width());
    height = static_cast<float>(w->height());
  } else if (auto* p = engine::Cast<toolkit::Panel>(cmp)) {
    const engine::Vector2 v = p->viewSize();
    width = v.x;
    height = v.y;
  } else if (auto* r = engine::Cast<RectBase>(cmp)) {
    // Corners 0, 1 and 2 serve as bottom left, top left and top right: (0, 0), (0, 50) and (100,
    // 50) give 100 by 50.
    const RectBase::Corners& c = r->localCorners();
    width = c[2].x - c[1].x;
    height = c[1].y - c[0].y;
  }
}

void NUIAdapt::ApplyUITrans(const UITrans& ut) {
  auto* r = engine::Cast<RectBase>(ut.cmp.Get());
  if (!r) return;
  engine::Transform* parent = r->transform()->parent();
  const auto sides = Sides(*r);
  const auto targets = Targets(ut);
  for (size_t i = 0; i < 4; ++i) sides[i]->Set(parent, targets[i].first, FloatToInt(targets[i].second));
  r->UpdateAnchors();
}

std::unique_ptr<BaseUIAdapt::AdaptTween> NUIAdapt::ApplyTween(const UITrans& ut) {
  auto* r = engine::Cast<RectBase>(ut.cmp.Get());
  if (!r) return nullptr;
  return std::make_unique<TweenUR>(r, ut);
}

NUIAdapt::TweenUR::TweenUR(RectBase* ur, const UITrans& ut) : ur_(ur), ut_(ut) {
  engine::Transform* parent = ur->transform()->parent();
  const auto sides = Sides(*ur);
  // All four targets must be set before ResetAnchors, and the start values read after it, so that
  // they are measured against the parent and not an earlier target.
  for (RectBase::AnchorPoint* a : sides) a->target = engine::Ref<engine::Transform>(parent);
  ur->ResetAnchors();
  for (size_t i = 0; i < 4; ++i) {
    from_[i * 2] = sides[i]->relative;
    from_[i * 2 + 1] = static_cast<float>(sides[i]->absolute);
  }
}

void NUIAdapt::TweenUR::Sample(float factor) {
  RectBase* r = ur_.Get();
  if (!r) return;
  const float f = engine::Mathf::Clamp01(factor);
  const auto sides = Sides(*r);
  const auto targets = Targets(ut_);
  // Each sample starts from the stored values, not the current anchors, so truncation does not
  // build up from frame to frame. An offset going from 10 to 25 is 17.5 at factor 0.5 and is
  // stored as 17.
  for (size_t i = 0; i < 4; ++i) {
    const float rel = from_[i * 2], abs = from_[i * 2 + 1];
    sides[i]->relative = rel + f * (targets[i].first - rel);
    sides[i]->absolute = FloatToInt(abs + f * (targets[i].second - abs));
  }
  r->UpdateAnchors();
}

}  // namespace orlith
