// platform/engine/not_implemented.h
#pragma once
// NotImplementedError: thrown by a member that a component kind does not support
// (a setter of a resource the kind cannot take). Callers that apply resources to
// many kinds catch it by its exact type and go on; every other failure is a fault.

#include <stdexcept>

namespace engine {

class NotImplementedError : public std::logic_error {
 public:
  NotImplementedError() : std::logic_error("The method or operation is not implemented.") {}
  using std::logic_error::logic_error;
};

}  // namespace engine
