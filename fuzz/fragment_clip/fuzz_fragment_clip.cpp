// The break-up's triangle cut over any bytes: a cut of 0 to 4 points and widget lists
// of any lengths, holding any floats (NaN, infinities and huge values included).
// Nothing is read past a list, the kept lists agree in length, every count is at least
// 3, and the counts sum to the kept vertices. (Degenerate floats may gather more than
// 6 points in one polygon; the fragment widget skips such a polygon with a warning.)
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "widgets/effects/widget_effect.h"

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  uint8_t Byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  float Float() {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = bits << 8 | Byte();
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    engine::SetMainThread();
    return true;
  }();
  (void)once;
  Reader in{data, size};
  const size_t cutCount = in.Byte() % 5;
  const size_t nv = in.Byte() % 33, nu = in.Byte() % 33, nc = in.Byte() % 33;
  std::vector<engine::Vector2> cut(cutCount);
  for (engine::Vector2& p : cut) p = engine::Vector2(in.Float(), in.Float());
  // Exactly sized, so a read past the end is caught by the sanitizer.
  std::vector<engine::Vector3> verts(nv);
  std::vector<engine::Vector2> uvs(nu);
  std::vector<engine::Color32> cols(nc);
  for (engine::Vector3& v : verts) v = engine::Vector3(in.Float(), in.Float(), 0);
  for (engine::Vector2& u : uvs) u = engine::Vector2(in.Float(), in.Float());
  for (engine::Color32& c : cols) c = engine::Color32(in.Byte(), in.Byte(), in.Byte(), in.Byte());
  const orlith::WidgetEffect::Triangle t(cut, verts, uvs, cols);
  if (cutCount != 3) {
    if (t.verts || t.uvs || t.cols || t.counts) __builtin_trap();
    return 0;
  }
  if (!t.counts) __builtin_trap();
  size_t sum = 0;
  for (int32_t c : *t.counts) {
    if (c < 3) __builtin_trap();
    sum += static_cast<size_t>(c);
  }
  const size_t kept = t.verts ? t.verts->size() : 0;
  if (sum != kept) __builtin_trap();
  if (t.verts && (t.uvs->size() != kept || t.cols->size() != kept)) __builtin_trap();
  return 0;
}
