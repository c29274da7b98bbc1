// platform/engine/detail/messages.h
#pragma once
// Calls of methods by name on components, through the reflection registry: the
// delayed calls (Invoke) and the messages (SendMessage). Main thread only.

#include <string_view>

namespace engine {
class Object;
class Value;
}  // namespace engine

namespace engine::detail {

enum class CallResult { Called, Missing, Failed };

// Calls `method` on `target` with no argument, or with `arg` when the method takes
// one. A throwing method is logged as the frame loop logs hooks (`what` names the
// caller) and reported as Failed; Missing means no method of that name fits.
CallResult CallMethod(Object& target, std::string_view method, const Value* arg, const char* what);

}  // namespace engine::detail
