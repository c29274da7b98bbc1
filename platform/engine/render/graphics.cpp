/*
 * Keeps one shared drawing state, a target plus an area of drawing units stretched over it, and
 * turns textured rectangles into nearest-pixel copies. DrawTexture maps its rectangle through the
 * current area to target pixels, while Blit passes the destination's full pixel size and ignores
 * the state. Both end in Copy, which does the checks and the rounding before CopyNearest.
 */
#include "platform/engine/render/graphics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/render/nearest_copy.h"

namespace engine {

namespace {

struct Area {
  float left = 0, right = 1, bottom = 0, top = 1;
};

struct State {
  Ref<RenderTexture> target;
  Area area;
  std::vector<Area> saved;
};
State& S() {
  static auto* s = new State();
  return *s;
}

constexpr std::string_view kRotationShader = "Orlith/Texture Pack (Rotation)";

bool Turns(const Material* material) {
  if (!material || !material->shader().Live()) return false;
  return material->shader()->name() == kRotationShader;
}

void Copy(const Texture* texture, RenderTexture* dest, float px0, float py0, float px1, float py1, bool turned) {
  if (!texture || texture->destroyed() || !dest || dest->destroyed()) return;
  const std::vector<Color32>* src = texture->cpuPixels();
  std::vector<Color32>* dst = dest->writablePixels();
  if (!src || src->empty() || !dst) return;
  // An area of zero width or height divides by zero in DrawTexture; the infinite or NaN result
  // stops here, before any rounding.
  if (!(std::isfinite(px0) && std::isfinite(py0) && std::isfinite(px1) && std::isfinite(py1))) return;
  // The limit keeps both the cast and the later x1 - x0, at most 2e8, within int32_t.
  auto clampRound = [](float v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1e8f, 1e8f))); };
  // Sorting the ends keeps sizes non-negative, so a flipped area moves the rectangle without
  // mirroring the image.
  int32_t x0 = clampRound(std::min(px0, px1)), x1 = clampRound(std::max(px0, px1));
  int32_t y0 = clampRound(std::min(py0, py1)), y1 = clampRound(std::max(py0, py1));
  detail::CopyNearest({src->data(), texture->width(), texture->height()}, {dst->data(), dest->width(), dest->height()},
                      x0, y0, x1 - x0, y1 - y0, turned);
}

}  // namespace

void Graphics::SetRenderTarget(RenderTexture* target) { S().target = Ref<RenderTexture>(target); }
RenderTexture* Graphics::renderTarget() { return S().target.Get(); }

void Graphics::PushMatrix() { S().saved.push_back(S().area); }
void Graphics::PopMatrix() {
  State& s = S();
  if (s.saved.empty()) return;
  s.area = s.saved.back();
  s.saved.pop_back();
}

void Graphics::LoadPixelMatrix(float left, float right, float bottom, float top) { S().area = {left, right, bottom, top}; }

// Reads the size once, so the target must be set first; switching targets later leaves this area
// as it was.
void Graphics::LoadPixelMatrix() {
  RenderTexture* t = renderTarget();
  float w = t ? static_cast<float>(t->width()) : 1.0f, h = t ? static_cast<float>(t->height()) : 1.0f;
  LoadPixelMatrix(0, w, h, 0);
}

void Graphics::DrawTexture(const Rect& rect, const Texture* texture, const Material* material) {
  RenderTexture* target = renderTarget();
  if (!target) return;
  const Area& a = S().area;
  const float w = static_cast<float>(target->width()), h = static_cast<float>(target->height());
  auto px = [&](float x) { return (x - a.left) / (a.right - a.left) * w; };
  // With the area (0, 100, 100, 0) on a target 100 pixels high, y = 10 gives (10 - 100) / (0 -
  // 100) * 100 = 90.
  auto py = [&](float y) { return (y - a.bottom) / (a.top - a.bottom) * h; };
  Copy(texture, target, px(rect.xMin()), py(rect.yMin()), px(rect.xMax()), py(rect.yMax()), Turns(material));
}

void Graphics::Blit(const Texture* source, RenderTexture* dest) {
  if (!dest) return;
  Copy(source, dest, 0, 0, static_cast<float>(dest->width()), static_cast<float>(dest->height()), false);
}

void Graphics::Reset() {
  State& s = S();
  s.target = nullptr;
  s.area = {};
  s.saved.clear();
}

}  // namespace engine
