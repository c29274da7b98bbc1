/*
 * Keeps a clamped number, shows it as the extent of a foreground widget and the place of a thumb,
 * and turns touches back into that number. Setters and touches go through StoreValue, which
 * redraws and reports whether the visible value moved; set_value then runs the listeners. The
 * scrollbar reuses this path by overriding the hooks for the span, the thumb and the value of a
 * touch, so its Span and ValueAt must stay inverses of each other.
 */
#include "platform/toolkit/scroll/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/math/plane.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/basic_sprite.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(ProgressBar, "Toolkit.ProgressBar", "Toolkit")
ENGINE_DEFINE_TYPE(Scrollbar, "Toolkit.Scrollbar", "Toolkit")

ENGINE_REFLECT(ProgressBar) {
  r.Field("foregroundWidget", &ProgressBar::foregroundWidget);
  r.Field("backgroundWidget", &ProgressBar::backgroundWidget);
  r.Field("thumb", &ProgressBar::thumb);
  r.Field("numberOfSteps", &ProgressBar::numberOfSteps);
  r.Property("value", &ProgressBar::value, &ProgressBar::set_value);
  r.Property("alpha", &ProgressBar::alpha, &ProgressBar::set_alpha);
  r.Method("ForceUpdate", &ProgressBar::ForceUpdate);
  r.Method("OnPress", &ProgressBar::OnPress);
  r.Method("OnDrag", &ProgressBar::OnDrag);
}

ENGINE_REFLECT(Scrollbar) { r.Property("barSize", &Scrollbar::barSize, &Scrollbar::set_barSize); }

ProgressBar* ProgressBar::current = nullptr;

float ProgressBar::value() const {
  // With 5 steps there are 4 gaps: a stored 0.3 reads as round(1.2) / 4 = 0.25. One step or none
  // leaves the value continuous and avoids dividing by zero.
  if (numberOfSteps > 1) {
    const float stops = static_cast<float>(numberOfSteps - 1);
    return std::round(value_ * stops) / stops;
  }
  return value_;
}

bool ProgressBar::StoreValue(float v) {
  if (std::isnan(v)) return false;
  // Snapped values are compared, not stored ones: with 5 steps a move from 0.26 to 0.3 is kept in
  // value_ but is neither redrawn nor reported.
  const float before = value();
  value_ = engine::Mathf::Clamp01(v);
  if (value() == before) return false;
  ForceUpdate();
  return true;
}

void ProgressBar::set_value(float v) {
  if (StoreValue(v)) NotifyChange();
}

void ProgressBar::SetValueWithoutNotify(float v) { StoreValue(v); }

float ProgressBar::alpha() const {
  if (foregroundWidget.Live()) return foregroundWidget->alpha();
  if (backgroundWidget.Live()) return backgroundWidget->alpha();
  return 1.0f;
}

void ProgressBar::set_alpha(float a) {
  if (foregroundWidget.Live()) foregroundWidget->set_alpha(a);
  if (backgroundWidget.Live()) backgroundWidget->set_alpha(a);
}

int ProgressBar::AddOnChange(Handler fn) {
  const int id = nextId_++;
  onChange_.push_back({id, std::move(fn)});
  return id;
}

void ProgressBar::RemoveOnChange(int id) {
  std::erase_if(onChange_, [id](const Entry& e) { return e.id == id; });
}

bool ProgressBar::HasOnChange(int id) const {
  return std::any_of(onChange_.begin(), onChange_.end(), [id](const Entry& e) { return e.id == id; });
}

void ProgressBar::NotifyChange() {
  // A handler may destroy the bar, so the loop runs over a local copy and asks self before
  // touching a member. Entries added meanwhile wait for the next change.
  engine::Ref<ProgressBar> self(this);
  ProgressBar* before = current;
  current = this;
  const std::vector<Entry> calls = onChange_;
  for (const Entry& e : calls) {
    if (!self.Live()) break;
    if (!HasOnChange(e.id) || !e.fn) continue;  // removed by an earlier handler
    try {
      e.fn();
    } catch (const std::exception& ex) {
      engine::Log::Exception(ex);
    }
  }
  // Restoring the earlier bar rather than null keeps `current` right when a handler changes
  // another bar. The field is static, so this works even if this bar is gone.
  current = before;
}

void ProgressBar::ForceUpdate() {
  auto [a, b] = Span();
  // Mirrors the span for bars that start at the right or top: 0..0.3 becomes 0.7..1.
  if (isInverted()) std::tie(a, b) = std::pair(1.0f - b, 1.0f - a);
  Widget* fg = foregroundWidget.Get();
  Widget* bg = backgroundWidget.Get();
  auto* filled = dynamic_cast<BasicSprite*>(fg);
  if (filled && filled->type() == BasicSprite::Type::Filled && FillsForeground()) {
    filled->set_fillAmount(value());
  } else if (fg && bg && fg != bg) {
    // The background's corners in the foreground's parent space.
    const RectBase::Corners wc = bg->worldCorners();
    engine::Transform* parent = fg->transform()->parent();
    const engine::Vector3 p0 = parent ? parent->InverseTransformPoint(wc[0]) : wc[0];
    const engine::Vector3 p2 = parent ? parent->InverseTransformPoint(wc[2]) : wc[2];
    const float w = p2.x - p0.x, h = p2.y - p0.y;
    if (isHorizontal()) {
      fg->SetRect(p0.x + a * w, p0.y, (b - a) * w, h);
    } else {
      fg->SetRect(p0.x, p0.y + a * h, w, (b - a) * h);
    }
  }
  if (thumb.Live() && (bg || fg)) {
    Widget* span = bg ? bg : fg;
    const RectBase::Corners& sides = span->GetSides(nullptr);  // left, top, right, bottom
    float at = ThumbAt();
    if (isInverted()) at = 1.0f - at;
    const engine::Vector3 from = isHorizontal() ? sides[0] : sides[3];
    const engine::Vector3 to = isHorizontal() ? sides[2] : sides[1];
    thumb->set_position(from + (to - from) * at);
  }
}

// Casts the touch onto the widget's plane and measures the hit in the widget's own space. Local x
// from -100 to 100 with a hit at -50 gives 0.25, or 0.75 when inverted. A touch beyond the ends
// gives a fraction outside 0..1, which StoreValue clamps later.
bool ProgressBar::TouchFraction(engine::Vector2 screen, float& at) const {
  Widget* span = backgroundWidget.Live() ? backgroundWidget.Get() : foregroundWidget.Get();
  engine::Camera* cam = CurrentInput::camera;
  if (!span || !cam) return false;
  const RectBase::Corners wc = span->worldCorners();
  const engine::Plane plane(span->transform()->rotation() * engine::Vector3::back, wc[0]);
  const engine::Ray ray = cam->ScreenPointToRay({screen.x, screen.y, 0});
  float dist = 0;
  if (!plane.Raycast(ray, dist)) return false;
  const engine::Vector3 hit = span->transform()->InverseTransformPoint(ray.GetPoint(dist));
  const RectBase::Corners& lc = span->localCorners();
  const float lo = isHorizontal() ? lc[0].x : lc[0].y;
  const float hi = isHorizontal() ? lc[2].x : lc[2].y;
  // Negated so that a NaN edge is refused along with an empty span.
  if (!(hi > lo)) return false;
  at = ((isHorizontal() ? hit.x : hit.y) - lo) / (hi - lo);
  if (isInverted()) at = 1.0f - at;
  return std::isfinite(at);
}

void ProgressBar::OnPress(bool pressed) {
  if (!isActiveAndEnabled()) return;
  if (pressed) {
    float at = 0;
    if (CurrentInput::touch && TouchFraction(CurrentInput::touch->pos, at)) set_value(ValueAt(at, true));
    return;
  }
  if (onDragFinished) {
    try {
      onDragFinished();
    } catch (const std::exception& e) {
      engine::Log::Exception(e);
    }
  }
}

// Uses the touch's position, not the delta, so no error adds up. Passing false keeps the grab
// offset taken at the press.
void ProgressBar::OnDrag(engine::Vector2) {
  if (!isActiveAndEnabled() || !CurrentInput::touch) return;
  float at = 0;
  if (TouchFraction(CurrentInput::touch->pos, at)) set_value(ValueAt(at, false));
}

// ---- scrollbar

bool Scrollbar::StoreBarSize(float s) {
  if (std::isnan(s)) return false;
  s = engine::Mathf::Clamp01(s);
  if (s == size_) return false;
  size_ = s;
  ForceUpdate();
  return true;
}

void Scrollbar::set_barSize(float s) {
  if (StoreBarSize(s)) NotifyChange();
}

void Scrollbar::SetBarSizeWithoutNotify(float s) { StoreBarSize(s); }

// The start travels over what the thumb leaves free: size 0.25 and value 0.5 give 0.375..0.625.
std::pair<float, float> Scrollbar::Span() const {
  const float start = value() * (1.0f - size_);
  return {start, start + size_};
}

float Scrollbar::ThumbAt() const {
  auto [a, b] = Span();
  return (a + b) * 0.5f;
}

float Scrollbar::ValueAt(float at, bool pressed) {
  // A full-length thumb has no travel, and the division below would be by zero.
  if (size_ >= 1.0f) return value();
  if (pressed) {
    auto [a, b] = Span();
    // Pressing the thumb drags it from where it was held; pressing beside it
    // centres it on the touch.
    grab_ = (at >= a && at <= b) ? at - (a + b) * 0.5f : 0.0f;
  }
  return (at - grab_ - size_ * 0.5f) / (1.0f - size_);
}

}  // namespace toolkit
