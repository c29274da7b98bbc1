// platform/toolkit/global_press.cpp
#include "platform/toolkit/global_press.h"

#include <exception>

#include "platform/engine/log.h"

namespace toolkit {

GlobalPressEvent& OnGlobalPress() {
  static GlobalPressEvent event;
  return event;
}

void RaiseGlobalPress(engine::GameObject* pressed, bool isPressed) {
  OnGlobalPress().RaiseEach(
      [](std::exception_ptr failure) {
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          engine::Log::Exception(e);
        } catch (...) {
          // Not ours to swallow (a script runtime unwinding): let it go on to its catcher.
          throw;
        }
      },
      pressed, isPressed);
}

}  // namespace toolkit
