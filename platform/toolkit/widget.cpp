/*
 * Holds a widget's size, pivot, depth, colour and look, and keeps its panel informed when one of
 * them changes. Setters drop a value equal to the current one; the rest lead to a refill of the
 * widget's geometry through MarkAsChanged, to a rebuild of the panel's draw calls, or to both.
 * Marks made while the fill pass runs are queued in a list shared with the panel code and applied
 * after it. A widget joins a panel when it is enabled, reparented or updated without one, and
 * RemoveFromPanel is the common way out.
 */
#include "platform/toolkit/widget.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/panel.h"

namespace toolkit {

using engine::Color;
using engine::Ref;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

ENGINE_DEFINE_TYPE(Widget, "Toolkit.Widget", "Toolkit")

ENGINE_DEFINE_ENUM(Pivot, "Toolkit.Pivot", "Toolkit", {"TopLeft", Pivot::TopLeft}, {"Top", Pivot::Top},
                   {"TopRight", Pivot::TopRight}, {"Left", Pivot::Left}, {"Center", Pivot::Center},
                   {"Right", Pivot::Right}, {"BottomLeft", Pivot::BottomLeft}, {"Bottom", Pivot::Bottom},
                   {"BottomRight", Pivot::BottomRight})

// The look and place that scripts and widget copies read and write.
ENGINE_REFLECT(Widget) {
  r.Property("width", &Widget::width, &Widget::set_width).Copied();
  r.Property("height", &Widget::height, &Widget::set_height).Copied();
  r.Property("pivot", &Widget::pivot, &Widget::set_pivot);
  r.Property("depth", &Widget::depth, &Widget::set_depth).Copied();
  r.Property("secondDepth", &Widget::secondDepth, &Widget::set_secondDepth).Copied();
  r.Property("color", &Widget::color, &Widget::set_color).Copied();
  // Not marked Copied: set_alpha writes color_.a, which the copied color already carries.
  r.Property("alpha", &Widget::alpha, &Widget::set_alpha);
  r.Property("drawRegion", &Widget::drawRegion, &Widget::set_drawRegion).Copied();
  r.Property("material", &Widget::material, &Widget::set_material);
  r.Property("mainTexture", &Widget::mainTexture, &Widget::set_mainTexture);
  // Copies keep the pivot without moving their (already copied) transform.
  r.Property("rawPivot", &Widget::pivot, &Widget::set_rawPivot, engine::Visibility::Private).Copied();
  r.Property("shader", &Widget::shader, &Widget::set_shader);
  // Asset links find the field by name.
  r.Field("mMat", &Widget::mMat, kLinkField);
}

Widget::Widget() = default;
Widget::~Widget() = default;

namespace detail {
// Widgets marked while the fill pass ran; panel.cpp applies them after it.
std::vector<Ref<Widget>>& MarkedDuringPass();
}  // namespace detail

// The clamp comes before the comparison, so asking for less than the minimum while already at the
// minimum counts as no change and causes no refill.
void Widget::set_width(int32_t w) {
  w = std::max(w, minWidth());
  if (w == width_) return;
  width_ = w;
  InputsChanged();
  MarkAsChanged();
}

void Widget::set_height(int32_t h) {
  h = std::max(h, minHeight());
  if (h == height_) return;
  height_ = h;
  InputsChanged();
  MarkAsChanged();
}

// Leaves the transform where it is, so the rectangle shifts around it; set_pivot is the variant
// that keeps the rectangle in place.
void Widget::set_rawPivot(Pivot p) {
  if (p == pivot_) return;
  pivot_ = p;
  InputsChanged();
  MarkAsChanged();
}

// Keeps the rectangle where it is in the world by moving the transform by the shift of corner 0.
// If the pivot offset's x goes from 0 to 1 at width 100, the local left edge goes from 0 to -100,
// so an unscaled, unrotated widget moves by +100 in x. The first corner has to be read before
// pivot_ changes.
void Widget::set_pivot(Pivot p) {
  if (p == pivot_) return;
  const Vector3 before = worldCorners()[0];
  pivot_ = p;
  InputsChanged();
  const Vector3 after = worldCorners()[0];
  if (Transform* t = transform()) t->set_position(t->position() + (before - after));
  MarkAsChanged();
}

// Depth does not alter the widget's own vertices, so the draw calls are rebuilt without marking
// the widget for a refill. Without a panel only the value is stored.
void Widget::set_depth(int32_t d) {
  if (d == depth_) return;
  depth_ = d;
  if (Panel* p = panel()) p->RebuildAllDrawCalls();
}

void Widget::set_secondDepth(int32_t d) {
  if (d == secondDepth_) return;
  secondDepth_ = d;
  if (Panel* p = panel()) p->RebuildAllDrawCalls();
}

// Returns one more than the highest depth under the object, inactive widgets included, or 0 for a
// null object or no widgets.
int32_t Widget::GetNextDepth(const engine::GameObject* go) {
  if (!go) return 0;
  std::vector<Ref<Widget>> widgets;
  go->GetComponentsInChildren(true, widgets);
  if (widgets.empty()) return 0;
  // Starting from a real depth rather than 0 keeps all-negative trees right: depths -5 and -3 give
  // -2.
  int32_t most = widgets.front()->depth();
  for (const Ref<Widget>& w : widgets) most = std::max(most, w->depth());
  // The largest int32_t is returned as it is, because adding one would overflow.
  return most == std::numeric_limits<int32_t>::max() ? most : most + 1;
}

void Widget::set_color(Color c) {
  if (c == color_) return;
  // Must be read before color_ is overwritten. It decides whether child widgets are marked as
  // well.
  const bool alphaChanged = c.a != color_.a;
  color_ = c;
  InputsChanged();
  if (alphaChanged) AlphaChanged();
  // Widgets below bake this alpha into their colours too.
  Invalidate(alphaChanged);
}

void Widget::set_alpha(float a) {
  if (a == color_.a) return;
  color_.a = a;
  InputsChanged();
  AlphaChanged();
  Invalidate(true);
}

engine::Color32 Widget::drawingColor() const {
  // The rects above are walked again only after a change that may alter their
  // final alpha: an alpha set or a rect destroyed anywhere, or a move of this
  // transform or one above it (a new parent included).
  const engine::Transform* t = transform();
  const uint64_t moves = t ? t->changeCount() : 0;
  if (parentAlphaRound_ != alphaRound() || parentAlphaMoves_ != moves) {
    RectBase* up = parentRect();
    parentAlpha_ = up ? up->finalAlpha() : 1.0f;
    parentAlphaRound_ = alphaRound();
    parentAlphaMoves_ = moves;
  }
  Color c = color_;
  c.a *= parentAlpha_;
  // Exact field comparison (Color's operator== is approximate); NaN always converts.
  const engine::Color& in = drawnColorIn_;
  if (!(c.r == in.r && c.g == in.g && c.b == in.b && c.a == in.a)) {
    drawnColorOut_ = engine::Color32(c);
    drawnColorIn_ = c;
  }
  return drawnColorOut_;
}

void Widget::set_material(Ref<engine::Material> m) {
  if (m == mMat) return;
  mMat = std::move(m);
  Rebatch();
}

// A live texture on the material wins over the widget's own, which serves only as the fallback.
Ref<engine::Texture> Widget::mainTexture() const {
  if (Ref<engine::Material> m = material()) {
    if (m->mainTexture().Live()) return m->mainTexture();
  }
  return mainTexture_;
}

void Widget::set_mainTexture(Ref<engine::Texture> t) {
  if (t == mainTexture_) return;
  mainTexture_ = std::move(t);
  Rebatch();
}

// With a material its shader is returned even when null; unlike mainTexture, there is no fallback
// to the widget's own.
Ref<engine::Shader> Widget::shader() const {
  if (Ref<engine::Material> m = material()) return m->shader();
  return shader_;
}

void Widget::set_shader(Ref<engine::Shader> s) {
  if (s == shader_) return;
  shader_ = std::move(s);
  Rebatch();
}

Vector4 Widget::drawingDimensions() const { return ApplyDrawRegion(pivotRect(), drawRegion_); }

// Takes d as (x0, y0, x1, y1) and r as fractions of its size, each clamped to 0..1. For d = (0, 0,
// 200, 100) and r = (0.25, 0, 0.75, 1) the result is (50, 0, 150, 100).
Vector4 Widget::NarrowToRegion(Vector4 d, Vector4 r) {
  const float w = d.z - d.x, h = d.w - d.y;
  return {d.x + w * engine::Mathf::Clamp01(r.x), d.y + h * engine::Mathf::Clamp01(r.y),
          d.x + w * engine::Mathf::Clamp01(r.z), d.y + h * engine::Mathf::Clamp01(r.w)};
}

void Widget::set_drawRegion(Vector4 region) {
  if (region.x == drawRegion_.x && region.y == drawRegion_.y && region.z == drawRegion_.z &&
      region.w == drawRegion_.w) {
    return;
  }
  drawRegion_ = region;
  InputsChanged();
  MarkAsChanged();
}

// Order is bottom-left, top-left, top-right, bottom-right. An offset of (0.5, 0.5) at 100 by 40
// gives x from -50 to 50 and y from -20 to 20. The reference is to a member that the next call
// rewrites, so copy a corner that must outlive a change.
const RectBase::Corners& Widget::localCorners() const {
  const Vector2 po = pivotOffset();
  const float x0 = -po.x * static_cast<float>(width_);
  const float y0 = -po.y * static_cast<float>(height_);
  const float x1 = x0 + static_cast<float>(width_);
  const float y1 = y0 + static_cast<float>(height_);
  localCorners_ = {Vector3(x0, y0, 0), Vector3(x0, y1, 0), Vector3(x1, y1, 0), Vector3(x1, y0, 0)};
  return localCorners_;
}

void Widget::SetRect(float x, float y, float w, float h) {
  const int32_t iw = std::max(engine::Mathf::RoundToInt(w), minWidth());
  const int32_t ih = std::max(engine::Mathf::RoundToInt(h), minHeight());
  const Vector2 po = pivotOffset();
  Transform* t = transform();
  Vector3 p = t->localPosition();
  // Centred on the asked rect when the size had to grow.
  const float cx = x + w * 0.5f, cy = y + h * 0.5f;
  // Uses the final size, not the asked one. For x = 10, w = 1, a minimum of 2 and a pivot offset
  // of 0, cx is 10.5 and p.x is 9.5, so the widget spans 9.5 to 11.5 around the same centre.
  p.x = cx + (po.x - 0.5f) * static_cast<float>(iw);
  p.y = cy + (po.y - 0.5f) * static_cast<float>(ih);
  if (p != t->localPosition()) t->set_localPosition(p);
  set_width(iw);
  set_height(ih);
}

void Widget::MarkAsChanged() {
  if (Panel::isFilling()) {
    // The flag keeps a widget marked several times in one pass from being queued twice.
    if (!changedNextPass_) {
      changedNextPass_ = true;
      detail::MarkedDuringPass().emplace_back(this);
    }
    return;
  }
  mChanged = true;
}

void Widget::Invalidate(bool includeChildren) {
  if (!includeChildren) {
    MarkAsChanged();
    return;
  }
  // A list lent from call to call: a colour change each frame allocates nothing.
  // A call made from inside (a mark that invalidates again) finds it empty.
  static std::vector<Ref<engine::Component>> spare;
  std::vector<Ref<engine::Component>> found;
  found.swap(spare);
  // The walk includes this widget's own object, so the loop below marks it along with its
  // descendants, inactive ones too.
  gameObject()->GetComponentsInChildren(Widget::StaticType(), true, found);
  for (const Ref<engine::Component>& c : found) {
    if (c.Live()) static_cast<Widget*>(c.Get())->MarkAsChanged();
  }
  // Emptied before it is handed back, so the static list keeps its capacity but no references to
  // widgets.
  found.clear();
  spare.swap(found);
}

void Widget::MakePixelPerfect() {
  Transform* t = transform();
  Vector3 p = t->localPosition();
  Vector3 r(engine::Mathf::Round(p.x), engine::Mathf::Round(p.y), p.z);
  if (r != p) t->set_localPosition(r);
}

int Widget::AddPostFill(PostFill callback) {
  const int id = nextPostFill_++;
  postFill_.push_back({id, std::move(callback)});
  return id;
}

void Widget::RemovePostFill(int id) {
  for (auto& e : postFill_) {
    if (e.id == id) e.fn = nullptr;  // kept in place while a call may be running
  }
}

void Widget::InvokePostFill(UIGeometry& g, int32_t firstVertex, int32_t firstIndex) {
  if (postFill_.empty()) return;  // the common case, at every fill
  // Index loop: a callback may add or remove others; additions run from the next fill.
  const size_t count = postFill_.size();
  // The count is taken before the loop so that added callbacks wait; the second test covers a
  // nested call whose sweep has shortened the list.
  for (size_t i = 0; i < count && i < postFill_.size(); ++i) {
    PostFill fn = postFill_[i].fn;  // a copy, so removal during the call is safe
    if (!fn) continue;
    // A callback that throws a std::exception is logged, and the ones after it still run.
    try {
      fn(this, &g, firstVertex, firstIndex);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
  // Entries emptied by RemovePostFill are erased only here, after the loop, so indices stay valid
  // while callbacks run.
  std::erase_if(postFill_, [](const PostFillEntry& e) { return !e.fn; });
}

Panel* Widget::panel() const { return panel_.Get(); }

void ChangedFlag::TellPanel() const {
  if (Panel* p = owner_->panel_.Get()) p->marked_ = true;
}

Panel* Widget::CreatePanel() {
  if (Panel* p = panel()) return p;
  if (!isActiveAndEnabled()) return nullptr;
  Panel* p = Panel::Find(transform(), true);
  if (p) p->AddWidget(this);
  return p;
}

// Clears the draw call together with the panel, so SetLookInPlace cannot write to a draw call the
// widget has left.
void Widget::RemoveFromPanel() {
  if (Panel* p = panel()) p->RemoveWidget(this);
  panel_ = nullptr;
  drawCall_ = nullptr;
}

void Widget::Rebatch() {
  InvalidateLook();
  MarkAsChanged();
}

void Widget::InvalidateLook() {
  lookStale_ = true;
  if (Panel* p = panel()) p->RebuildAllDrawCalls();
}

// Applies a new look directly to the draw call, which is possible only when this widget is its
// sole user; otherwise the others in it would change too. On false nothing has been altered and
// the look still has to be applied another way.
bool Widget::SetLookInPlace() {
  if (!drawCall_ || drawCall_->widgetCount != 1) return false;
  lookMaterial_ = drawMaterial();
  lookTexture_ = mainTexture();
  lookShader_ = shader();
  lookStale_ = false;
  drawCall_->set_baseMaterial(lookMaterial_);
  drawCall_->set_mainTexture(lookTexture_);
  drawCall_->set_shader(lookShader_);
  return true;
}

// A disabled widget resolves to no panel and so leaves its current one. A move that stays under
// the same panel returns early and keeps the draw call.
void Widget::ParentHasChanged() {
  if (isActiveAndEnabled()) JoinParentRect();
  Panel* now = isActiveAndEnabled() ? Panel::Find(transform()) : nullptr;
  if (now == panel()) return;
  RemoveFromPanel();
  if (now) now->AddWidget(this);
  MarkAsChanged();
}

void Widget::OnEnable() {
  RectBase::OnEnable();
  mChanged = true;
  // The largest 64-bit value, which a counter rising from zero will not reach in practice, so the
  // stored count cannot pass for the transform's current one.
  seenChangeCount_ = ~0ull;
  if (Panel* p = Panel::Find(transform())) p->AddWidget(this);
  // On the first enable started_ is still false and Start calls OnInit; later enables call it from
  // here.
  if (started_) OnInit();
}

void Widget::OnDisable() { RemoveFromPanel(); }

void Widget::OnDestroy() {
  // Leaves the panel before Dispose, after which the geometry's lists are null and using them
  // throws.
  RemoveFromPanel();
  mGeom.Dispose();
}

void Widget::Start() {
  started_ = true;
  OnInit();
}

void Widget::Update() {
  RectBase::Update();
  // A panel that went away (or appeared above) is picked up here.
  if (!panel_.Live()) {
    if (Panel* p = Panel::Find(transform())) p->AddWidget(this);
  }
}

// Gathers the world corners of the widgets under content, converted to relativeTo's local space. A
// null argument or no matching widget gives a default Bounds.
engine::Bounds Widget::CalculateRelativeWidgetBounds(const Transform* relativeTo, const Transform* content,
                                                     bool considerInactive) {
  if (!content || !relativeTo) return {};
  std::vector<Ref<Widget>> widgets;
  content->gameObject()->GetComponentsInChildren(considerInactive, widgets);
  bool any = false;
  engine::Bounds b;
  for (const Ref<Widget>& w : widgets) {
    if (!considerInactive && !w->enabled()) continue;
    for (const Vector3& c : w->worldCorners()) {
      Vector3 p = relativeTo->InverseTransformPoint(c);
      if (!any) {
        // The box starts at the first corner with zero size. Growing a default box instead would
        // pull the origin in: corners from (10, 10) to (30, 20) should not reach back to (0, 0).
        b = engine::Bounds(p, Vector3::zero);
        any = true;
      } else {
        b.Encapsulate(p);
      }
    }
  }
  return b;
}

}  // namespace toolkit
