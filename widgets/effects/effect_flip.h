// The flip of an effect widget's image: which of its four corners takes which uv.
// Shared by the particle and trail widgets; the values are what scene files store.
#pragma once

#include <cstdint>

#include "platform/engine/enum_info.h"

namespace orlith {

enum class UIEffectFlip : int32_t {
  Nothing = 0,
  Left = 1,
  Right = 2,
  Horizontally = 3,
  Vertically = 4,
  Both = 5,
};
ENGINE_DECLARE_ENUM(UIEffectFlip);

}  // namespace orlith
