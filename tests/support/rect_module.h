// tests/support/rect_module.h
#pragma once
// The smallest rectangle module the scripts ship and the host accepts as value
// type 13: a table per rectangle, made and read through Rect.New and Rect.Get.

namespace orlith::test {

inline constexpr const char* kRectModule = R"(
  Rect = {}
  local mt = { __index = Rect }
  function Rect.New(x, y, width, height)
    return setmetatable({ x = x, y = y, width = width, height = height }, mt)
  end
  function Rect.Get(r) return r.x, r.y, r.width, r.height end
  ValueType.Register(mt, ValueType.Rect)
)";

}  // namespace orlith::test
