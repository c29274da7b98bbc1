#include "host/lua/detail/script_bytes.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/utf16.h"
#include "host/lua/base64.h"
#include "platform/engine/web/web_request_object.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"

namespace orlith::detail {

std::optional<ScriptBytes> ArrayBytes(lua_State* L, int index) {
  index = script::AbsIndex(L, index);
  if (auto own = script::ToArray<uint8_t>(L, index)) {
    ScriptBytes b;
    b.arrayIndex = index;
    b.span = own->items;
    return b;
  }
  if (auto view = script::ToArray<const uint8_t>(L, index)) {
    return ScriptBytes::Owned(std::vector<uint8_t>(view->items.begin(), view->items.end()));
  }
  return std::nullopt;
}

std::optional<ScriptBytes> RequestBytes(lua_State* L, int index, bool* isRequest) {
  auto* r = dynamic_cast<engine::WebRequestObject*>(script::ToObject(L, index));
  if (isRequest) *isRequest = r != nullptr;
  if (!r) return std::nullopt;
  const engine::DownloadHandler* h = r->request().downloadHandler();
  if (!h) return std::nullopt;
  const auto data = h->data();
  return ScriptBytes::Owned(std::vector<uint8_t>(data.begin(), data.end()));
}

ScriptBytes StringBytes(lua_State* L, int index, bool base64) {
  size_t n = 0;
  const char* s = lua_tolstring(L, index, &n);
  if (base64) return ScriptBytes::Owned(base64::DecodeOrThrow(std::string_view(s, n)));
  return ScriptBytes::Owned(std::vector<uint8_t>(s, s + n));
}

void PushBytes(lua_State* L, ScriptBytes& bytes) {
  if (bytes.arrayIndex) {
    lua_pushvalue(L, bytes.arrayIndex);
  } else {
    script::PushArray(L, std::move(bytes.owned));
  }
}

void PushNewBytes(lua_State* L, std::vector<uint8_t> bytes) { script::PushArray(L, std::move(bytes)); }

bool IsWellFormedUtf8(std::span<const uint8_t> s) {
  const uint8_t* p = s.data();
  const uint8_t* const end = p + s.size();
  while (p < end) {
    // ASCII runs a block at a time, the common case of script texts; in a block with
    // a non-ASCII byte, jump straight to that byte.
#if defined(__SSE2__)
    if (end - p >= 64) {
      const __m128i* v = reinterpret_cast<const __m128i*>(p);
      const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                       _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
      if (_mm_movemask_epi8(any) == 0) {
        p += 64;
        continue;
      }
    }
    if (end - p >= 16) {
      const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
      if (mask == 0) {
        p += 16;
        continue;
      }
      p += std::countr_zero(static_cast<unsigned>(mask));  // to the first non-ASCII byte
    }
#else
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    if (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (const uint64_t high = w & kHigh; high != 0) {
        p += std::countr_zero(high) / 8;  // little-endian: the lowest set bit is the first byte
      } else {
        p += 8;
        continue;
      }
    }
#endif
    const uint8_t c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    ptrdiff_t len;
    uint8_t lo = 0x80, hi = 0xBF;  // the second byte's range (no overlongs, surrogates or > U+10FFFF)
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end - p < len || p[1] < lo || p[1] > hi) return false;
    if (len >= 3 && (p[2] & 0xC0) != 0x80) return false;
    if (len == 4 && (p[3] & 0xC0) != 0x80) return false;
    p += len;
  }
  return true;
}

void PushUtf8Text(lua_State* L, std::span<const uint8_t> bytes) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (IsWellFormedUtf8(bytes)) {
    script::PushString(L, raw);
  } else {
    script::PushString(L, Utf16ToUtf8(Utf8ToUtf16(raw)));
  }
}

}  // namespace orlith::detail
