// ui/win/iwin.h
#pragma once
// IWin: what a window offers the buttons and event bindings that drive it. Canvas
// windows and script windows implement it alike. Main thread only.

#include "platform/engine/value.h"

namespace orlith {

class IWin {
 public:
  virtual void Open(engine::Value arg) = 0;
  virtual void Close() = 0;
  virtual void Return() = 0;
  virtual void Refresh() = 0;
  virtual void Help() = 0;

 protected:
  ~IWin() = default;
};

}  // namespace orlith
