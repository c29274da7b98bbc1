// The span kernel at eight lanes, built for AVX2 (without FMA, so no operation is
// fused); the rasteriser calls it only where the processor has AVX2.
#define ORLITH_SPAN_LANES 8
#include "platform/engine/render/span_kernel_impl.h"

namespace engine::detail {
void DrawSpanAvx2(const SpanJob& job) { DrawSpanImpl(job); }
SpanFn PickSpanAvx2(const SpanJob& job, bool sameColorEveryRow) { return PickSpanImpl(job, sameColorEveryRow); }
void FillColumnsAvx2(const SpanJob& job, int32_t first, int32_t count, int32_t* x0, int32_t* x1, float* fx,
                     int32_t* window) {
  FillColumnsImpl(job, first, count, x0, x1, fx, window);
}
}  // namespace engine::detail
