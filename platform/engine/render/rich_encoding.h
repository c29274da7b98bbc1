// platform/engine/render/rich_encoding.h
#pragma once
// The rich vertex channels of the "Orlith/UI/Rich" shader, written by the canvas
// graphics and the toolkit's geometry and read back by the rasteriser, in one
// place so writer and reader cannot drift:
//   uv0.z  slice and grey: integer part = 10 * wrap mode + texture slot, fraction
//          = 0.1 + 0.1 * grey (0.1 full colour, 0.2 full grey)
//   uv0.w  corner rounding radius in target pixels; -1 (or 0) none
//   uv1    the UV region (x, y, width, height) the wrap mode and rounding apply to
// Slots: 0 the item's texture, 1..4 "_PackTex1".."_PackTex4", 9 "_FontTex".
// Pure functions, single precision; safe on any thread.

#include <cstdint>

namespace engine::rich {

inline constexpr int32_t kFontSlot = 9;
// The wrap modes of the rich channels (not TextureWrapMode's codes).
enum class UVWrap : int32_t { None = 0, Repeat = 1, Clamp = 2, Mirror = 3, MirrorOnce = 4 };

// uv0.z of the long form. Throws std::invalid_argument("texID must < 9") for a
// slot of 10 or more; a negative slot counts as 0; grey is clamped to 0..1; wrap
// modes below 1 give 0 and above 8 give 9. Sums in the order G + (W + S) + 0.1.
float SliceAndGray(int32_t texID, float gray, int32_t uvWrapMode);
// The short form: no wrap part, G + S + 0.1 (its rounding is -1 and its region
// (0, 0, 1, 1)). The same slot check.
float SliceAndGray(int32_t texID, float gray);

struct Decoded {
  int32_t slot = 0;  // 0..9
  UVWrap wrap = UVWrap::None;
  float gray = 0;  // 0..1
};
// uv0.z back to its parts. The integer part is the floor; wrap values 5..9 (which
// only a clamped 9 gives) read as None; grey within 0.001 of 0 or 1 snaps there;
// non-finite or negative input reads as the
// defaults.
Decoded DecodeSliceAndGray(float sliceAndGray);

}  // namespace engine::rich
