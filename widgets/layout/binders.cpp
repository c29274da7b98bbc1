/*
 * Keeps one object's width, depth, position, colour, alpha or draw order tied to another's. Most
 * binders follow one pattern: a setup step finds the component on their own object, and Follow
 * checks that both ends are live and copies the value across with an offset or factor.
 * BindWidgetColor works through fill callbacks on the two widgets instead. Raw compares
 * identities, while Live is tested before an object is used. ReleaseHeld drops the references and
 * then passes the call on to a base.
 */
#include "widgets/layout/binders.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/tween/tween.h"

namespace orlith {

using engine::Ref;
using engine::Vector3;

ENGINE_DEFINE_ABSTRACT_TYPE(FollowBinder, "Orlith.FollowBinder", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(BindLabelMaxWidth, "Orlith.BindLabelMaxWidth", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(BindPanel, "Orlith.BindPanel", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(BindRectCorner, "Orlith.BindRectCorner", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(BindRenderAlpha, "Orlith.BindRenderAlpha", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(BindRenderQueue, "Orlith.BindRenderQueue", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(BindWidgetColor, "Orlith.BindWidgetColor", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(BindWidgetDepth, "Orlith.BindWidgetDepth", "Orlith.Widgets")
ENGINE_DEFINE_ABSTRACT_TYPE(TransformBinder, "Orlith.TransformBinder", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(BindMinDis, "Orlith.BindMinDis", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(BindLocalPosition, "Orlith.BindLocalPosition", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(BindPosition, "Orlith.BindPosition", "Orlith.Widgets")

ENGINE_REFLECT(BindLabelMaxWidth) {
  r.Field("bind", &BindLabelMaxWidth::bind);
  r.Field("offset", &BindLabelMaxWidth::offset);
  r.Field("label", &BindLabelMaxWidth::label);
}
ENGINE_REFLECT(BindPanel) {
  r.Field("bind", &BindPanel::bind);
  r.Field("depthOffset", &BindPanel::depthOffset);
  r.Field("bindEnable", &BindPanel::bindEnable);
  r.Field("panel", &BindPanel::panel);
  r.Method("Set", &BindPanel::Set);
}
ENGINE_REFLECT(BindRectCorner) {
  r.Field("rect", &BindRectCorner::rect);
  r.Field("dre", &BindRectCorner::dre);
  r.Field("offset", &BindRectCorner::offset);
  r.Field("mTrans", &BindRectCorner::mTrans);
  r.Field("lastVal", &BindRectCorner::lastVal);
  r.Method("MarkAsChanged", &BindRectCorner::MarkAsChanged);
}
ENGINE_REFLECT(BindRenderAlpha) {
  r.Field("binder", &BindRenderAlpha::binder);
  r.Field("defalltAlpha", &BindRenderAlpha::defalltAlpha);
  r.Field("propName", &BindRenderAlpha::propName);
  r.Field("mRenderer", &BindRenderAlpha::mRenderer);
  r.Method("SetBind", &BindRenderAlpha::SetBind);
}
ENGINE_REFLECT(BindRenderQueue) {
  r.Field("binder", &BindRenderQueue::binder);
  r.Field("offset", &BindRenderQueue::offset);
  r.Field("allways", &BindRenderQueue::allways);
  r.Field("notSet", &BindRenderQueue::notSet);
  r.Field("render", &BindRenderQueue::render);
  r.Method("SetBind", &BindRenderQueue::SetBind);
}
ENGINE_REFLECT(BindWidgetColor) {
  // Writing this field sets bind_ directly, while the property below goes through set_Bind, which
  // also moves the fill listener.
  r.Field("bind", &BindWidgetColor::bind_, engine::Visibility::Private);
  r.Field("mWidget", &BindWidgetColor::mWidget);
  r.Property("Bind", &BindWidgetColor::Bind, &BindWidgetColor::set_Bind);
}
ENGINE_REFLECT(BindWidgetDepth) {
  r.Field("bind", &BindWidgetDepth::bind);
  r.Field("depthOffset", &BindWidgetDepth::depthOffset);
  r.Field("widget", &BindWidgetDepth::widget);
  r.Method("Bind", &BindWidgetDepth::Bind);
}
ENGINE_REFLECT(TransformBinder) {
  r.Field("target", &TransformBinder::target);
  r.Field("mTrans", &TransformBinder::mTrans);
}
ENGINE_REFLECT(BindMinDis) {
  r.Field("minDis", &BindMinDis::minDis);
  r.Method("Bind", &BindMinDis::Bind);
}
ENGINE_REFLECT(BindLocalPosition) { r.Field("dev", &BindLocalPosition::dev); }
ENGINE_REFLECT(BindPosition) { r.Field("dev", &BindPosition::dev); }

// ---------------------------------------------------------------------------
// BindLabelMaxWidth

void BindLabelMaxWidth::Prepare() {
  if (!label.Live()) label = GetComponent<toolkit::Label>();
  // A label bound to itself would have its width limit computed from its own width, so such a
  // binding is dropped.
  if (bind.Raw() == label.Raw()) bind = {};
}

void BindLabelMaxWidth::Follow() {
  if (!bind.Live() || !label.Live()) return;
  const toolkit::RectBase::Corners& c = bind->localCorners();
  // Corners 0 and 2 are opposite, so their x distance is the width, in either order thanks to
  // fabs. Rounding up keeps a fraction from being lost: a width of 100.2 with offset -10 gives 101
  // - 10 = 91.
  label->set_overflowWidth(offset + engine::Mathf::CeilToInt(std::fabs(c[2].x - c[0].x)));
}

void BindLabelMaxWidth::ReleaseHeld() {
  bind = {};
  label = {};
  FollowBinder::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// BindPanel

void BindPanel::Set(toolkit::Panel* bound, int32_t offset) {
  // Binding the panel to itself is refused and leaves the earlier binding and offset as they were.
  // It relies on panel, which Prepare fills, so Prepare tests again.
  if (bound == panel.Raw()) return;
  bind = Ref<toolkit::Panel>(bound);
  depthOffset = offset;
}

void BindPanel::Prepare() {
  panel = GetComponent<toolkit::Panel>();
  if (!bind.Live()) {
    // The search starts at the parent, so that this object's own panel isn't the one found.
    if (engine::Transform* up = transform()->parent()) bind = Ref<toolkit::Panel>(toolkit::Panel::Find(up));
  }
  // Bound to itself, the panel would gain the offset on every Follow: depth 5 with offset 1 would
  // become 6, then 7.
  if (bind.Raw() == panel.Raw()) bind = {};
}

void BindPanel::Follow() {
  if (!bind.Live() || !panel.Live()) return;
  if (bindEnable) panel->set_enabled(bind->enabled());
  panel->set_depth(depthOffset + bind->depth());
}

void BindPanel::OnDisable() {
  // One last copy while switching off, so the panel keeps the bound panel's latest depth.
  if (panel.Live()) Follow();
}

void BindPanel::ReleaseHeld() {
  bind = {};
  panel = {};
  FollowBinder::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// BindRectCorner

void BindRectCorner::Prepare() {
  mTrans = Ref<engine::Transform>(transform());
  if (rect.Live() && rect->transform() == mTrans.Raw()) rect = {};
}

void BindRectCorner::Follow() {
  // dre picks both the corner and the axis: 0 and 2 take the x of that corner, 1 and 3 its y.
  // Other values do nothing.
  if (!rect.Live() || !mTrans.Live() || dre < 0 || dre > 3) return;
  const toolkit::RectBase::Corners& c = rect->worldCorners();
  const bool horizontal = dre == 0 || dre == 2;
  const float v = horizontal ? c[static_cast<size_t>(dre)].x : c[static_cast<size_t>(dre)].y;
  // Only a changed edge moves the object; while the edge rests, a position set by other code is
  // left alone.
  if (v == lastVal) return;
  lastVal = v;
  Vector3 p = mTrans->position();
  (horizontal ? p.x : p.y) = v;
  mTrans->set_position(p);
  // Read after the world position is set, because the offset is in local units. Under a parent at
  // the origin with scale 0.01, an edge at 2 becomes local 200, and offset 10 makes it 210.
  Vector3 local = mTrans->localPosition();
  (horizontal ? local.x : local.y) += offset;
  mTrans->set_localPosition(local);
}

void BindRectCorner::ReleaseHeld() {
  rect = {};
  mTrans = {};
  FollowBinder::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// BindRenderAlpha

void BindRenderAlpha::Awake() {
  mRenderer = GetComponent<engine::Renderer>();
  // With either end missing the component switches itself off; SetBind repeats the test and can
  // switch it on again.
  set_enabled(mRenderer.Live() && binder.Live());
}

void BindRenderAlpha::SetBind(toolkit::Widget* widget, float defaultAlpha) {
  binder = Ref<toolkit::Widget>(widget);
  defalltAlpha = defaultAlpha;
  mRenderer = GetComponent<engine::Renderer>();
  set_enabled(mRenderer.Live() && binder.Live());
}

void BindRenderAlpha::Follow() {
  if (!binder.Live() || !mRenderer.Live() || propName.empty()) return;
  // The renderer's own copy: other renderers sharing the material keep theirs.
  Ref<engine::Material> m = mRenderer->material();
  if (!m.Live() || !m->HasProperty(propName)) return;
  engine::Color c = m->GetColor(propName);
  // Computed from the stored default, not from the material's current alpha, so repeated calls
  // don't compound: 0.8 with a final alpha of 0.5 gives 0.4 each time.
  c.a = defalltAlpha * binder->finalAlpha();
  m->SetColor(propName, c);
}

void BindRenderAlpha::ReleaseHeld() {
  binder = {};
  mRenderer = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// BindRenderQueue

void BindRenderQueue::SetBind(toolkit::Widget* widget, int32_t queueOffset) {
  binder = Ref<toolkit::Widget>(widget);
  offset = queueOffset;
  // Nothing is applied here; the flag makes the next Follow do it, even when allways is off.
  notSet = true;
}

void BindRenderQueue::Follow() {
  if (!(allways || notSet) || !binder.Live()) return;
  const toolkit::DrawCall* dc = binder->drawCall();
  if (!dc) return;
  if (!render.Live()) render = GetComponent<engine::Renderer>();
  if (!render.Live()) return;
  render->set_sortingOrder(dc->sortingOrder);
  if (Ref<engine::Material> m = render->material(); m.Live()) m->set_renderQueue(dc->finalRenderQueue + offset);
  // Cleared only after the renderer has been set. While the widget has no draw call or the
  // renderer is missing, the early returns leave the flag up and the next Follow tries again.
  notSet = false;
}

void BindRenderQueue::ReleaseHeld() {
  binder = {};
  render = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// BindWidgetColor

void BindWidgetColor::OnEnable() {
  if (!mWidget.Live()) mWidget = GetComponent<toolkit::Widget>();
  if (!bind_.Live()) {
    // Only the direct parent is asked for a widget, not objects further up.
    if (engine::Transform* up = transform()->parent()) bind_ = up->gameObject()->GetComponent<toolkit::Widget>();
  }
  if (!mWidget.Live() || !bind_.Live() || mWidget.Raw() == bind_.Raw()) {
    // After this, set_Bind alone doesn't bring the component back, since it starts listening only
    // while enabled. It has to be enabled again, which runs these checks anew.
    set_enabled(false);
    return;
  }
  ListenOwn();
  ListenBind();
}

void BindWidgetColor::OnDisable() {
  ownFill_.Stop();
  bindFill_.Stop();
}

void BindWidgetColor::set_Bind(Ref<toolkit::Widget> value) {
  if (value.Raw() == bind_.Raw()) return;
  // Stopped before bind_ changes, so the old widget's fills no longer reach this component. While
  // disabled no new listener is set; OnEnable does that later.
  bindFill_.Stop();
  bind_ = std::move(value);
  if (enabled() && mWidget.Live() && bind_.Live() && bind_.Raw() != mWidget.Raw()) ListenBind();
}

void BindWidgetColor::ListenOwn() {
  if (ownFill_.On(mWidget.Raw())) return;
  Ref<BindWidgetColor> self(this);
  // The callback holds a Ref and tests Live, so a fill that arrives after the component is gone
  // does nothing.
  ownFill_.Listen(mWidget.Get(), [self](toolkit::Widget* w, toolkit::UIGeometry* g, int32_t v, int32_t i) {
    if (self.Live()) self->OnWidgetFill(w, g, v, i);
  });
}

void BindWidgetColor::ListenBind() {
  Ref<BindWidgetColor> self(this);
  bindFill_.Listen(bind_.Get(), [self](toolkit::Widget* w, toolkit::UIGeometry* g, int32_t v, int32_t i) {
    if (self.Live()) self->OnBindFill(w, g, v, i);
  });
}

void BindWidgetColor::OnWidgetFill(toolkit::Widget*, toolkit::UIGeometry* geometry, int32_t firstVertex, int32_t) {
  // Tints from firstVertex on, the start of what this fill reports, with the bound widget's colour
  // at that moment.
  if (geometry && bind_.Live()) geometry->MultiColor(bind_->color(), firstVertex);
}

void BindWidgetColor::OnBindFill(toolkit::Widget*, toolkit::UIGeometry*, int32_t, int32_t) {
  // A refill of the bound widget marks this one as changed; its own refill then runs OnWidgetFill,
  // which picks up the new colour.
  if (mWidget.Live()) mWidget->MarkAsChanged();
}

void BindWidgetColor::ReleaseHeld() {
  // Both listeners stop before the references are cleared, so no fill is handled halfway through.
  ownFill_.Stop();
  bindFill_.Stop();
  bind_ = {};
  mWidget = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// BindWidgetDepth

void BindWidgetDepth::Bind(toolkit::Widget* bound, int32_t offset) {
  bind = Ref<toolkit::Widget>(bound);
  depthOffset = offset;
}

void BindWidgetDepth::Prepare() {
  widget = GetComponent<toolkit::Widget>();
  // Bound to itself, the widget would climb by the offset on each Follow: depth 3 with offset 2
  // would become 5, then 7.
  if (bind.Raw() == widget.Raw()) bind = {};
}

void BindWidgetDepth::Follow() {
  if (bind.Live() && widget.Live()) widget->set_depth(depthOffset + bind->depth());
}

void BindWidgetDepth::ReleaseHeld() {
  bind = {};
  widget = {};
  FollowBinder::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// Transform binders

void TransformBinder::Awake() {
  mTrans = Ref<engine::Transform>(transform());
  set_enabled(target.Live());
}

void TransformBinder::ReleaseHeld() {
  target = {};
  mTrans = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

void BindMinDis::Bind(engine::Transform* to, float distance) {
  target = Ref<engine::Transform>(to);
  minDis = distance;
  // Passing no target switches the binder off; a live one switches it on, also after Awake found
  // none.
  set_enabled(target.Live());
}

void BindMinDis::Follow() {
  if (!Ready()) return;
  // Both positions are local, so the distance is meaningful when the two objects share a parent
  // space.
  const Vector3 v = mTrans->localPosition() - target->localPosition();
  const float d = v.magnitude();
  if (!(d < minDis)) return;
  // Too close to tell a direction: the object stays on the target.
  const Vector3 dir = d > 1e-5f ? v / d : Vector3::zero;
  // Pushes the object straight out to the minimum distance. At (3, 4) from the target with minDis
  // 10, d is 5 and the direction (0.6, 0.8), so it lands at (6, 8). An object already at minDis or
  // beyond isn't touched.
  mTrans->set_localPosition(target->localPosition() + dir * minDis);
  // A tween on the object could pull it back inside the distance, so it is removed once the push
  // has happened.
  if (Ref<tween::Tween> t = GetComponent<tween::Tween>(); t.Live()) engine::Destroy(t);
}

void BindLocalPosition::Follow() {
  // Copies local coordinates, so the objects line up on screen only if their parents' spaces
  // agree; BindPosition works in world space and doesn't depend on that.
  if (Ready()) mTrans->set_localPosition(target->localPosition() + dev);
}

void BindPosition::Follow() {
  if (Ready()) mTrans->set_position(target->position() + dev);
}

}  // namespace orlith
