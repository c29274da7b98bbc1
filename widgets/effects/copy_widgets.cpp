/*
 * Lets a widget show another widget's geometry, once or at many places, by hooking into the
 * source's fill. A CopySource holds the link: Set checks and stores the source, Reattach hooks the
 * handler in, and each fill of the source then runs OnCopyFill, which rebuilds the copy's own
 * buffer through CopySource::OnFill. The copy then announces its own fill, so copies of copies
 * follow along the chain. Loops are refused when a source is set, and the hook is removed on
 * destruction because the handler captures the widget.
 */
#include "widgets/effects/copy_widgets.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/transform.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/ui_geometry.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

using engine::Ref;
using engine::Vector3;

ENGINE_DEFINE_TYPE(NUICopy, "Orlith.NUICopy", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIClone, "Orlith.NUIClone", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIMultiCopy, "Orlith.NUIMultiCopy", "Orlith.Widgets")

ENGINE_REFLECT(NUICopy) {
  r.Property("copy", &NUICopy::copy, &NUICopy::set_copy);
  r.StaticMethod("Copy", &NUICopy::Copy);
}
ENGINE_REFLECT(NUIClone) { r.Property("Widget", &NUIClone::Widget, &NUIClone::set_Widget); }
ENGINE_REFLECT(NUIMultiCopy) {
  r.Field("mFollowRotation", &NUIMultiCopy::mFollowRotation, engine::Visibility::Private);
  r.Field("mFollowScale", &NUIMultiCopy::mFollowScale, engine::Visibility::Private);
  r.Property("copy", &NUIMultiCopy::copy, &NUIMultiCopy::set_copy);
  r.Property("followRotation", &NUIMultiCopy::followRotation, &NUIMultiCopy::set_followRotation);
  r.Property("followScale", &NUIMultiCopy::followScale, &NUIMultiCopy::set_followScale);
}

void NUICopy::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &toolkit::Widget::StaticType(), "UICopy", "Toolkit.Widget");
  r.EndClass();
  BeginReflectedClass(r, NUIMultiCopy::StaticType(), &NUIMultiWidget::StaticType(), "UIMultiCopy", "UIMultiWidget");
  r.EndClass();
}

// ---- the source side

toolkit::Widget* CopySourceOf(const toolkit::Widget* w) {
  // One step along a chain of copies; nullptr means the widget is not a copy or has no source, and
  // ends the walk in Set.
  if (const auto* c = engine::Cast<NUICopy>(w)) return c->copy();
  if (const auto* m = engine::Cast<NUIMultiCopy>(w)) return m->copy();
  return nullptr;
}

// An id of 0 means no hook is installed. source_ is kept so that Reattach can hook in again, and a
// source that is already gone only needs the id reset.
void CopySource::Detach() {
  if (toolkit::Widget* s = source_.Get(); s && id_ != 0) s->RemovePostFill(id_);
  id_ = 0;
}

bool CopySource::Set(toolkit::Widget& self, toolkit::Widget* value) {
  // False means nothing changed, which also covers setting the same source again; callers stop
  // there.
  if (value == source_.Get() || value == &self) return false;
  // A chain is finite unless it loops; the loop would have to pass through self.
  std::vector<const toolkit::Widget*> seen;
  for (const toolkit::Widget* w = value; w; w = CopySourceOf(w)) {
    // If B already copies A, setting A to copy B walks from B to A, meets self and is refused.
    if (w == &self) {
      engine::Log::Error(self.gameObject()->name() + ": a copy of " + value->gameObject()->name() +
                         " would copy itself; the source is refused");
      return false;
    }
    // Ends the walk on a loop that does not pass through self, which would otherwise never finish.
    if (std::find(seen.begin(), seen.end(), w) != seen.end()) break;
    seen.push_back(w);
  }
  // Has to precede the assignment, because the hook is removed from whatever source_ points to.
  // Set does not hook into the new source; that is left to Reattach.
  Detach();
  source_ = Ref<toolkit::Widget>(value);
  return true;
}

void CopySource::Reattach(toolkit::Widget& self) {
  (void)self;
  toolkit::Widget* s = source_.Get();
  if (!s) return;
  // Dropping the old hook first keeps a single one when both set_copy and OnInit get here.
  Detach();
  id_ = s->AddPostFill(handler);
}

template <class Copy>
void CopySource::OnFill(toolkit::Widget& self, toolkit::Widget* filled, toolkit::UIGeometry* g, Copy&& copy) {
  // inFill_ stops a fill that comes back to this widget while it is still announcing its own.
  if (filled != source_.Get() || !self.isActiveAndEnabled() || inFill_) return;
  inFill_ = true;
  toolkit::UIGeometry& own = self.geometry();
  own.Clear();
  own.CopyRichParam(g);
  copy(own);
  self.mChanged = true;
  // Hands the finished buffer on from its start, since it was cleared and rebuilt as a whole.
  self.InvokePostFill(own, 0, 0);
  inFill_ = false;
}

void CopySource::CopyCurrent() {
  if (toolkit::Widget* s = get(); s && handler) handler(s, &s->geometry(), 0, 0);
}

namespace {
// The source's current buffer, taken as a fill from (0, 0) would hand it over.
template <class W>
void TakeCurrent(W& self, CopySource& link) {
  if (!link.get()) return;
  link.Reattach(self);
  link.CopyCurrent();
}
}  // namespace

// ---- one copy

NUICopy::NUICopy() {
  fillGeometry = false;
  mLink.handler = [this](toolkit::Widget* w, toolkit::UIGeometry* g, int32_t v, int32_t i) { OnCopyFill(w, g, v, i); };
}

void NUICopy::set_copy(toolkit::Widget* w) {
  if (!mLink.Set(*this, w)) return;
  if (!w) return;
  // The colour is taken over before the first copy because OnCopyFill tints with it.
  if (auto* clone = engine::Cast<NUIClone>(this)) clone->set_color(w->color());
  TakeCurrent(*this, mLink);
  set_enabled(true);
}

void NUICopy::set_alpha(float a) {
  if (a == alpha()) return;
  Widget::set_alpha(a);
  // The tint, alpha included, is applied while copying, so a new alpha needs a new copy even if
  // the source does not fill again.
  mLink.CopyCurrent();
}

void NUIClone::set_Widget(toolkit::Widget* w) { set_copy(w); }


void NUICopy::OnInit() {
  mLink.Reattach(*this);
  Widget::OnInit();
}

void NUICopy::OnDestroy() {
  // Removes the hook, so the source cannot call a handler whose widget is gone.
  set_copy(nullptr);
  Widget::OnDestroy();
}

void NUICopy::OnCopyFill(toolkit::Widget* w, toolkit::UIGeometry* g, int32_t vertex, int32_t index) {
  const engine::Color tint = color();
  mLink.OnFill(*this, w, g, [&](toolkit::UIGeometry& own) { own.CopyFrom(g, vertex, index, tint); });
}

namespace {
// A transform counts as inside itself, so Copy also refuses the widget as its own parent.
bool Inside(const engine::Transform* t, const engine::Transform* root) {
  for (; t; t = t->parent()) {
    if (t == root) return true;
  }
  return false;
}

// Makes a copy for the widget and, recursively, for its child widgets, with the same local
// position, scale and depth. A child without a Widget is skipped together with everything below
// it.
Ref<NUICopy> CopyTree(toolkit::Widget* widget, engine::GameObject* parent) {
  Ref<NUICopy> c = ToolkitExtend::AddWidget<NUICopy>(parent, widget->gameObject()->name());
  if (!c.Live()) return {};
  c->set_copy(widget);
  engine::Transform* t = c->transform();
  t->set_localPosition(widget->transform()->localPosition());
  t->set_localScale(widget->transform()->localScale());
  c->set_depth(widget->depth());
  // A snapshot: the copies join the tree while it is walked.
  std::vector<toolkit::Widget*> children;
  engine::Transform* from = widget->transform();
  for (int i = 0; i < from->childCount(); ++i) {
    if (auto* w = from->GetChild(i)->gameObject()->GetComponent<toolkit::Widget>().Get()) children.push_back(w);
  }
  for (toolkit::Widget* w : children) CopyTree(w, c->gameObject());
  return c;
}
}  // namespace

Ref<NUICopy> NUICopy::Copy(toolkit::Widget* widget, engine::GameObject* parent) {
  if (!widget || !parent) return {};
  // Inside the source, new copies would join the tree being walked and be copied in turn without
  // end.
  if (Inside(parent->transform(), widget->transform())) {
    engine::Log::Error("NUICopy.Copy: " + parent->name() + " lies inside " + widget->gameObject()->name() +
                       "; nothing is copied");
    return {};
  }
  return CopyTree(widget, parent);
}

// ---- many copies

NUIMultiCopy::NUIMultiCopy() {
  fillGeometry = false;
  mLink.handler = [this](toolkit::Widget* w, toolkit::UIGeometry* g, int32_t v, int32_t i) { OnCopyFill(w, g, v, i); };
}

void NUIMultiCopy::set_copy(toolkit::Widget* w) {
  if (!mLink.Set(*this, w) || !w) return;
  TakeCurrent(*this, mLink);
  set_enabled(true);
}

Vector3 NUIMultiCopy::ScaleR(Vector3 a, Vector3 b) {
  // Near-equal scales give exactly one, and a zero divisor gives 0 for that axis: (2, 2, 2) over
  // (1, 4, 0) is (2, 0.5, 0).
  if ((a - b).sqrMagnitude() < 1e-10f) return {1, 1, 1};
  auto ratio = [](float x, float y) { return y == 0 ? 0.0f : x / y; };
  return {ratio(a.x, b.x), ratio(a.y, b.y), ratio(a.z, b.z)};
}


void NUIMultiCopy::OnInit() {
  mLink.Reattach(*this);
  NUIMultiWidget::OnInit();
}

void NUIMultiCopy::OnDestroy() {
  mLink.Set(*this, nullptr);
  NUIMultiWidget::OnDestroy();
}

void NUIMultiCopy::OnCopyFill(toolkit::Widget* w, toolkit::UIGeometry* g, int32_t vertex, int32_t index) {
  const int64_t live = static_cast<int64_t>(std::count_if(mUnits.begin(), mUnits.end(), [](const UnitRef& u) { return u.Live(); }));
  // Counts only what this fill adds, once per live unit: 100 units of 800 vertices make 80000. The
  // check runs before mLink.OnFill clears the buffer, so a refusal leaves the earlier geometry in
  // place, and the same size is logged only once in a row.
  const int64_t size = live * (int64_t{g->currentVertCount()} - vertex);
  if (size > kMaxVertices) {
    if (loggedSize_ != size) {
      loggedSize_ = size;
      engine::Log::Error("NUIMultiCopy: " + std::to_string(size) + " vertices are more than 65000; nothing is copied");
    }
    return;
  }
  const Vector3 euler = w->transform()->localEulerAngles();
  const Vector3 r = ScaleR(w->transform()->lossyScale(), transform()->lossyScale());
  // A ratio close to zero on all axes is ignored and the units keep their own scale, so they do
  // not collapse to a point.
  const bool scaled = mFollowScale && r.sqrMagnitude() >= 1e-10f;
  mLink.OnFill(*this, w, g, [&](toolkit::UIGeometry& own) {
    for (const UnitRef& ref : mUnits) {
      const Unit* u = ref.Get();
      if (!u) continue;
      const engine::Quaternion q = mFollowRotation ? engine::Quaternion::Euler(-euler.x, -euler.y, -euler.z - u->rotate)
                                                   : engine::Quaternion::Euler(0, 0, -u->rotate);
      // With the source at twice this widget's world scale, a unit scale of 0.5 becomes 1.
      const Vector3 s = scaled ? Vector3{u->scale.x * r.x, u->scale.y * r.y, u->scale.z * r.z} : u->scale;
      own.CopyFrom(g, vertex, index, u->color, engine::Matrix4x4::TRS(u->pos, q, s));
    }
  });
}

}  // namespace orlith
