// core/alive.h
#pragma once
// IAlive: an object that can say it no longer takes calls, although it still exists
// (a window that is closing). Callbacks whose target implements it report that
// through CallbackBase::TargetAlive (callback.h). Main thread only.

namespace orlith {

class IAlive {
 public:
  virtual ~IAlive() = default;
  virtual bool IsAlive() const = 0;
};

}  // namespace orlith
