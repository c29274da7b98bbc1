// The span kernel at four lanes: SSE2, which every x86-64 has.
#define ORLITH_SPAN_LANES 4
#include "platform/engine/render/span_kernel_impl.h"

namespace engine::detail {
void DrawSpanSse2(const SpanJob& job) { DrawSpanImpl(job); }
SpanFn PickSpanSse2(const SpanJob& job, bool sameColorEveryRow) { return PickSpanImpl(job, sameColorEveryRow); }
void FillColumnsSse2(const SpanJob& job, int32_t first, int32_t count, int32_t* x0, int32_t* x1, float* fx,
                     int32_t* window) {
  FillColumnsImpl(job, first, count, x0, x1, fx, window);
}
}  // namespace engine::detail
