#pragma once

#include <stdexcept>
#include <string>

namespace rtl {

// Every failure the calculator reports is an Exception; the application's
// default exception display shows its message. The message is kept whole:
// a field's text may hold a NUL, which what() would cut at.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string &message)
      : std::runtime_error(message), message_(message) {}
  const std::string &Message() const { return message_; }

private:
  std::string message_;
};

class EConvertError : public Exception {
public:
  using Exception::Exception;
};

class EMathError : public Exception {
public:
  using Exception::Exception;
};

class EInvalidOp : public EMathError {
public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EZeroDivide : public EMathError {
public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EOverflow : public EMathError {
public:
  EOverflow() : EMathError("Floating point overflow") {}
};

} // namespace rtl
