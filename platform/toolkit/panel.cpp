#include "platform/toolkit/panel.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/render/render_frame.h"
#include "platform/engine/screen.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

using engine::Ref;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

ENGINE_DEFINE_TYPE(Panel, "Toolkit.Panel", "Toolkit")

ENGINE_DEFINE_ENUM(Clipping, "Toolkit.Clipping", "Toolkit", {"None", Clipping::None}, {"HardClip", Clipping::HardClip},
                   {"SoftClip", Clipping::SoftClip})

// What scripts set to make a clipping panel.
ENGINE_REFLECT(Panel) {
  r.Property("clipping", &Panel::clipping, &Panel::set_clipping).Copied();
  r.Property("baseClipRegion", &Panel::baseClipRegion, &Panel::set_baseClipRegion).Copied();
}

namespace {

struct Registry {
  std::vector<Ref<Panel>> panels;  // enabled, in enable order
  uint64_t enableCounter = 0;
  // Membership changes asked while the pass runs: (widget, panel or none).
  std::vector<std::pair<Ref<Widget>, Ref<Panel>>> deferred;
  // Storage the pass lends itself frame after frame, so a steady frame allocates
  // nothing; a pass run from inside another finds them empty and allocates its own.
  std::vector<Ref<Panel>> spareOrder;
  std::vector<std::pair<Ref<Widget>, Ref<Panel>>> spareDeferred;
  std::vector<Ref<Widget>> spareMarked;
  std::vector<std::pair<int32_t, int32_t>> spareQueues;
};

Registry& Reg() {
  static Registry r;
  return r;
}

// Live panels by depth; equal depths keep their enable order (a stable insertion
// sort: few panels, and no buffer of its own as the library's stable sort takes).
void LivePanelsByDepth(std::vector<Ref<Panel>>& out) {
  out.clear();
  for (const Ref<Panel>& p : Reg().panels) {
    if (p.Live()) out.push_back(p);
  }
  for (size_t i = 1; i < out.size(); ++i) {
    for (size_t j = i; j > 0 && out[j]->depth() < out[j - 1]->depth(); --j) std::swap(out[j], out[j - 1]);
  }
}

void EnsureFrameHook() {
  static engine::PlayerHook hook(engine::Player::Stage::LatePreRender, [] { Panel::UpdateAll(); });
  hook.Ensure();
}

// a * b for affine matrices (bottom row 0 0 0 1), straight from the fields: the
// fill pass builds one per moved widget.
engine::Matrix4x4 AffineProduct(const engine::Matrix4x4& a, const engine::Matrix4x4& b) {
  engine::Matrix4x4 r;
  r.m00 = a.m00 * b.m00 + a.m01 * b.m10 + a.m02 * b.m20;
  r.m01 = a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21;
  r.m02 = a.m00 * b.m02 + a.m01 * b.m12 + a.m02 * b.m22;
  r.m03 = a.m00 * b.m03 + a.m01 * b.m13 + a.m02 * b.m23 + a.m03;
  r.m10 = a.m10 * b.m00 + a.m11 * b.m10 + a.m12 * b.m20;
  r.m11 = a.m10 * b.m01 + a.m11 * b.m11 + a.m12 * b.m21;
  r.m12 = a.m10 * b.m02 + a.m11 * b.m12 + a.m12 * b.m22;
  r.m13 = a.m10 * b.m03 + a.m11 * b.m13 + a.m12 * b.m23 + a.m13;
  r.m20 = a.m20 * b.m00 + a.m21 * b.m10 + a.m22 * b.m20;
  r.m21 = a.m20 * b.m01 + a.m21 * b.m11 + a.m22 * b.m21;
  r.m22 = a.m20 * b.m02 + a.m21 * b.m12 + a.m22 * b.m22;
  r.m23 = a.m20 * b.m03 + a.m21 * b.m13 + a.m22 * b.m23 + a.m23;
  r.m33 = 1;
  return r;
}

bool SameKey(const DrawCall& dc, const Ref<engine::Material>& m, const Ref<engine::Texture>& t,
             const Ref<engine::Shader>& s) {
  return dc.baseMaterial() == m && dc.mainTexture() == t && dc.shader() == s;
}

}  // namespace

namespace detail {
std::vector<Ref<Widget>>& MarkedDuringPass() {
  static std::vector<Ref<Widget>> marked;
  return marked;
}
}  // namespace detail

std::vector<Panel*> Panel::list() {
  std::vector<Ref<Panel>> live;
  LivePanelsByDepth(live);
  std::vector<Panel*> out;
  out.reserve(live.size());
  for (const Ref<Panel>& p : live) out.push_back(p.Get());
  return out;
}

Panel* Panel::Find(const Transform* t) {
  for (; t; t = t->parent()) {
    std::vector<Ref<Panel>> panels;
    t->gameObject()->GetComponents(panels);
    for (const Ref<Panel>& p : panels) {
      if (p->isActiveAndEnabled()) return p.Get();
    }
  }
  return nullptr;
}

Panel* Panel::Find(Transform* t, bool createIfMissing) {
  if (Panel* p = Find(t)) return p;
  if (!createIfMissing || !t) return nullptr;
  Ref<Panel> made = t->root()->gameObject()->AddComponent<Panel>();
  return made.Live() && made->isActiveAndEnabled() ? made.Get() : nullptr;
}

void Panel::set_depth(int32_t d) { depth_ = d; }

void Panel::set_alpha(float a) {
  a = engine::Mathf::Clamp01(a);
  if (a == alpha_) return;
  alpha_ = a;
  AlphaChanged();
  MarkAllChanged();
}

void Panel::MarkAllChanged() {
  for (const Ref<Widget>& w : widgets_) {
    if (w.Live()) w->MarkAsChanged();
  }
  // Widgets of panels nested below take this alpha too.
  std::vector<Ref<Widget>> below;
  gameObject()->GetComponentsInChildren(true, below);
  for (const Ref<Widget>& w : below) w->MarkAsChanged();
}

void Panel::set_clipping(Clipping c) {
  if (c == clipping_) return;
  clipping_ = c;
  rebuild_ = true;
}

void Panel::ClipMoved() {
  rebuild_ = true;
  const size_t count = clipMove_.size();
  for (size_t i = 0; i < count && i < clipMove_.size(); ++i) {
    ClipMove fn = clipMove_[i].fn;
    if (!fn) continue;
    try {
      fn(this);
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
  std::erase_if(clipMove_, [](const ClipMoveEntry& e) { return !e.fn; });
}

void Panel::set_baseClipRegion(Vector4 r) {
  if (r.x == baseClipRegion_.x && r.y == baseClipRegion_.y && r.z == baseClipRegion_.z && r.w == baseClipRegion_.w) {
    return;
  }
  baseClipRegion_ = r;
  ClipMoved();
}

void Panel::set_clipOffset(Vector2 o) {
  if (o.x == clipOffset_.x && o.y == clipOffset_.y) return;
  clipOffset_ = o;
  ClipMoved();
}

Vector4 Panel::finalClipRegion() const {
  return {baseClipRegion_.x + clipOffset_.x, baseClipRegion_.y + clipOffset_.y, baseClipRegion_.z, baseClipRegion_.w};
}

void Panel::set_clipSoftness(Vector2 s) {
  s = Vector2::Max(s, Vector2::zero);
  if (s.x == clipSoftness_.x && s.y == clipSoftness_.y) return;
  clipSoftness_ = s;
  rebuild_ = true;
}

int Panel::AddClipMove(ClipMove fn) {
  const int id = nextClipMove_++;
  clipMove_.push_back({id, std::move(fn)});
  return id;
}

void Panel::RemoveClipMove(int id) {
  for (auto& e : clipMove_) {
    if (e.id == id) e.fn = nullptr;
  }
}

int32_t Panel::clipMoveListeners() const {
  return static_cast<int32_t>(std::count_if(clipMove_.begin(), clipMove_.end(), [](const ClipMoveEntry& e) {
    return static_cast<bool>(e.fn);
  }));
}

void Panel::set_sortingOrder(int32_t s) {
  if (s == sortingOrder_) return;
  sortingOrder_ = s;
  rebuild_ = true;
}

void Panel::set_generateNormals(bool on) {
  if (on == generateNormals_) return;
  generateNormals_ = on;
  rebuild_ = true;  // the calls gain or lose their normal and tangent lists
  MarkAllChanged();
}

void Panel::set_generateUV2(bool on) {
  if (on == generateUV2_) return;
  generateUV2_ = on;
  rebuild_ = true;
  MarkAllChanged();
}

const RectBase::Corners& Panel::localCorners() const {
  if (clipping_ != Clipping::None) {
    const Vector4 r = finalClipRegion();
    const float x0 = r.x - r.z * 0.5f, y0 = r.y - r.w * 0.5f, x1 = r.x + r.z * 0.5f, y1 = r.y + r.w * 0.5f;
    localCorners_ = {Vector3(x0, y0, 0), Vector3(x0, y1, 0), Vector3(x1, y1, 0), Vector3(x1, y0, 0)};
    return localCorners_;
  }
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  const Vector3 screen[4] = {{0, 0, 0}, {0, h, 0}, {w, h, 0}, {w, 0, 0}};
  const Transform* t = transform();
  for (size_t i = 0; i < 4; ++i) {
    Vector3 world = screen[i];
    if (camera.Live()) {
      const float depth = camera->transform()->InverseTransformPoint(t->position()).z;
      world = camera->ScreenToWorldPoint({screen[i].x, screen[i].y, depth});
    }
    localCorners_[i] = t->InverseTransformPoint(world);
  }
  return localCorners_;
}

Vector2 Panel::viewSize() const {
  if (clipping_ != Clipping::None) return {baseClipRegion_.z, baseClipRegion_.w};
  return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

void Panel::SetRect(float x, float y, float width, float height) {
  // The region is in the panel's own space: the parent's rect less the panel's place.
  const Vector3 p = transform()->localPosition();
  set_baseClipRegion({x + width * 0.5f - p.x, y + height * 0.5f - p.y, width, height});
}

void Panel::AddWidget(Widget* w) {
  if (!w) return;
  if (filling_) {
    Reg().deferred.emplace_back(Ref<Widget>(w), Ref<Panel>(this));
    return;
  }
  if (w->panel_.Raw() == this && w->panel_.Live()) return;
  if (Panel* old = w->panel()) old->RemoveWidget(w);
  w->panel_ = Ref<Panel>(this);
  w->drawCall_ = nullptr;
  w->seenChangeCount_ = ~0ull;
  w->lookStale_ = true;
  widgets_.emplace_back(w);
  w->MarkAsChanged();
  rebuild_ = true;
}

void Panel::RemoveWidget(Widget* w) {
  if (!w) return;
  rebuild_ = true;
  if (filling_) {
    Reg().deferred.emplace_back(Ref<Widget>(w), Ref<Panel>());
    return;
  }
  auto it = std::find_if(widgets_.begin(), widgets_.end(), [w](const Ref<Widget>& r) { return r.Raw() == w; });
  if (it == widgets_.end()) return;
  widgets_.erase(it);
  if (w->panel_.Raw() == this) {
    w->panel_ = nullptr;
    w->drawCall_ = nullptr;
  }
}

void Panel::OnEnable() {
  RectBase::OnEnable();
  enableOrder_ = ++Reg().enableCounter;
  Reg().panels.emplace_back(this);
  EnsureFrameHook();
  rebuild_ = true;
  // Widgets already below join the nearest panel, which may now be this one.
  std::vector<Ref<Widget>> below;
  gameObject()->GetComponentsInChildren(false, below);
  for (const Ref<Widget>& w : below) {
    if (w->isActiveAndEnabled() && Find(w->transform()) == this) AddWidget(w.Get());
  }
}

void Panel::OnDisable() {
  std::erase_if(Reg().panels, [this](const Ref<Panel>& p) { return !p.Live() || p.Raw() == this; });
  ReleaseWidgets();
}

void Panel::ReleaseWidgets() {
  // Only the widgets still in this panel let go of it.
  for (const Ref<Widget>& w : widgets_) {
    if (w.Live() && w->panel_.Raw() == this) {
      w->panel_ = nullptr;
      w->drawCall_ = nullptr;
      w->mChanged = true;
    }
  }
  widgets_.clear();
  drawCalls_.clear();
  drawCallCount_ = 0;
}

void Panel::FillWidgets() {
  const uint64_t treeCount = transform()->treeChangeCount();
  if (!marked_ && membersBelow_ && treeCount == seenTreeCount_) return;
  // Cleared first: a flag set while the widgets are looked at (a fill setting
  // another's) brings them back next pass.
  marked_ = false;
  seenTreeCount_ = treeCount;
  // The calls' lists are public: patching in place needs them as the build left
  // them (every list of a call the same length), else the calls are built again.
  if (!rebuild_ && !CallsAsBuilt()) rebuild_ = true;
  const engine::Matrix4x4 worldToPanel = transform()->worldToLocalMatrix();
  const uint64_t panelCount = transform()->changeCount();
  for (size_t i = 0; i < widgets_.size(); ++i) {
    Widget* w = widgets_[i].Get();
    if (!w) continue;
    // Unchanged and unmoved widgets are passed over first: most of them, and the
    // cheapest test.
    const uint64_t count = w->transform()->changeCount();
    const bool moved = count != w->seenChangeCount_ || panelCount != w->seenPanelChangeCount_;
    if (!moved && !w->mChanged) continue;
    UIGeometry& g = w->mGeom;
    if (!w->isActiveAndEnabled() || g.disposed()) {
      marked_ = true;  // still waiting: looked at again next pass
      continue;
    }
    const bool refill = w->mChanged && w->fillGeometry;
    // Kept per widget: a refill without a move reuses it.
    if (moved) w->toPanel_ = AffineProduct(worldToPanel, w->transform()->localToWorldMatrix());
    const engine::Matrix4x4& toPanel = w->toPanel_;
    try {
      if (refill) {
        if (w->ownRefill_) {
          w->Refill(g);
        } else {
          w->Widget::Refill(g);
        }
        if (g.currentVertCount() > kMaxVertices) {
          engine::Log::Error("Toolkit: " + GetHierarchy(w->gameObject()) + " filled " +
                             std::to_string(g.currentVertCount()) + " vertices (at most " +
                             std::to_string(kMaxVertices) + "); not drawn");
          g.Clear();
        }
      }
      if (!g.hasVertices()) {
        if (refill) g.RtpVerts().clear();
        rebuild_ = true;
      } else if (DrawCall* dc = rebuild_ ? nullptr : PatchTarget(*w, moved)) {
        // The calls stand as built: straight into this widget's range of its call.
        const size_t v = w->drawVertex_;
        const bool normals = generateNormals_, uv2 = generateUV2_;
        g.ApplyTransformInto(toPanel, normals,
                             {dc->verts.data() + v, dc->uvs.data() + v, dc->cols.data() + v,
                              normals ? dc->norms.data() + v : nullptr, normals ? dc->tans.data() + v : nullptr,
                              uv2 ? dc->uv2.data() + v : nullptr, dc->indices.data() + w->drawIndex_,
                              static_cast<int32_t>(v)});
      } else {
        // Once a build is due the rest need not be written here: it writes them all.
        g.ApplyTransform(toPanel, generateNormals_);
        rebuild_ = true;
      }
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
      if (!g.disposed()) g.Clear();
      rebuild_ = true;
    }
    w->mChanged = false;
    w->seenChangeCount_ = count;
    w->seenPanelChangeCount_ = panelCount;
  }
}

bool Panel::CallsAsBuilt() const {
  const bool normals = generateNormals_, uv2 = generateUV2_;
  for (int32_t i = 0; i < drawCallCount_; ++i) {
    const DrawCall& dc = *drawCalls_[static_cast<size_t>(i)];
    const size_t length = dc.verts.size();
    if (dc.uvs.size() != length || dc.cols.size() != length || dc.norms.size() != (normals ? length : 0) ||
        dc.tans.size() != (normals ? length : 0) || dc.uv2.size() != (uv2 ? length : 0)) {
      return false;
    }
  }
  return true;
}

DrawCall* Panel::PatchTarget(const Widget& w, bool moved) const {
  DrawCall* dc = w.drawCall_;
  if (!dc || !w.patchable_) return nullptr;
  const UIGeometry& g = w.mGeom;
  // What a plain write needs (UIGeometry::writesPlainly), before the transform.
  const size_t verts = g.mVerts->size(), indices = g.mIndices->size();
  if (g.onCustomWrite || g.mUV0->size() < verts || g.mColors->size() < verts) return nullptr;
  // The same counts as built, inside the call's lists.
  if (verts != w.drawVerts_ || indices != w.drawIndices_ || w.drawVertex_ + verts > dc->verts.size() ||
      w.drawIndex_ + indices > dc->indices.size()) {
    return nullptr;
  }
  // A moved widget may have left the panel's tree, which the pass's skip test
  // relies on; the build finds out.
  if (moved && membersBelow_ && !w.transform()->IsChildOf(transform())) return nullptr;
  return dc;
}

void Panel::BuildDrawCalls() {
  std::erase_if(widgets_, [this](const Ref<Widget>& w) { return !w.Live() || w->panel_.Raw() != this; });
  const engine::Transform* here = transform();
  membersBelow_ = std::all_of(widgets_.begin(), widgets_.end(),
                              [here](const Ref<Widget>& w) { return w->transform()->IsChildOf(here); });
  // Stable and strict: equal depths go by secondDepth, then keep the order they joined in.
  auto byDepth = [](const Ref<Widget>& a, const Ref<Widget>& b) {
    if (a->depth_ != b->depth_) return a->depth_ < b->depth_;
    return a->secondDepth_ < b->secondDepth_;
  };
  if (!std::is_sorted(widgets_.begin(), widgets_.end(), byDepth)) {
    std::stable_sort(widgets_.begin(), widgets_.end(), byDepth);
  }
  drawCallCount_ = 0;
  DrawCall* dc = nullptr;
  // The widgets of one call are a run in depth order; each run is written when the
  // next call opens (or at the end).
  size_t runStart = 0;
  // Gathered while the run is grouped (the same widget data, touched once): its sizes
  // and whether every widget in it writes plainly.
  size_t runVerts = 0, runIndices = 0;
  bool runPlain = true;
  auto writeRun = [this](DrawCall* call, size_t first, size_t last, size_t verts, size_t indices, bool plain) {
    if (!call) return;
    const bool normals = generateNormals_, uv2 = generateUV2_;
    if (!plain) {
      // Each widget in turn: a bad buffer is logged and the rest still draw.
      call->ClearGeometry();
      for (size_t i = first; i < last; ++i) {
        Widget* w = widgets_[i].Get();
        if (w->drawCall_ != call) continue;
        w->patchable_ = false;
        try {
          w->mGeom.WriteToBuffers(&call->verts, &call->uvs, &call->cols, normals ? &call->norms : nullptr,
                                  normals ? &call->tans : nullptr, uv2 ? &call->uv2 : nullptr, &call->indices);
        } catch (const std::exception& e) {
          engine::Log::Exception(e);
        }
      }
      return;
    }
    // The lists are sized once for the whole run, from the length they had (a run of
    // the same size constructs nothing), and every element is written through pointers.
    call->verts.resize(verts);
    call->uvs.resize(verts);
    call->cols.resize(verts);
    call->indices.resize(indices);
    call->norms.resize(normals ? verts : 0);
    call->tans.resize(normals ? verts : 0);
    call->uv2.resize(uv2 ? verts : 0);
    size_t v = 0, k = 0;
    for (size_t i = first; i < last; ++i) {
      Widget* w = widgets_[i].Raw();
      if (w->drawCall_ != call) continue;
      const UIGeometry& g = w->mGeom;
      g.WriteInto(call->verts.data() + v, call->uvs.data() + v, call->cols.data() + v,
                  normals ? call->norms.data() + v : nullptr, normals ? call->tans.data() + v : nullptr,
                  uv2 ? call->uv2.data() + v : nullptr, call->indices.data() + k, static_cast<int32_t>(v));
      w->patchable_ = true;
      w->drawVertex_ = static_cast<uint32_t>(v);
      w->drawIndex_ = static_cast<uint32_t>(k);
      w->drawVerts_ = static_cast<uint32_t>(g.mRtpVerts->size());
      w->drawIndices_ = static_cast<uint32_t>(g.mIndices->size());
      v += w->drawVerts_;
      k += w->drawIndices_;
    }
  };
  for (size_t i = 0; i < widgets_.size(); ++i) {
    Widget* w = widgets_[i].Get();
    w->drawCall_ = nullptr;
    w->patchable_ = false;
    UIGeometry& g = w->mGeom;
    // Members are active and enabled (disabling leaves the panel).
    if (g.disposed() || g.mRtpVerts->empty() || g.mIndices->empty()) continue;
    if (w->lookStale_) {
      w->lookMaterial_ = w->drawMaterial();
      w->lookTexture_ = w->mainTexture();
      w->lookShader_ = w->shader();
      w->lookStale_ = false;
    }
    const Ref<engine::Material>& m = w->lookMaterial_;
    const Ref<engine::Texture>& t = w->lookTexture_;
    const Ref<engine::Shader>& s = w->lookShader_;
    if (!dc || !SameKey(*dc, m, t, s)) {
      writeRun(dc, runStart, i, runVerts, runIndices, runPlain);
      runStart = i;
      runVerts = runIndices = 0;
      runPlain = true;
      if (drawCalls_.size() <= static_cast<size_t>(drawCallCount_)) drawCalls_.push_back(std::make_unique<DrawCall>());
      dc = drawCalls_[static_cast<size_t>(drawCallCount_)].get();
      // Its lists are set when its run is written.
      dc->set_baseMaterial(m);
      dc->texture_ = t;
      dc->set_shader(s);
      dc->panel = this;
      dc->sortingOrder = sortingOrder_;
      dc->renderQueue = SaturatingAdd(startingRenderQueue, drawCallCount_);
      dc->widgetCount = 0;
      ++drawCallCount_;
    }
    w->drawCall_ = dc;
    ++dc->widgetCount;
    runPlain = runPlain && g.writesPlainly();
    runVerts += g.mRtpVerts->size();
    runIndices += g.mIndices->size();
  }
  writeRun(dc, runStart, widgets_.size(), runVerts, runIndices, runPlain);
  // Calls no longer needed are dropped (their made materials go with them).
  drawCalls_.resize(static_cast<size_t>(drawCallCount_));
  rebuild_ = false;
}

void Panel::UpdateAll(bool submit) {
  Registry& reg = Reg();
  if (filling_) {
    engine::Log::Error("Toolkit: the fill pass was asked for from inside itself");
    return;
  }
  std::vector<Ref<Panel>> order;
  order.swap(reg.spareOrder);
  LivePanelsByDepth(order);
  filling_ = true;
  for (const Ref<Panel>& p : order) {
    if (p.Live()) p->FillWidgets();
  }
  filling_ = false;

  // What the pass deferred: membership first, then the marks (for the next pass).
  std::vector<std::pair<Ref<Widget>, Ref<Panel>>> deferred;
  deferred.swap(reg.spareDeferred);
  deferred.swap(reg.deferred);
  for (auto& [w, p] : deferred) {
    if (!w.Live()) continue;
    if (p.Live()) {
      p->AddWidget(w.Get());
    } else if (Panel* old = w->panel()) {
      old->RemoveWidget(w.Get());
    }
  }
  deferred.clear();
  reg.spareDeferred.swap(deferred);
  std::vector<Ref<Widget>> marked;
  marked.swap(reg.spareMarked);
  marked.swap(detail::MarkedDuringPass());
  for (const Ref<Widget>& w : marked) {
    if (!w.Live()) continue;
    w->changedNextPass_ = false;
    w->mChanged = true;
  }
  marked.clear();
  reg.spareMarked.swap(marked);

  // Render queues continue across panels of one sorting order, so a deeper
  // panel's calls sort above a shallower one's whatever their starting queues.
  // (sorting order, next queue): a handful of orders, found by a scan.
  std::vector<std::pair<int32_t, int32_t>> nextQueue;
  nextQueue.swap(reg.spareQueues);
  nextQueue.clear();
  for (const Ref<Panel>& p : order) {
    if (!p.Live()) continue;
    if (p->rebuild_) p->BuildDrawCalls();
    auto it = std::find_if(nextQueue.begin(), nextQueue.end(),
                           [&p](const std::pair<int32_t, int32_t>& q) { return q.first == p->sortingOrder_; });
    const bool fresh = it == nextQueue.end();
    if (fresh) it = nextQueue.insert(nextQueue.end(), {p->sortingOrder_, p->startingRenderQueue});
    int32_t start = fresh ? p->startingRenderQueue : std::max(p->startingRenderQueue, it->second);
    for (int32_t i = 0; i < p->drawCallCount_; ++i) {
      DrawCall& dc = *p->drawCalls_[static_cast<size_t>(i)];
      // Both queues every frame: the starting queue is a field, and calls patched in
      // place are not built again.
      dc.renderQueue = SaturatingAdd(p->startingRenderQueue, i);
      dc.finalRenderQueue = SaturatingAdd(start, i);
      if (submit) engine::RenderFrame::Submit(dc.ToDrawItem());
    }
    it->second = SaturatingAdd(start, p->drawCallCount_);
  }
  reg.spareQueues.swap(nextQueue);
  order.clear();
  reg.spareOrder.swap(order);
}

}  // namespace toolkit
