// The span kernel at four lanes: SSE2, which every x86-64 has.
#define ORLITH_SPAN_LANES 4
#include "platform/engine/render/span_kernel_impl.h"

namespace engine::detail {
void DrawSpanSse2(const SpanJob& job) { DrawSpanImpl(job); }
SpanFn PickSpanSse2(const SpanJob& job, bool sameColorEveryRow) { return PickSpanImpl(job, sameColorEveryRow); }
}  // namespace engine::detail
