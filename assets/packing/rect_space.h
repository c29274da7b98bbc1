// assets/packing/rect_space.h
#pragma once
// The free space of one texture-pack page: a list of free rectangles (maximal
// rectangles; they may overlap) with a best-area fit. Kept apart from the page so
// it can be tested and measured without a texture. A plain array that grows in
// steps and fills holes by moving the last element in, so allocation makes no
// per-rectangle objects. Plain data; one thread at a time.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/engine/math/rect.h"

namespace orlith {

// Pixels; y grows downwards from the page's top edge.
struct RectBlock {
  int32_t x = 0, y = 0, w = 0, h = 0;

  // The other lies inside this one (edges may touch).
  bool Contains(const RectBlock& o) const {
    return o.x >= x && o.y >= y && int64_t{o.x} + o.w <= int64_t{x} + w && int64_t{o.y} + o.h <= int64_t{y} + h;
  }
  engine::Rect ToRect() const {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h)};
  }
  bool operator==(const RectBlock&) const = default;
};

class RectSpace {
 public:
  static constexpr int32_t SPACE_SIZE = 2048;     // initial capacity
  static constexpr int32_t SPACE_SIZE_EXP = 256;  // growth step

  struct Choice {
    RectBlock rect;  // at the free rectangle's corner; w and h swapped when turned
    bool turned = false;
  };

  RectSpace() : space_(SPACE_SIZE) {}

  // No free space at all.
  void Clear() { count_ = 0; }
  // The whole w x h area free.
  void Reset(int32_t w, int32_t h);

  // The best place for a w x h request (padding included): the least leftover area,
  // then the smaller short-side leftover, then the earlier free rectangle. Both
  // orientations are tried in every free rectangle, upright first, so a turned one
  // wins in the same rectangle only with a strictly smaller short side.
  std::optional<Choice> Find(int32_t w, int32_t h, bool allowRotation) const;
  // Takes the rectangle out of the free space.
  void Allocation(const RectBlock& e);

  std::span<const RectBlock> free() const { return {space_.data(), static_cast<size_t>(count_)}; }
  int32_t count() const { return count_; }
  int32_t capacity() const { return static_cast<int32_t>(space_.size()); }

 private:
  std::vector<RectBlock> space_;
  int32_t count_ = 0;
};

}  // namespace orlith
