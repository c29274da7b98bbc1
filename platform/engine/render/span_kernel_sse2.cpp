// The span kernel at four lanes: SSE2, which every x86-64 has.
#define ORLITH_SPAN_LANES 4
#include "platform/engine/render/span_kernel_impl.h"

namespace engine::detail {
void DrawSpanSse2(const SpanJob& job) { DrawSpanImpl(job); }
}  // namespace engine::detail
