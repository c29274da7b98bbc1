/*
 * Computes anchors and offsets for up to four child panels (top, tab, show, opt) of a screen, for
 * portrait or landscape. Enabled instances hear of rotations from ScreenEvent directly and of
 * resizes through one static handler that first refreshes the shared base edge. Both routes end in
 * OnScreenRotation, which turns the panel styles, measured sizes and safe margins into four
 * UITrans targets. The targets are then written at once or handed to tweens that a coroutine
 * samples until they reach the end. The base ratio, base edge and resize subscribers are shared by
 * all instances.
 */
#include "ui/adapt/base_ui_adapt.h"

#include <algorithm>
#include <cmath>

#include "core/screen_event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/time.h"

namespace orlith {

using engine::ScreenOrientation;
using engine::Vector2;
using engine::Vector4;
using Fit = BaseUIAdapt::Fit;
using SafeArea = BaseUIAdapt::SafeArea;

// Fixed keeps the panel's measured size and centres it on the free axis. Unidirection takes its
// extent on one axis from the style and stretches along the other. Bidirection stretches on both,
// except where show and opt both ask for it: then one of them falls back to the style's extent.
ENGINE_DEFINE_ENUM(BaseUIAdapt::Fit, "Orlith.BaseUIAdapt.Fit", "Orlith.UI", {"Fixed", Fit::Fixed},
                   {"Unidirection", Fit::Unidirection}, {"Bidirection", Fit::Bidirection})
ENGINE_DEFINE_FLAGS_ENUM(BaseUIAdapt::SafeArea, "Orlith.BaseUIAdapt.SafeArea", "Orlith.UI",
                         {"None", SafeArea::None}, {"Constrained", SafeArea::Constrained}, {"Top", SafeArea::Top},
                         {"Bottom", SafeArea::Bottom}, {"Left", SafeArea::Left}, {"Right", SafeArea::Right})

ENGINE_REFLECT_PLAIN(BaseUIAdapt::Style, "Orlith.BaseUIAdapt.Style", "Orlith.UI") {
  r.Field("fit", &BaseUIAdapt::Style::fit);
  // The flags name sides of the upright device, not of the screen as it is held: GetSafeEdge maps
  // the queried side through TransEdge before testing them.
  r.Field("safeArea", &BaseUIAdapt::Style::safeArea);
  r.Field("portraitHeight", &BaseUIAdapt::Style::portraitHeight);
  // A height only for the top panel. For tab, show and opt the landscape layout uses it as a
  // width, since those panels then stand side by side.
  r.Field("landscapeHeight", &BaseUIAdapt::Style::landscapeHeight);
}

ENGINE_DEFINE_ABSTRACT_TYPE(BaseUIAdapt, "Orlith.BaseUIAdapt", "Orlith.UI")

ENGINE_REFLECT(BaseUIAdapt) {
  r.Field("mTopStyle", &BaseUIAdapt::mTopStyle, engine::Visibility::Protected);
  r.Field("mTabStyle", &BaseUIAdapt::mTabStyle, engine::Visibility::Protected);
  r.Field("mShowStyle", &BaseUIAdapt::mShowStyle, engine::Visibility::Protected);
  r.Field("mOptStyle", &BaseUIAdapt::mOptStyle, engine::Visibility::Protected);
  r.Field("animateSmoothly", &BaseUIAdapt::animateSmoothly);
}

namespace {

// State common to all instances; detail::ResetUIAdapt puts it back to these defaults.
struct Shared {
  // Long side over short side, so one value serves both orientations.
  float baseRatio = 1.7777778f;
  // Margin per side as a fraction of the screen: x along the short side, y along the long side.
  Vector2 baseEdge;
  // The combined OnScreenResize handlers of the enabled instances.
  Callback<void()> onResize;
  bool registered = false;  // _OnScreenResize joined the screen-event service
};

// Allocated once and never freed, so it stays usable while other statics are being destroyed.
Shared& S() {
  static Shared* shared = new Shared();
  return *shared;
}

bool IsPortrait(ScreenOrientation o) {
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}
bool IsLandscape(ScreenOrientation o) {
  return o == ScreenOrientation::LandscapeLeft || o == ScreenOrientation::LandscapeRight;
}

// Finds the margins that cut the screen down to baseRatio. With the default ratio, 2400 x 1080
// gives a = 2.222 and y = (1 - 0.8) / 2 = 0.1 at both ends of the long side; 1024 x 768 gives a =
// 1.333 and x = (1 - 0.75) / 2 = 0.125 on the short one.
void ComputeBaseEdge() {
  Shared& s = S();
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  const float a = std::max(w, h) / std::min(w, h);
  if (a < s.baseRatio) {
    s.baseEdge = Vector2((1 - a / s.baseRatio) * 0.5f, 0);
  } else if (a > s.baseRatio) {
    s.baseEdge = Vector2(0, (1 - s.baseRatio / a) * 0.5f);
  }
}

}  // namespace

float BaseUIAdapt::BaseRatio() { return S().baseRatio; }

// Goes through the resize path, so the edge is recomputed before the subscribers lay out again.
// The ratio must be positive, as ComputeBaseEdge divides by it.
void BaseUIAdapt::set_BaseRatio(float ratio) {
  if (ratio == S().baseRatio) return;
  S().baseRatio = ratio;
  _OnScreenResize();
}

Vector2 BaseUIAdapt::BaseEdge() { return S().baseEdge; }

void BaseUIAdapt::_OnScreenResize() {
  // Has to come before the handlers run, because their layout reads baseEdge. It also runs when
  // the handlers are skipped, so a rotation layout that follows finds the new edge.
  ComputeBaseEdge();
  // A rotation that also resizes is laid out by the rotation handlers alone.
  if (engine::Screen::orientation() == ScreenEvent::lastScreenOrientation() && S().onResize) S().onResize();
}

// Returns margins as fractions of the screen in the order left, bottom, right, top.
Vector4 BaseUIAdapt::SafeEdge() {
  Vector4 e = ScreenEvent::safeEdge();
  if (e != Vector4()) return e;
  // The service reports nothing until it has seen a size change: a notch or a
  // letterbox present from the start would be ignored, so read the platform.
  const engine::Rect safe = engine::Screen::safeArea();
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  // The far margins are what the safe rectangle leaves over: width 1000, x 50 and safe width 900
  // give 50 / 1000 = 0.05 on the right. The clamp keeps a rectangle that overshoots the screen
  // from giving a negative margin.
  return {safe.x / w, safe.y / h, std::max(w - safe.x - safe.width, 0.0f) / w,
          std::max(h - safe.y - safe.height, 0.0f) / h};
}

// Tells which side of the upright device lies at side s of the screen in orientation o. In
// LandscapeLeft the screen's left is the device's top. Only a single side can be queried: a
// combination of flags, or an orientation outside the four, gives None.
SafeArea BaseUIAdapt::TransEdge(SafeArea s, ScreenOrientation o) {
  // Columns: the queried side Top, Bottom, Left, Right.
  static constexpr SafeArea kMap[4][4] = {
      {SafeArea::Top, SafeArea::Bottom, SafeArea::Left, SafeArea::Right},    // portrait
      {SafeArea::Bottom, SafeArea::Top, SafeArea::Right, SafeArea::Left},    // upside down
      {SafeArea::Right, SafeArea::Left, SafeArea::Top, SafeArea::Bottom},    // landscape left
      {SafeArea::Left, SafeArea::Right, SafeArea::Bottom, SafeArea::Top},    // landscape right
  };
  int row = 0;
  switch (o) {
    case ScreenOrientation::Portrait: row = 0; break;
    case ScreenOrientation::PortraitUpsideDown: row = 1; break;
    case ScreenOrientation::LandscapeLeft: row = 2; break;
    case ScreenOrientation::LandscapeRight: row = 3; break;
    default: return SafeArea::None;
  }
  int column = 0;
  switch (s) {
    case SafeArea::Top: column = 0; break;
    case SafeArea::Bottom: column = 1; break;
    case SafeArea::Left: column = 2; break;
    case SafeArea::Right: column = 3; break;
    default: return SafeArea::None;
  }
  return kMap[row][column];
}

// Margin for screen side s under the flags cur. With a base margin of 0.1 and a safe margin of
// 0.04, Constrained alone gives 0.1, the side's flag alone 0.04, and both together the larger,
// 0.1. Without Constrained and without the side's flag it is 0.
float BaseUIAdapt::GetSafeEdge(SafeArea cur, SafeArea s, ScreenOrientation o) {
  if (cur == SafeArea::None) return 0;
  const SafeArea m = TransEdge(s, o);
  if (m == SafeArea::None) return 0;
  const Vector2 edge = S().baseEdge;
  // The mapped side picks the axis: top and bottom of the device bound its long side, which is y
  // in baseEdge.
  const float base = (m == SafeArea::Top || m == SafeArea::Bottom) ? edge.y : edge.x;
  const Vector4 safeEdge = SafeEdge();
  float safe = 0;
  switch (m) {
    case SafeArea::Left: safe = safeEdge.x; break;
    case SafeArea::Bottom: safe = safeEdge.y; break;
    case SafeArea::Right: safe = safeEdge.z; break;
    default: safe = safeEdge.w; break;
  }
  if (Holds(cur, SafeArea::Constrained)) return Holds(cur, m) ? std::max(base, safe) : base;
  return Holds(cur, m) ? safe : 0;
}

// ---------------------------------------------------------------------------
// UITrans helpers

void BaseUIAdapt::UITrans::ApplyHorizontalFixed(float w) {
  anMin.x = anMax.x = 0.5f;
  ofMin.x = -w * 0.5f;
  ofMax.x = w * 0.5f;
}

void BaseUIAdapt::UITrans::ApplyHorizontalAuto(SafeArea sa, ScreenOrientation o) {
  anMin.x = GetSafeEdge(sa, SafeArea::Left, o);
  anMax.x = 1 - GetSafeEdge(sa, SafeArea::Right, o);
  ofMin.x = ofMax.x = 0;
}

// top is the offset of the top panel's lower edge, zero or negative, and moves the centre by half
// of itself. With h = 400 and top = -100 the offsets are -250 and 150: still 400 high, centred 50
// lower.
void BaseUIAdapt::UITrans::ApplyVerticalFixed(float h, float top) {
  anMin.y = anMax.y = 0.5f;
  ofMin.y = (top - h) * 0.5f;
  ofMax.y = (h + top) * 0.5f;
}

// Stretches between the two safe margins; top then pulls the upper edge down to clear the top
// panel.
void BaseUIAdapt::UITrans::ApplyVerticalAuto(SafeArea sa, ScreenOrientation o, float top) {
  anMin.y = GetSafeEdge(sa, SafeArea::Bottom, o);
  anMax.y = 1 - GetSafeEdge(sa, SafeArea::Top, o);
  ofMin.y = 0;
  ofMax.y = top;
}

// ---------------------------------------------------------------------------
// Layout

void BaseUIAdapt::OnScreenRotation(ScreenOrientation o) { OnScreenRotation(o, animateSmoothly); }

void BaseUIAdapt::OnScreenResize() { OnScreenRotation(engine::Screen::orientation(), false); }

// Panels are solved in dependency order, since later ones read the anchors and offsets of earlier
// ones. AutoRotation and other values that are neither portrait nor landscape leave the current
// layout untouched.
void BaseUIAdapt::OnScreenRotation(ScreenOrientation o, bool anim) {
  if (o == ScreenOrientation::AutoRotation) return;
  const bool portrait = IsPortrait(o);
  if (!portrait && !IsLandscape(o)) return;

  engine::Transform* self = transform();
  const char* names[4] = {PANEL_TOP, PANEL_TAB, PANEL_SHOW, PANEL_OPT};
  std::array<UITrans, 4> trans;
  std::array<bool, 4> present{};
  for (int i = 0; i < 4; ++i) {
    trans[i].cmp = CheckTransform(self->Find(names[i]));
    // An absent panel keeps its zero target, so reading its offsets below adds no extent: without
    // a tab panel, tab.ofMax.x is 0 and show starts right at its anchor.
    present[i] = trans[i].cmp.Live();
  }
  UITrans& top = trans[0];
  UITrans& tab = trans[1];
  UITrans& show = trans[2];
  UITrans& opt = trans[3];
  const bool hasTop = present[0], hasTab = present[1], hasShow = present[2], hasOpt = present[3];
  auto size = [this](const UITrans& t) {
    float w = 0, h = 0;
    CheckSize(t.cmp.Get(), w, h);
    return Vector2(w, h);
  };
  auto edge = [o](const Style& st, SafeArea side) { return GetSafeEdge(st.safeArea, side, o); };

  if (hasTop) {
    const float e = edge(mTopStyle, SafeArea::Top);
    // Equal anchors put the panel's upper edge on the safe line, and the height comes from ofMin.y
    // alone.
    top.anMin.y = top.anMax.y = 1 - e;
    top.ofMax.y = 0;
    if (mTopStyle.fit != Fit::Fixed) {
      top.ofMin.y = -(portrait ? mTopStyle.portraitHeight : mTopStyle.landscapeHeight);
      top.ApplyHorizontalAuto(mTopStyle.safeArea, o);
    } else {
      const Vector2 own = size(top);
      top.ofMin.y = -own.y;
      top.ApplyHorizontalFixed(own.x);
    }
  }
  // Offset of the top panel's lower edge: minus its height, or 0 without one.
  const float T = top.ofMin.y;

  // Landscape runs from left to right: tab, then show, then opt. The right edge of opt is solved
  // before show, which may end at opt's left edge.
  if (!portrait) {
    if (hasTab) {
      tab.anMin.x = tab.anMax.x = edge(mTabStyle, SafeArea::Left);
      tab.ofMin.x = 0;
      if (mTabStyle.fit != Fit::Fixed) {
        tab.ofMax.x = mTabStyle.landscapeHeight;
        tab.ApplyVerticalAuto(mTabStyle.safeArea, o, T);
      } else {
        const Vector2 own = size(tab);
        tab.ofMax.x = own.x;
        tab.ApplyVerticalFixed(own.y, T);
      }
    }
    if (hasOpt) {
      opt.ofMax.x = 0;
      opt.anMax.x = 1 - edge(mOptStyle, SafeArea::Right);
      switch (mOptStyle.fit) {
        case Fit::Bidirection:
          // Sharing the tab's anchor lets opt's left offset be chained from the offsets of tab and
          // show, which are measured from the same line.
          opt.anMin.x = hasTab ? tab.anMin.x : edge(mOptStyle, SafeArea::Left);
          opt.ApplyVerticalAuto(mOptStyle.safeArea, o, T);
          break;
        case Fit::Unidirection:
          opt.anMin.x = 1 - edge(mOptStyle, SafeArea::Right);
          opt.ofMin.x = -mOptStyle.landscapeHeight;
          opt.ApplyVerticalAuto(mOptStyle.safeArea, o, T);
          break;
        default: {
          const Vector2 own = size(opt);
          opt.anMin.x = opt.anMax.x;
          opt.ofMin.x = -own.x;
          opt.ApplyVerticalFixed(own.y, T);
        }
      }
    }
    if (hasShow) {
      const float L = hasTab ? tab.anMin.x : edge(mShowStyle, SafeArea::Left);
      show.anMin.x = L;
      show.ofMin.x = tab.ofMax.x;
      switch (mShowStyle.fit) {
        case Fit::Bidirection:
          // Two stretching panels cannot both take the remaining width, so in landscape show gets
          // a set one and opt the rest. With a tab 80 wide and landscapeHeight 300, show spans 80
          // to 380 and opt starts at 380.
          if (hasOpt && mOptStyle.fit == Fit::Bidirection) {
            show.anMax.x = show.anMin.x;
            show.ofMax.x = show.ofMin.x + mShowStyle.landscapeHeight;
          } else {
            // Ends show where opt begins. Anchor and offset must come from the same panel, as the
            // offset counts from that anchor.
            show.anMax.x = hasOpt ? opt.anMax.x : 1 - edge(mShowStyle, SafeArea::Right);
            show.ofMax.x = hasOpt ? opt.ofMin.x : 0;
          }
          show.ApplyVerticalAuto(mShowStyle.safeArea, o, T);
          break;
        case Fit::Unidirection:
          show.anMax.x = L;
          show.ofMax.x = tab.ofMax.x + mShowStyle.landscapeHeight;
          show.ApplyVerticalAuto(mShowStyle.safeArea, o, T);
          break;
        default: {
          const Vector2 own = size(show);
          show.anMax.x = show.anMin.x;
          show.ofMax.x = show.ofMin.x + own.x;
          show.ApplyVerticalFixed(own.y, T);
        }
      }
    }
    // Must wait until here, because show.ofMax.x is known only once show has been solved.
    if (hasOpt && mOptStyle.fit == Fit::Bidirection) opt.ofMin.x = show.ofMax.x;
  } else {
    // Portrait stacks the panels: tab at the bottom, show hanging from the top panel, opt standing
    // on the tab.
    if (hasTab) {
      tab.anMin.y = tab.anMax.y = edge(mTabStyle, SafeArea::Bottom);
      tab.ofMin.y = 0;
      if (mTabStyle.fit != Fit::Fixed) {
        tab.ofMax.y = mTabStyle.portraitHeight;
        tab.ApplyHorizontalAuto(mTabStyle.safeArea, o);
      } else {
        const Vector2 own = size(tab);
        tab.ofMax.y = own.y;
        tab.ApplyHorizontalFixed(own.x);
      }
    }
    if (hasShow) {
      show.anMax.y = hasTop ? top.anMax.y : 1 - edge(mShowStyle, SafeArea::Top);
      show.ofMax.y = T;
      switch (mShowStyle.fit) {
        case Fit::Bidirection:
          show.anMin.y = hasTab ? tab.anMin.y : edge(mShowStyle, SafeArea::Bottom);
          show.ApplyHorizontalAuto(mShowStyle.safeArea, o);
          break;
        case Fit::Unidirection:
          show.anMin.y = show.anMax.y;
          // Measured down from the top panel's lower edge: T = -100 and portraitHeight 500 give
          // offsets -600 to -100.
          show.ofMin.y = T - mShowStyle.portraitHeight;
          show.ApplyHorizontalAuto(mShowStyle.safeArea, o);
          break;
        default: {
          const Vector2 own = size(show);
          show.anMin.y = show.anMax.y;
          show.ofMin.y = T - own.y;
          show.ApplyHorizontalFixed(own.x);
        }
      }
    }
    if (hasOpt) {
      const float B = hasTab ? tab.anMin.y : edge(mOptStyle, SafeArea::Bottom);
      opt.anMin.y = B;
      opt.ofMin.y = tab.ofMax.y;
      switch (mOptStyle.fit) {
        case Fit::Bidirection:
          // The reverse of landscape: here opt gets the set extent and show the rest. With a tab
          // 120 high and portraitHeight 300, opt spans 120 to 420 above the bottom anchor, and
          // show's lower edge is set to 420 at the end.
          if (hasShow && mShowStyle.fit == Fit::Bidirection) {
            opt.anMax.y = opt.anMin.y;
            opt.ofMax.y = opt.ofMin.y + mOptStyle.portraitHeight;
          } else {
            opt.anMax.y = hasTop ? top.anMax.y : 1 - edge(mOptStyle, SafeArea::Top);
            opt.ofMax.y = hasShow ? show.ofMin.y : (hasTop ? T : 0);
          }
          opt.ApplyHorizontalAuto(mOptStyle.safeArea, o);
          break;
        case Fit::Unidirection:
          opt.anMax.y = B;
          opt.ofMax.y = tab.ofMax.y + mOptStyle.portraitHeight;
          opt.ApplyHorizontalAuto(mOptStyle.safeArea, o);
          break;
        default: {
          const Vector2 own = size(opt);
          opt.anMax.y = opt.anMin.y;
          opt.ofMax.y = opt.ofMin.y + own.y;
          opt.ApplyHorizontalFixed(own.x);
        }
      }
    }
    // Without an options area this reads its all-zero target: the display area
    // then reaches down over the tab bar (kept as the screens were authored).
    if (hasShow && mShowStyle.fit == Fit::Bidirection) show.ofMin.y = opt.ofMax.y;
  }

  // Animation needs an active object to run the coroutine; otherwise the targets are written
  // directly. Both branches pass on absent panels too, so ApplyTween and ApplyUITrans must cope
  // with an empty cmp.
  if (anim && gameObject()->activeInHierarchy()) {
    for (int i = 0; i < 4; ++i) SetTween(i, ApplyTween(trans[i]));
    StartTween();
  } else {
    for (const UITrans& t : trans) ApplyUITrans(t);
  }
}

// ---------------------------------------------------------------------------
// Tweening

void BaseUIAdapt::SetTween(int32_t pos, std::unique_ptr<AdaptTween> tween) {
  if (pos < 0 || pos > 3) return;
  if (!mTweener) mTweener = std::make_unique<AdaptTweener>();
  mTweener->tweens[static_cast<size_t>(pos)] = std::move(tween);
}

void BaseUIAdapt::StartTween() {
  if (!mTweener) return;
  // Two routines would both advance the shared time and double the speed.
  if (mTweener->routine) StopCoroutine(mTweener->routine);
  mTweener->time = 0;
  mTweener->routine = StartCoroutine(RunTween());
}

engine::Routine BaseUIAdapt::RunTween() {
  // The first step runs at once, on this frame's delta.
  for (;;) {
    AdaptTweener& tw = *mTweener;
    tw.time += engine::Time::unscaledDeltaTime();
    // The exponent makes the motion start fast and ease out: a tenth of the time covers about half
    // the way, half the time about 81 percent. The clamp makes the last factor exactly 1, which
    // the end test below relies on. Unscaled time keeps it running when the game's time scale is
    // 0.
    const float factor = std::pow(engine::Mathf::Clamp01(tw.time / AdaptTweener::TIME), 0.3f);
    for (auto& t : tw.tweens) {
      if (t) t->Sample(factor);
    }
    if (factor >= 1) {
      for (auto& t : tw.tweens) t.reset();
      co_return;
    }
    co_await engine::NextFrame{};
  }
}

// Finishes rather than abandons: the remaining tweens are sampled at 1, so the panels rest on
// their targets instead of somewhere on the way.
void BaseUIAdapt::StopTween() {
  if (!mTweener) return;
  mTweener->time = AdaptTweener::TIME;
  for (auto& t : mTweener->tweens) {
    if (!t) continue;
    t->Sample(1);
    t.reset();
  }
  if (mTweener->routine) StopCoroutine(mTweener->routine);
}

// ---------------------------------------------------------------------------
// Life cycle

void BaseUIAdapt::OnEnable() {
  Shared& s = S();
  // The first instance to be enabled joins the screen service on behalf of all; the edge is
  // computed here because no resize may have happened yet.
  if (!s.registered) {
    s.registered = true;
    ComputeBaseEdge();
    ScreenEvent::AddOnResize(Callback<void()>(&BaseUIAdapt::_OnScreenResize));
  }
  // Kept in fields so that OnDisable can remove the same callbacks it added.
  resizeHandler_ = Callback<void()>(this, &BaseUIAdapt::OnScreenResize);
  rotationHandler_ =
      Callback<void(ScreenOrientation)>(this, [this](ScreenOrientation o) { OnScreenRotation(o); });
  s.onResize = Callback<void()>::Combine(s.onResize, resizeHandler_);
  ScreenEvent::AddOnRotation(rotationHandler_);
  // Catches up with rotations and resizes that passed while the object was disabled.
  OnScreenRotation(ScreenEvent::lastScreenOrientation(), animateSmoothly);
}

// Leaves the static resize handler registered, as it serves the other instances as well.
void BaseUIAdapt::OnDisable() {
  Shared& s = S();
  s.onResize = Callback<void()>::Remove(s.onResize, resizeHandler_);
  ScreenEvent::RemoveOnRotation(rotationHandler_);
  StopTween();
}

void BaseUIAdapt::ReleaseHeld() {
  // The handlers pin this object: drop them, and the tweens' rectangles.
  resizeHandler_ = {};
  rotationHandler_ = {};
  mTweener.reset();
  engine::ScriptBehaviour::ReleaseHeld();
}

namespace detail {
void ResetUIAdapt() {
  Shared& s = S();
  // Has to precede the assignment, which clears the registered flag: the next OnEnable would
  // otherwise add the handler a second time.
  if (s.registered) ScreenEvent::RemoveOnResize(Callback<void()>(&BaseUIAdapt::_OnScreenResize));
  s = Shared();
}
}  // namespace detail

}  // namespace orlith
