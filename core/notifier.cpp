#include "core/notifier.h"

#include "platform/engine/log.h"

namespace orlith::detail {

void NotifierCore::WarnNullFunc() { engine::Log::Warning("Notifier.On func is null"); }
void NotifierCore::WarnEmptyEvent() { engine::Log::Warning("Notifier.On evt is null or empty"); }
void NotifierCore::WarnInvalidTarget() { engine::Log::Warning("Notifier.On Delegate.Target invalid"); }
void NotifierCore::ErrorBadHead() { engine::Log::Error("Notifier try remove handle head is invalid"); }

void NotifierCore::WarnForeignFunc(const CallbackBase& del, std::string_view evt) {
  engine::Log::Warning("notify func " + std::string(del.Describe()) + " dose not belong the evt " + std::string(evt));
}

void NotifierCore::LogListenerFailure(const std::exception* e) {
  if (e) {
    engine::Log::Exception(*e);
  } else {
    engine::Log::Exception("Notifier: a listener threw a non-standard exception");
  }
}

}  // namespace orlith::detail
