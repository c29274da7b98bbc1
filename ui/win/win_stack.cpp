// Window stacking and visibility: placing a window among the root's children by
// sort order, bringing one forward, the visibility pass (which windows show, where
// the backdrop goes, who has the focus), closing float windows on a press outside
// them, and the root itself.

#include <algorithm>
#include <vector>

#include "core/timer.h"
#include "core/ui_global_event.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "ui/win/detail/win_class.h"
#include "ui/win/win.h"
#include "ui/win/win_root.h"

namespace orlith {

ENGINE_DEFINE_TYPE(WinRoot, "Orlith.WinRoot", "Orlith.UI")

ENGINE_REFLECT(WinRoot) {
  r.Field("maskLayer", &WinRoot::maskLayer);
  r.Field("mCanvas", &WinRoot::mCanvas, engine::FieldOptions{.visibility = engine::Visibility::Private, .serialized = false});
}

namespace {

detail::WinClass& S() { return detail::TheWinClass(); }

// The live window on a root child, if any.
Win* WinOf(engine::Transform* child) {
  if (!child || child->destroyed() || !child->gameObject()) return nullptr;
  // The component list read in place: no handle is made for each child.
  for (const engine::Ref<engine::Component>& c : child->gameObject()->components()) {
    if (Win* w = engine::Cast<Win>(c.Get())) return w;
  }
  return nullptr;
}

bool IsShowing(Win::WinState s) {
  return s == Win::WinState::Init || s == Win::WinState::Opening || s == Win::WinState::Opened;
}

// Moves `t` among its siblings so that it ends directly above `anchor`.
void PlaceAbove(engine::Transform* t, engine::Transform* anchor) {
  const int at = anchor->GetSiblingIndex();
  t->SetSiblingIndex(t->GetSiblingIndex() > at ? at + 1 : at);
}

const UIGlobalEvent::GlobalPointerDown& PressListener() {
  static const UIGlobalEvent::GlobalPointerDown listener(&Win::OnGlobalPress);
  return listener;
}

// A snapshot of t's children, held so that hooks run meanwhile cannot free them.
std::vector<engine::Ref<engine::Transform>> Children(engine::Transform* t) {
  std::vector<engine::Ref<engine::Transform>> out;
  out.reserve(t->children().size());
  for (engine::Transform* c : t->children()) out.emplace_back(c);
  return out;
}

}  // namespace

void Win::AddToRoot() {
  WinRoot* root = Root();
  if (!root) {
    engine::Log::Error("WinRoot not set");
    return;
  }
  engine::Transform* parent = root->transform();
  engine::Transform* self = transform();
  const int n = parent->childCount();
  if (self->parent() != parent) {
    self->SetParent(parent, false);
    self->SetAsLastSibling();
  }
  engine::Transform* anchor = nullptr;
  for (int i = std::min(n, parent->childCount()) - 1; i >= 0; --i) {
    engine::Transform* child = parent->GetChild(i);
    if (child == self) continue;
    Win* w = WinOf(child);
    if (w && w->mSortOrder <= mSortOrder) {
      anchor = child;
      break;
    }
  }
  if (anchor) {
    PlaceAbove(self, anchor);
  } else {
    // Beneath every window; above the first child when that one is no window (the
    // backdrop or a background stays at the bottom).
    engine::Transform* first = nullptr;
    for (engine::Transform* c : parent->children()) {
      if (c != self) {
        first = c;
        break;
      }
    }
    const int index = first && !WinOf(first) ? 1 : 0;
    self->SetSiblingIndex(std::clamp(index, 0, parent->childCount() - 1));
  }
  QueueVisible();
}

Win* Win::Focus() { return S().focus.Get(); }

void Win::set_Focus(Win* win) {
  if (!win || win->destroyed() || win == Focus() || !win->IsOpen()) return;
  engine::Transform* self = win->transform();
  engine::Transform* parent = self->parent();
  if (!parent) return;
  const int mine = self->GetSiblingIndex();
  for (int i = parent->childCount() - 1; i > mine; --i) {
    Win* w = WinOf(parent->GetChild(i));
    if (w && w->IsOpen() && w->mSortOrder <= win->mSortOrder) {
      self->SetSiblingIndex(i);
      win->QueueVisible();
      return;
    }
  }
}

bool Win::NoFloat() { return S().noFloat; }

const Callback<void()>& Win::CheckVisible() {
  static const Callback<void()> pass([] {
    WinRoot* root = Root();
    if (!root) return;
    engine::Transform* rootT = root->transform();
    engine::Transform* mask = root->maskLayer.Get();
    bool maskPending = mask != nullptr;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool hideBelow = false;
    bool noFloat = true;
    Win* focus = nullptr;
    // A snapshot: moving the backdrop must not make the walk meet a window twice.
    // One buffer serves every pass: hooks only queue the pass, it never runs inside
    // itself.
    static std::vector<engine::Ref<engine::Transform>> children;
    children.clear();
    for (engine::Transform* c : rootT->children()) children.emplace_back(c);
    // Each place's window as a pass found it. A window still alive on that child is
    // the child's first window (components are only appended, so none can come
    // before it), so only a miss looks among the components again.
    static std::vector<engine::Ref<Win>> found;
    if (found.size() < children.size()) found.resize(children.size());
    for (size_t i = children.size(); i-- > 0;) {
      engine::Transform* child = children[i].Get();
      Win* w = found[i].Get();
      if (!w || w->transform() != child) {
        w = WinOf(child);
        found[i] = engine::Ref<Win>(w);
      }
      if (!w) continue;
      engine::GameObject* go = w->gameObject();
      if (!focus && IsShowing(w->mState)) focus = w;
      if (w->mState == WinState::Opened) {
        if (hideBelow) {
          go->SetActive(false);
        } else if (w->mLevel == WinLevel::FullScreen) {
          go->SetActive(true);
          hideBelow = w->mOpaque;
        } else {
          float left = 0, bottom = 0, right = 0, top = 0;
          if (auto* rt = engine::Cast<canvas::RectTransform>(w->transform())) {
            const engine::Rect r = rt->rect();
            const engine::Vector3 p = rt->localPosition();
            left = r.xMin() + p.x;
            bottom = r.yMin() + p.y;
            right = left + r.width;
            top = bottom + r.height;
          }
          go->SetActive(left < minX || bottom < minY || right > maxX || top > maxY);
          if (w->mOpaque && w->mLevel != WinLevel::Float) {
            minX = std::min(minX, left);
            minY = std::min(minY, bottom);
            maxX = std::max(maxX, right);
            maxY = std::max(maxY, top);
          }
          hideBelow = false;
        }
      }
      if (maskPending && (w->mLevel == WinLevel::General || w->mLevel == WinLevel::FullScreen) && go->activeSelf()) {
        if (mask->parent() != rootT) mask->SetParent(rootT, false);
        engine::Transform* t = w->transform();
        const int at = t->GetSiblingIndex();
        mask->SetSiblingIndex(mask->GetSiblingIndex() < at ? at - 1 : at);
        mask->gameObject()->SetActive(true);
        maskPending = false;
      }
      if (w->mLevel == WinLevel::Float && w->mState != WinState::Closed && w->mState != WinState::Closing) {
        noFloat = false;
      }
    }
    children.clear();
    if (maskPending) mask->gameObject()->SetActive(false);
    detail::WinClass& s = S();
    if (noFloat != s.noFloat) {
      s.noFloat = noFloat;
      if (noFloat) {
        UIGlobalEvent::RemoveOnGlobalPointerDown(PressListener());
      } else {
        UIGlobalEvent::AddOnGlobalPointerDown(PressListener());
      }
    }
    if (focus != s.focus.Raw()) {
      engine::Ref<Win> previous = std::exchange(s.focus, engine::Ref<Win>(focus));
      if (previous.Live()) previous->OnFocus(false);
      if (focus && !focus->destroyed() && s.focus.Raw() == focus) focus->OnFocus(true);
    }
  });
  return pass;
}

void Win::OnGlobalPress(engine::Ref<engine::Object> pressed) {
  engine::Object* object = pressed.Get();
  WinRoot* root = Root();
  if (!object || !root) return;
  engine::Transform* t = nullptr;
  if (auto* go = engine::Cast<engine::GameObject>(object)) {
    t = go->transform();
  } else if (auto* c = engine::Cast<engine::Component>(object)) {
    t = c->transform();
  }
  engine::Transform* rootT = root->transform();
  int start = 0;
  for (engine::Transform* a = t; a; a = a->parent()) {
    if (a->parent() == rootT) {
      start = a->GetSiblingIndex() + 1;
      break;
    }
    if (a != rootT && a->parent() == rootT->parent()) {
      if (a->GetSiblingIndex() > rootT->GetSiblingIndex()) return;  // drawn above every window
      break;
    }
  }
  const std::vector<engine::Ref<engine::Transform>> children = Children(rootT);
  for (size_t i = static_cast<size_t>(start); i < children.size(); ++i) {
    Win* w = WinOf(children[i].Get());
    if (w && w->IsOpen() && w->mLevel == WinLevel::Float) w->Close();
  }
}

void Win::ResetForTests() {
  detail::WinClass& s = S();
  if (!s.noFloat) UIGlobalEvent::RemoveOnGlobalPointerDown(PressListener());
  s = detail::WinClass{};
}

// ---- the root

void WinRoot::Start() {
  if (!Win::SetRoot(this)) {
    engine::Log::Warning("WinRoot duplicate");
    engine::Destroy(this);
    return;
  }
  mCanvas = gameObject()->GetComponent<canvas::Canvas>();
  canvas::Canvas* c = mCanvas.Get();
  if (!c) return;
  canvas::Canvas* top = c->rootCanvas();
  if (!top || top->renderMode() == canvas::RenderMode::ScreenSpaceOverlay || top->worldCamera()) return;
  engine::Ref<engine::Camera> camera = engine::Camera::FindForLayer(gameObject()->layer());
  top->set_worldCamera(camera ? camera : engine::Camera::main());
}

void WinRoot::OnDestroy() { Win::SetRoot(nullptr); }

void WinRoot::ReleaseHeld() {
  maskLayer = nullptr;
  mCanvas = nullptr;
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
