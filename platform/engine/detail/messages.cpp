#include "platform/engine/detail/messages.h"

namespace engine::detail {

CallResult CallMethod(Object&, std::string_view, const Value*, const char*) { return CallResult::Missing; }

}  // namespace engine::detail
