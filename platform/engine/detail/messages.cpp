#include "platform/engine/detail/messages.h"

#include <string>

#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/value.h"

namespace engine::detail {

CallResult CallMethod(Object& target, std::string_view method, const Value* arg, const char* what) {
  // A method that takes the argument first; one without parameters also receives
  // the message (the argument is dropped), as scripts expect of messages.
  engine::CallResult r;
  bool tried = false;
  if (arg) {
    r = InvokeMethod(target, method, std::span<const Value>(arg, 1));
    tried = r.error.code != ReflectError::WrongValueType;
  }
  if (!tried) r = InvokeMethod(target, method, std::span<const Value>());
  if (!arg && r.error.code == ReflectError::WrongValueType) {
    Value none;
    r = InvokeMethod(target, method, std::span<const Value>(&none, 1));
  }
  switch (r.error.code) {
    case ReflectError::None: return CallResult::Called;
    case ReflectError::Missing:
    case ReflectError::WrongValueType: return CallResult::Missing;
    default:
      Log::Exception(r.error.message.empty() ? r.error.ToString() : r.error.message,
                     std::string("  at ") + what + " " + std::string(method) + " of " + target.ToString());
      return CallResult::Failed;
  }
}

}  // namespace engine::detail
