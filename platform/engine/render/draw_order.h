// platform/engine/render/draw_order.h
#pragma once
// The frame's drawing order: per camera by depth (Camera::GetAllCameras), the
// overlay after every camera; within each, sorting order, render queue, then
// submission. A strict weak ordering whose ties keep submission order. Main thread
// only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/render/draw_item.h"
#include "platform/engine/render/render_target.h"

namespace engine {

// The render queue an item sorts by: its own when set, else its material's, else
// the canvas shaders' 3000.
int32_t EffectiveRenderQueue(const DrawItem& item);

// Indices into `items` in drawing order. Items whose camera is destroyed or not
// enabled on an active object are left out.
std::vector<size_t> DrawOrder(std::span<const DrawItem> items);

// Draws the items in that order; each camera's items stay inside its pixel rect.
void DrawFrame(std::span<const DrawItem> items, RenderTarget& target);

}  // namespace engine
