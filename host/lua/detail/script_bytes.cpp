#include "host/lua/detail/script_bytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/utf16.h"
#include "util/security/base64.h"
#include "platform/engine/assets/text_asset.h"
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

std::optional<ScriptBytes> TextAssetBytes(lua_State* L, int index) {
  auto* asset = dynamic_cast<engine::TextAsset*>(script::ToObject(L, index));
  if (!asset) return std::nullopt;
  const auto bytes = asset->bytes();
  return ScriptBytes::Owned(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

ScriptBytes StringBytes(lua_State* L, int index, bool base64) {
  size_t n = 0;
  const char* s = lua_tolstring(L, index, &n);
  if (base64) return ScriptBytes::Owned(zorv::security::base64::DecodeOrThrow(std::string_view(s, n)));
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

namespace {

// A shift DFA for UTF-8 well-formedness: each state is a bit offset (a multiple of
// 6), and the row of a byte holds, at each state's offset, the offset of the next
// state. One step is a load and a shift, with no branch, so a run of non-ASCII text
// costs about a cycle a byte. Error is absorbing; only Accept ends a sequence.
enum : uint8_t { kAccept = 0, kError = 6, kTail1 = 12, kTail2 = 18, kTail3 = 24, kE0 = 30, kED = 36, kF0 = 42, kF4 = 48 };

constexpr uint64_t Row(int b) {
  uint8_t next[kF4 / 6 + 1] = {kError, kError, kError, kError, kError, kError, kError, kError, kError};
  auto to = [&next](uint8_t from, uint8_t state) { next[from / 6] = state; };
  if (b < 0x80) {
    to(kAccept, kAccept);
  } else if (b < 0xC0) {  // continuation: the second byte's range depends on the lead
    to(kTail1, kAccept);
    to(kTail2, kTail1);
    to(kTail3, kTail2);
    to(kE0, b >= 0xA0 ? kTail1 : kError);  // no overlongs
    to(kED, b < 0xA0 ? kTail1 : kError);   // no surrogates
    to(kF0, b >= 0x90 ? kTail2 : kError);  // no overlongs
    to(kF4, b < 0x90 ? kTail2 : kError);   // nothing above U+10FFFF
  } else if (b >= 0xC2 && b <= 0xDF) {
    to(kAccept, kTail1);
  } else if (b == 0xE0) {
    to(kAccept, kE0);
  } else if (b == 0xED) {
    to(kAccept, kED);
  } else if (b >= 0xE1 && b <= 0xEF) {
    to(kAccept, kTail2);
  } else if (b == 0xF0) {
    to(kAccept, kF0);
  } else if (b == 0xF4) {
    to(kAccept, kF4);
  } else if (b >= 0xF1 && b <= 0xF3) {
    to(kAccept, kTail3);
  }  // C0, C1 and F5..FF start nothing
  uint64_t row = 0;
  for (int i = 0; i <= kF4 / 6; ++i) row |= static_cast<uint64_t>(next[i]) << (6 * i);
  return row;
}

constexpr auto kRows = [] {
  std::array<uint64_t, 256> rows{};
  for (int b = 0; b < 256; ++b) rows[b] = Row(b);
  return rows;
}();

inline uint64_t Step(uint64_t state, uint8_t byte) { return kRows[byte] >> (state & 63); }

constexpr size_t kBlock = 16;

inline bool AsciiBlock(const uint8_t* p) {
#if defined(__SSE2__)
  return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0;
#else
  uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  return ((a | b) & 0x8080808080808080ull) == 0;
#endif
}

// One block: skipped when it is ASCII between whole sequences, else stepped through.
inline uint64_t Block(uint64_t state, const uint8_t* p) {
  if ((state & 63) == kAccept && AsciiBlock(p)) return state;
  for (size_t i = 0; i < kBlock; ++i) state = Step(state, p[i]);
  return state;
}

constexpr size_t kGroup = 4 * kBlock;

// Four blocks, skipped in one test when they are ASCII between whole sequences: the
// long ASCII runs of script texts.
inline uint64_t Group(uint64_t state, const uint8_t* p) {
#if defined(__SSE2__)
  if ((state & 63) == kAccept) {
    const __m128i* v = reinterpret_cast<const __m128i*>(p);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    if (_mm_movemask_epi8(any) == 0) return state;
  }
#endif
  for (size_t k = 0; k < kGroup; k += kBlock) state = Block(state, p + k);
  return state;
}

// A stream from a whole sequence's start to another's; the state it ends in.
uint64_t Run(uint64_t state, const uint8_t* p, const uint8_t* end) {
  for (; static_cast<size_t>(end - p) >= kGroup; p += kGroup) {
    state = Group(state, p);
    if ((state & 63) == kError) return state;
  }
  for (; p < end; ++p) state = Step(state, *p);
  return state;
}

// Where a stream may start near `p`: back over at most three continuation bytes to
// the start of a sequence. When there are more, the text is malformed and the
// stream starting on a continuation byte finds it.
const uint8_t* SequenceStart(const uint8_t* begin, const uint8_t* p) {
  for (int k = 0; k < 3 && p > begin && (*p & 0xC0) == 0x80; ++k) --p;
  return p;
}

}  // namespace

bool IsWellFormedUtf8(std::span<const uint8_t> s) {
  const uint8_t* const begin = s.data();
  const uint8_t* const end = begin + s.size();
  // Long texts are cut at sequence starts into parts checked side by side: each DFA
  // step waits on the one before, so independent parts keep the core busy. The
  // text is well formed exactly when every part is.
  constexpr size_t kParts = 4;
  if (s.size() < 1024) return (Run(kAccept, begin, end) & 63) == kAccept;
  const uint8_t* cut[kParts + 1];
  cut[0] = begin;
  cut[kParts] = end;
  for (size_t i = 1; i < kParts; ++i) cut[i] = SequenceStart(cut[i - 1], begin + s.size() * i / kParts);
  const uint8_t* p[kParts];
  uint64_t state[kParts];
  for (size_t i = 0; i < kParts; ++i) {
    p[i] = cut[i];
    state[i] = kAccept;
  }
  // Side by side while every part has a group left, then each to its end.
  size_t groups = SIZE_MAX;
  for (size_t i = 0; i < kParts; ++i) groups = std::min(groups, static_cast<size_t>(cut[i + 1] - cut[i]) / kGroup);
  for (; groups > 0; --groups) {
    for (size_t i = 0; i < kParts; ++i) {
      state[i] = Group(state[i], p[i]);
      p[i] += kGroup;
    }
  }
  for (size_t i = 0; i < kParts; ++i) {
    if ((Run(state[i], p[i], cut[i + 1]) & 63) != kAccept) return false;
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
