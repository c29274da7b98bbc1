/*
 * Sizes both planes to at least one pixel and overwrites every entry with its starting value.
 */
#include "platform/engine/render/render_target.h"

namespace engine {

void RenderTarget::Reset(int32_t w, int32_t h, Color32 clear) {
  width = w < 1 ? 1 : w;
  height = h < 1 ? 1 : h;
  size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  color.assign(n, clear);
  stencil.assign(n, 0);
}

}  // namespace engine
