// The exception hierarchy of the host framework: one root, a class per kind of failure.
#pragma once
#include <stdexcept>
#include <string>

namespace kel {

class Exception : public std::runtime_error {
 public:
  // what() is read up to the first NUL: one in the message is written as \x00 so nothing is lost.
  explicit Exception(const std::string& message) : std::runtime_error(WithoutNul(message)) {}
  std::string Message() const { return what(); }

 private:
  static std::string WithoutNul(std::string text) {
    for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 4))
      text.replace(at, 1, "\\x00");
    return text;
  }
};

#define KEL_EXCEPTION(Name, Base) \
  class Name : public Base {      \
   public:                        \
    using Base::Base;             \
  }

KEL_EXCEPTION(EConvertError, Exception);
KEL_EXCEPTION(EInvalidCast, Exception);
KEL_EXCEPTION(EComponentError, Exception);
KEL_EXCEPTION(EPropertyError, Exception);
KEL_EXCEPTION(EInOutError, Exception);
KEL_EXCEPTION(EDatabaseError, Exception);
KEL_EXCEPTION(EStringListError, Exception);
KEL_EXCEPTION(EInvalidOperation, Exception);
// A named resource (a bitmap) that the program does not carry.
KEL_EXCEPTION(EResNotFound, EInvalidOperation);
// A step of the scripted user that a person could not have done, or a script that does not fit
// the dialogs that actually appeared.
KEL_EXCEPTION(EScriptError, Exception);

// Bad input in a form file: the message carries the line and column.
class EFormFileError : public Exception {
 public:
  EFormFileError(const std::string& what, int line, int column)
      : Exception("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what),
        Line(line),
        Column(column) {}
  int Line, Column;
};

}  // namespace kel
