/*
 * Ranks draw items and rasterises them in that rank. Keys turns the items into small sort keys
 * against a camera list fetched by its caller, drops those whose camera is not on it, and sorts.
 * DrawOrder returns just the indices, while DrawFrame feeds the same sequence to Rasterize with
 * one pixel area per camera.
 */
#include "platform/engine/render/draw_order.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine/camera.h"
#include "platform/engine/render/rasterizer.h"

namespace engine {

int32_t EffectiveRenderQueue(const DrawItem& item) {
  if (item.renderQueue >= 0) return item.renderQueue;
  return item.material.Live() ? item.material->renderQueue() : 3000;
}

namespace {

struct Key {
  size_t group;  // camera rank; the overlay ranks last
  int32_t sortingOrder;
  int32_t queue;
  size_t index;
};

constexpr size_t kOverlay = std::numeric_limits<size_t>::max();
constexpr size_t kSkipped = kOverlay - 1;

std::vector<Key> Keys(std::span<const DrawItem> items, const std::vector<Ref<Camera>>& cameras) {
  std::vector<Key> keys;
  keys.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const DrawItem& item = items[i];
    size_t group = kOverlay;
    if (item.camera.Raw()) {
      group = kSkipped;
      for (size_t c = 0; c < cameras.size(); ++c) {
        if (cameras[c].Raw() == item.camera.Raw() && item.camera.Live()) group = c;
      }
      if (group == kSkipped) continue;
    }
    keys.push_back({group, item.sortingOrder, EffectiveRenderQueue(item), i});
  }
  // The index settles the last tie, so no two keys compare equal and the unstable std::sort still
  // gives one fixed result.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.group != b.group) return a.group < b.group;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.queue != b.queue) return a.queue < b.queue;
    return a.index < b.index;
  });
  return keys;
}

// A camera's pixel rect as whole pixels: centres inside it.
RectInt PixelArea(const Camera& camera) {
  Rect r = camera.pixelRect();
  auto edge = [](float v) {
    // First pixel whose centre is at or past the edge: 10.5 gives 10, 10.6 gives 11. Right and top
    // edges are exclusive under the same rule, so areas sharing an edge share no pixel.
    double e = std::ceil(static_cast<double>(v) - 0.5);
    return static_cast<int32_t>(std::isfinite(e) ? std::clamp(e, -1.0, 1073741824.0) : -1.0);
  };
  int32_t x0 = edge(r.xMin()), y0 = edge(r.yMin()), x1 = edge(r.xMax()), y1 = edge(r.yMax());
  return RectInt(x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

}  // namespace

std::vector<size_t> DrawOrder(std::span<const DrawItem> items) {
  std::vector<Ref<Camera>> cameras;
  Camera::GetAllCameras(cameras);
  std::vector<size_t> order;
  for (const Key& k : Keys(items, cameras)) order.push_back(k.index);
  return order;
}

void DrawFrame(std::span<const DrawItem> items, RenderTarget& target) {
  std::vector<Ref<Camera>> cameras;
  Camera::GetAllCameras(cameras);
  const RectInt whole(0, 0, target.width, target.height);
  std::vector<RectInt> areas;
  for (const Ref<Camera>& c : cameras) areas.push_back(PixelArea(*c));
  for (const Key& k : Keys(items, cameras)) {
    // A group indexes areas because both follow the order of cameras; kSkipped never arrives here,
    // since Keys leaves those items out.
    Rasterize(items[k.index], target, k.group == kOverlay ? whole : areas[k.group]);
  }
}

}  // namespace engine
