/*
 * Turns short texts into textured quads and draws them after the camera has rendered. Draw drives
 * the work: BuildDue formats the texts that are due, GenQuads lays them out into each element's
 * quads, and Emit sends those lists to the immediate renderer. An empty quads list is the shared
 * sign for a rebuild, so setters, Refresh, font events and size changes just clear it. Frames are
 * counted at the end of Draw, so a new rate reaches the texts on the next draw. Awake subscribes
 * to font and resize events, and OnDestroy takes both subscriptions back.
 */
#include "debug/hud.h"

#include <algorithm>
#include <array>
#include <exception>
#include <span>

#include <fmt/format.h>

#include "assets/core/asset_manager.h"
#include "core/composite_format.h"
#include "core/env.h"
#include "core/screen_event.h"
#include "core/value_format.h"
#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/render/immediate.h"
#include "platform/engine/screen.h"
#include "platform/engine/ticks.h"
#include "platform/engine/time.h"
#include "util/string_util.h"

namespace orlith {

ENGINE_DEFINE_TYPE(HUD, "Orlith.HUD", "Orlith.Debug")
ENGINE_DEFINE_TYPE(HUD::Element, "Orlith.HUD+Element", "Orlith.Debug")

// What scripts reach through CS (host/threads/lua/lua_reflect.h).
ENGINE_REFLECT(HUD) {
  r.Field("fpsUpdateInterval", &HUD::fpsUpdateInterval);
  r.Property("elementCount", &HUD::elementCount);
  // The casts choose between the two AddElementCode overloads, which a bare member name would
  // leave ambiguous. Both go under one name and differ by argument list.
  r.Method("AddElement", static_cast<HUD::ElementPtr (HUD::*)(int32_t)>(&HUD::AddElementCode));
  r.Method("AddElement", static_cast<HUD::ElementPtr (HUD::*)(int32_t, const std::string&)>(&HUD::AddElementCode));
  r.Method("SetScreen", &HUD::SetScreen);
}

namespace {

constexpr std::string_view kScreenError = "HUD.SetScreen(float x, float y); x and y can not less than 480";

// Vectors closer than this (squared) count as the same value.
bool Same(engine::Vector2 a, engine::Vector2 b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  // The limit is a squared distance, so a move shorter than 0.00001 keeps the cached quads. A NaN
  // compares false here and therefore counts as a change.
  return dx * dx + dy * dy < 1e-10f;
}

template <class T>
bool Change(T& field, T value, std::vector<engine::Vector4>& quads) {
  // An equal value keeps the cache, and for content and style it also leaves a broken element
  // skipped.
  if (field == value) return false;
  field = std::move(value);
  quads.clear();
  return true;
}

void ChangeVector(engine::Vector2& field, engine::Vector2 value, std::vector<engine::Vector4>& quads) {
  if (Same(field, value)) return;
  field = value;
  quads.clear();
}

// Restores the matrices however the drawing ends.
struct MatrixScope {
  MatrixScope() { engine::Immediate::PushMatrix(); }
  ~MatrixScope() { engine::Immediate::PopMatrix(); }
  // A copy would pop the matrix stack a second time.
  MatrixScope(const MatrixScope&) = delete;
  MatrixScope& operator=(const MatrixScope&) = delete;
};

}  // namespace

// Content and style are all a text is formatted from, so a change may mend a broken one.
void HUD::Element::set_content(std::string content) {
  if (Change(mContent, std::move(content), quads)) mBroken = false;
}
void HUD::Element::set_style(Style style) {
  if (Change(mStyle, style, quads)) mBroken = false;
}
void HUD::Element::set_pivot(engine::Vector2 pivot) { ChangeVector(mPivot, pivot, quads); }
void HUD::Element::set_offset(engine::Vector2 offset) { ChangeVector(mOffset, offset, quads); }
void HUD::Element::set_scale(engine::Vector2 scale) { ChangeVector(mScale, scale, quads); }
// The effect's vertices are stored in quads behind the text's, so switching it needs a rebuild.
// The two colours are read at emission, which is why they are plain fields without a setter.
void HUD::Element::set_effect(Effect effect) { Change(mEffect, effect, quads); }
void HUD::Element::set_effectOffset(engine::Vector2 offset) { ChangeVector(mEffectOffset, offset, quads); }

void HUD::Awake() {
  mElements.reserve(4);
  if (mScreen.x < kMinScreen || mScreen.y < kMinScreen) {
    mScreen = engine::Vector2(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
    if (mScreen.x > 0 || mScreen.y > 0) engine::Log::Error(kScreenError);
  }
  SyncScreenScale();
  engine::Ref<HUD> self(this);
  fontListener_ = engine::Font::textureRebuilt().Add([self](engine::Ref<engine::Font> font) {
    if (self.Live()) self->OnFontChange(std::move(font));
  });
  ScreenEvent::AddOnResize(ScreenEvent::Resize(this, &HUD::SyncScreenScale));
  subscribed_ = true;
}

void HUD::OnDestroy() {
  // Without a finished Awake there is nothing to remove, and a second call does nothing.
  if (!subscribed_) return;
  subscribed_ = false;
  engine::Font::textureRebuilt().Remove(fontListener_);
  ScreenEvent::RemoveOnResize(ScreenEvent::Resize(this, &HUD::SyncScreenScale));
}

void HUD::set_font(engine::Ref<engine::Font> font) {
  if (font.Raw() == mFont.Raw() && font.Live() == mFont.Live()) return;
  mFont = std::move(font);
  Refresh();
}

void HUD::SetScreen(float x, float y) {
  // The negated comparisons also reject NaN, which a plain x < kMinScreen would let through.
  // Exactly 480 is accepted.
  if (!(x >= kMinScreen) || !(y >= kMinScreen)) {
    engine::Log::Error(kScreenError);
    return;
  }
  mScreen = engine::Vector2(x, y);
  SyncScreenScale();
}

engine::Vector2 HUD::targetSize() const {
  // The immediate quads fit 0..1 onto this rect (render/immediate.h).
  if (engine::Ref<engine::Camera> camera = GetComponent<engine::Camera>(); camera.Live()) {
    const engine::Rect r = camera->pixelRect();
    return {r.width, r.height};
  }
  return {static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

// Works out the factor from design units to the 0..1 space, widening one axis so that the whole
// design size fits undistorted. For a 1280x720 design on 1024x768, d is 1.78 and r is 1.33, so x
// gets 1/1280 and y gets 1/960: the screen is 960 units high. On 2400x1080, r is 2.22, so y gets
// 1/720 and x gets 1/1600. A target height of zero takes r = d and avoids the division.
void HUD::SyncScreenScale() {
  const float sx = mScreen.x, sy = mScreen.y;
  scaledFor_ = targetSize();
  const float w = scaledFor_.x, h = scaledFor_.y;
  const float d = sx / sy;
  const float r = h > 0 ? w / h : d;
  if (d > r) {
    mScreenScale = engine::Vector3(1 / sx, r / (d * sy), 1);
  } else if (d < r) {
    mScreenScale = engine::Vector3(d / (r * sx), 1 / sy, 1);
  } else {
    mScreenScale = engine::Vector3(1 / sx, 1 / sy, 1);
  }
  Refresh();
}

HUD::ElementPtr HUD::AddElement(Style style, std::string content, engine::Vector2 pivot, engine::Vector2 offset) {
  ElementPtr e = engine::New<Element>();
  e->mStyle = style;
  e->mContent = std::move(content);
  e->mPivot = pivot;
  e->mOffset = offset;
  mElements.push_back(e);
  return e;
}

HUD::ElementPtr HUD::GetElement(int32_t idx) const {
  if (idx < 0 || idx >= elementCount()) return {};
  return mElements[static_cast<size_t>(idx)];
}

// Matches by object identity, not by equal content. Elements behind the removed one move down an
// index.
bool HUD::RemoveElement(const ElementPtr& e) {
  if (!e.Live()) return false;
  auto it = std::find_if(mElements.begin(), mElements.end(), [&](const ElementPtr& p) { return p.Raw() == e.Raw(); });
  if (it == mElements.end()) return false;
  mElements.erase(it);
  return true;
}

void HUD::RemoveElement(int32_t idx) {
  if (idx < 0 || idx >= elementCount()) return;
  mElements.erase(mElements.begin() + idx);
}

// Leaves mBroken alone, so a skipped element stays skipped after a font or size change.
void HUD::Refresh() {
  for (const ElementPtr& e : mElements) {
    if (e.Live()) e->quads.clear();
  }
}

// The event is compared with the resolved font because mFont may be unset while a fallback is in
// use. During a build, the Refresh below empties the list being filled, so the flag tells GenQuads
// to start over.
void HUD::OnFontChange(engine::Ref<engine::Font> font) {
  if (!font.Live() || font.Raw() != ResolveFont().Raw()) return;
  if (building_) rebuiltWhileBuilding_ = true;
  Refresh();
}

engine::Ref<engine::Font> HUD::ResolveFont() const {
  if (mFont.Live()) return mFont;
  engine::Ref<engine::Font> main = AssetManager::mainFont();
  if (main.Live()) return main;
  return engine::Font::GetBuiltin("Arial.ttf");
}

// Walks the text with a pen position in font pixels, collects four corners per glyph, then maps
// them all to screen units. The mapping has to wait until the end, because the pivot needs the
// final width and height.
void HUD::GenQuads(Element& e, const std::string& txt) {
  e.quads.clear();
  e.mQuadCount = 0;
  engine::Ref<engine::Font> font = ResolveFont();
  if (txt.empty() || !font.Live()) return;
  // Counts builds, not attempts: a retry adds nothing, and neither does an empty text.
  ++builds_;
  // The whole text goes into the texture before any corner is read: asking for one
  // glyph at a time could rebuild the texture halfway, which moves the corners read
  // so far (and the rebuild's Refresh empties this very list). Should a rebuild
  // still happen while building, build again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    building_ = true;
    rebuiltWhileBuilding_ = false;
    try {
      font->RequestCharactersInTexture(txt, mFontSize);
      e.quads.clear();
      float x = 0, y = 0, w = 0;
      engine::CharacterInfo ci;
      for (char32_t c : zorv::util::DecodeUtf8(txt)) {
        // A new line starts one font size lower; y grows upwards, so lines below the first have
        // negative y.
        if (c == U'\n') {
          y -= static_cast<float>(mFontSize);
          x = 0;
          continue;
        }
        if (!font->GetCharacterInfo(c, ci, mFontSize)) {
          font->RequestCharactersInTexture(txt, mFontSize);
          if (!font->GetCharacterInfo(c, ci, mFontSize)) continue;  // the face lacks it
        }
        const float x0 = x + static_cast<float>(ci.minX), x1 = x + static_cast<float>(ci.maxX);
        const float y0 = y + static_cast<float>(ci.minY), y1 = y + static_cast<float>(ci.maxY);
        // Corners run clockwise from the top left, and each texture corner must stay paired with
        // its own position or the glyph is twisted.
        e.quads.emplace_back(ci.uvTopLeft.x, ci.uvTopLeft.y, x0, y1);
        e.quads.emplace_back(ci.uvTopRight.x, ci.uvTopRight.y, x1, y1);
        e.quads.emplace_back(ci.uvBottomRight.x, ci.uvBottomRight.y, x1, y0);
        e.quads.emplace_back(ci.uvBottomLeft.x, ci.uvBottomLeft.y, x0, y0);
        x += static_cast<float>(ci.advance);
        // The widest line sets the width, measured by advances, so trailing spaces count.
        w = std::max(w, x);
      }
      building_ = false;
      if (rebuiltWhileBuilding_) continue;
      const float h = y;
      const engine::Vector2 p = e.mPivot, o = e.mOffset, s = e.mScale;
      const engine::Vector3 k = mScreenScale;
      const float size = static_cast<float>(mFontSize);
      for (engine::Vector4& q : e.quads) {
        // The pivot is both a point of the text and a point of the screen. With pivot 0.5, a width
        // of 100, no offset, scale 1 and k.x = 1/1280, the left edge lands at -50/1280 + 0.5,
        // about 0.461.
        q.z = (o.x - w * p.x + q.z) * k.x * s.x + p.x;
        // Here h is zero or negative. Two lines at size 16 give h = -16: pivot 0 puts the
        // baselines at 16 and 0 above the bottom edge, pivot 1 at 16 and 32 below the top edge.
        q.w = (o.y - h * (1 - p.y) - p.y * size + q.w) * k.y * s.y + p.y;
      }
      e.mQuadCount = static_cast<int32_t>(e.quads.size());
      const float ex = e.mEffectOffset.x * k.x, ey = e.mEffectOffset.y * k.y;
      const size_t n = e.quads.size();
      // Duplicates only the first n vertices, the text itself, however many copies came before.
      // Each vertex is taken by value because emplace_back may move the storage. Ten glyphs are 40
      // vertices; a shadow makes 80, an outline 200.
      auto copy = [&](float dx, float dy) {
        for (size_t i = 0; i < n; ++i) {
          engine::Vector4 q = e.quads[i];
          e.quads.emplace_back(q.x, q.y, q.z + dx, q.w + dy);
        }
      };
      if (e.mEffect == Effect::Shadow) {
        copy(ex, ey);
      } else if (e.mEffect == Effect::Outline) {
        copy(ex, ey);
        copy(ex, -ey);
        copy(-ex, ey);
        copy(-ex, -ey);
      }
      return;
    } catch (...) {
      building_ = false;
      throw;
    }
  }
  // The texture kept moving: keep nothing rather than stale corners.
  e.quads.clear();
  e.mQuadCount = 0;
}

void HUD::Emit(const Element& e) const {
  const size_t n = e.quads.size(), text = static_cast<size_t>(e.mQuadCount);
  auto emit = [&](size_t from, size_t to) {
    engine::Immediate::Vertices(std::span<const engine::Vector4>(e.quads.data() + from, to - from));
  };
  // The effect goes first so that the text is drawn over it.
  if (n > text) {
    engine::Immediate::Color(e.effectColor);
    emit(text, n);
  }
  engine::Immediate::Color(e.color);
  emit(0, std::min(text, n));
}

void HUD::OnPostRender() { Draw(); }

void HUD::BuildDue(Element& e, bool secondChanged, bool rateChanged, int64_t nowTicks) {
  const bool empty = e.quads.empty();
  // A styled text: the element's pattern formats the style's value; without a
  // pattern the style's own form shows.
  auto build = [&](const engine::Value& value, auto plainText) {
    text_ = e.mContent.empty() ? plainText() : FormatComposite(e.mContent, std::span(&value, 1));
    GenQuads(e, text_);
  };
  // The test for an empty list in each case lets a new or refreshed element appear at once,
  // without waiting for the next second or measurement.
  switch (e.mStyle) {
    case Style::FPS:
      if (rateChanged || empty) {
        build(engine::Value(mFps), [&] {
          return mFps > 0 ? "FPS:" + detail::FormatNumber(engine::Value(mFps), "F0").value_or("") : "FPS:--";
        });
      }
      break;
    case Style::Time:
      if (secondChanged || empty) {
        const engine::DateTime now{nowTicks};
        build(engine::Value(now), [&] { return FormatDateTime(now, "HH:mm:ss"); });
      }
      break;
    case Style::Version:
      if (empty) {
        const std::string version = ENV::BundleVersion().value_or("");
        build(engine::Value(version), [&] { return version; });
      }
      break;
    case Style::None:
      if (empty) GenQuads(e, e.mContent);
      break;
  }
}

void HUD::Draw() {
  engine::Ref<engine::Font> font = ResolveFont();
  if (!font.Live() || mElements.empty()) return;

  const int64_t nowTicks = engine::WallTicks();
  // Runs from 0 to 59, while mSecond starts at -1, so the first draw that gets here counts as a
  // change.
  const int32_t second = static_cast<int32_t>((nowTicks / engine::kTicksPerSecond) % 60);
  const bool secondChanged = second != mSecond;
  if (secondChanged) mSecond = second;
  const bool rateChanged = mFpsRenderer != mFps;
  if (rateChanged) mFpsRenderer = mFps;

  // A camera rect set after the overlay came, or a camera added later, moves the
  // space the quads are drawn in without a screen resize.
  if (targetSize() != scaledFor_) SyncScreenScale();

  // Texts first: a build may grow the glyph texture, which the pass then carries.
  bool fpsHandled = false;
  for (size_t i = 0; i < mElements.size(); ++i) {
    const ElementPtr& ep = mElements[i];
    if (!ep.Live() || ep->hide || ep->mBroken) continue;
    Element& e = *ep;
    // Set before the build, so frames are counted even if this element's pattern fails.
    if (e.mStyle == Style::FPS) fpsHandled = true;
    try {
      BuildDue(e, secondChanged, rateChanged, nowTicks);
    } catch (const std::exception& error) {
      // Once, not every frame: the element stays skipped until it is changed.
      e.mBroken = true;
      e.quads.clear();
      e.mQuadCount = 0;
      engine::Log::Error(fmt::format("HUD: element {} (style {}, content \"{}\") is skipped: {}", i,
                                     static_cast<int32_t>(e.mStyle), e.mContent, error.what()));
    }
  }

  {
    MatrixScope matrices;
    engine::Immediate::LoadOrtho();
    engine::Immediate::SetCamera(GetComponent<engine::Camera>());
    engine::Immediate::SetPass(font->material());
    engine::Immediate::Begin();
    for (const ElementPtr& ep : mElements) {
      // Fewer than four vertices do not make a quad.
      if (!ep.Live() || ep->hide || ep->quads.size() <= 3) continue;
      Emit(*ep);
    }
    engine::Immediate::End();
    engine::Immediate::SetCamera(nullptr);
  }

  if (fpsHandled) {
    ++mFpsFrames;
    const double t = engine::Time::realtimeSinceStartup();
    if (t >= mFpsSampleTm) {
      // The rate is draws divided by the time since the last sample: 30 draws in 0.5 seconds give
      // 60. The floor of 0.1 seconds below limits sampling to about ten times a second, even for a
      // zero or negative interval.
      mFps = t > mFpsRecTm ? static_cast<float>(mFpsFrames / (t - mFpsRecTm)) : 0.0f;
      mFpsFrames = 0;
      mFpsRecTm = t;
      mFpsSampleTm = t + std::max(fpsUpdateInterval, 0.1f);
    }
  }
}

}  // namespace orlith
