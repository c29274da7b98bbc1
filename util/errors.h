// util/errors.h
#pragma once
// The errors the library raises for misuse and for the few format faults that
// callers must see as errors (a bad \u escape, JSON nested too deeply). Outside
// input otherwise never raises: it is logged and gives an absent result. Each error
// carries its fixed message and the name of the parameter it is about, so bindings
// can pass the message on unchanged.

#include <stdexcept>
#include <string>

namespace zorv::util {

enum class ErrorKind {
  Argument,            // a bad argument value ("adding duplicate")
  ArgumentNull,        // a required argument was absent; param() names it
  ArgumentOutOfRange,  // param() names the argument
  InvalidOperation,    // e.g. a collection changed under an enumerator
  NotSupported,
  Format,              // text that cannot be read as the form asked for
  StackOverflow,       // nesting beyond a fixed limit
  InvalidCast,
};

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, std::string message, std::string param = {})
      : std::runtime_error(std::move(message)), kind_(kind), param_(std::move(param)) {}
  ErrorKind kind() const { return kind_; }
  // The argument the error is about, when there is one.
  const std::string& param() const { return param_; }

 private:
  ErrorKind kind_;
  std::string param_;
};

// Makers; the message of the two parameter forms names the parameter.
inline Error ArgumentError(std::string message, std::string param = {}) {
  return Error(ErrorKind::Argument, std::move(message), std::move(param));
}
inline Error ArgumentNullError(std::string param) {
  return Error(ErrorKind::ArgumentNull, "Value cannot be null. (Parameter '" + param + "')", param);
}
inline Error ArgumentOutOfRangeError(std::string param) {
  return Error(ErrorKind::ArgumentOutOfRange,
               "Specified argument was out of the range of valid values. (Parameter '" + param + "')",
               param);
}
inline Error InvalidOperationError(std::string message) {
  return Error(ErrorKind::InvalidOperation, std::move(message));
}
inline Error NotSupportedError(std::string message = "Specified method is not supported.") {
  return Error(ErrorKind::NotSupported, std::move(message));
}
inline Error FormatError(std::string message) { return Error(ErrorKind::Format, std::move(message)); }
inline Error StackOverflowError(std::string message) {
  return Error(ErrorKind::StackOverflow, std::move(message));
}
inline Error InvalidCastError(std::string message) {
  return Error(ErrorKind::InvalidCast, std::move(message));
}

}  // namespace zorv::util
