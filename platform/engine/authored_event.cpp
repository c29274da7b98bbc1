/*
 * Runs the authored half of an event: each stored call is resolved by method name at the moment of
 * the invoke, and a failure becomes a log entry instead of reaching the caller. Invoke in the
 * header runs its listeners first and passes whatever one throws to ReportListenerFailure, then
 * hands the arguments to InvokePersistent.
 */
#include "platform/engine/authored_event.h"

#include <exception>

#include "platform/engine/log.h"

namespace engine {

ENGINE_REFLECT_PLAIN(PersistentCall, "Engine.Events.PersistentCall", "Engine.CoreModule") {
  r.Field("target", &PersistentCall::target);
  r.Field("method", &PersistentCall::method);
  r.Field("withArguments", &PersistentCall::withArguments);
}

Object* AuthoredEventBase::GetPersistentTarget(int32_t index) const {
  if (index < 0 || index >= GetPersistentEventCount()) return nullptr;
  return calls_[static_cast<size_t>(index)].target.Get();
}

std::string AuthoredEventBase::GetPersistentMethodName(int32_t index) const {
  if (index < 0 || index >= GetPersistentEventCount()) return {};
  return calls_[static_cast<size_t>(index)].method;
}

void AuthoredEventBase::InvokePersistent(std::span<const Value> args) const {
  // A copy: a call may change this event's list.
  const std::vector<PersistentCall> calls = calls_;
  for (const PersistentCall& call : calls) {
    // Read afresh for each call, so a target destroyed by an earlier call in the same pass is
    // skipped.
    Object* target = call.target.Get();
    if (!target || call.method.empty()) continue;
    // An empty span makes the lookup accept only parameterless overloads, whatever the event
    // carries.
    std::span<const Value> passed = call.withArguments ? args : std::span<const Value>();
    CallResult result = InvokeMethod(*target, call.method, passed);
    if (result.ok()) continue;
    std::string what = std::string(target->GetType().Name()) + "." + call.method + " on \"" + target->name() + "\"";
    if (result.error.code == ReflectError::Invoked) {
      Log::Exception("authored call " + what + " threw: " + result.error.message);
    } else {
      Log::Error("authored call " + what + " failed: " + result.error.ToString());
    }
  }
}

// Rethrows only to recover the exception's type. `failure` must not be null, which holds when it
// is taken inside a catch block.
void AuthoredEventBase::ReportListenerFailure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Error("an event listener threw a non-standard exception");
  }
}

}  // namespace engine
