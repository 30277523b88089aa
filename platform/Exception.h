#pragma once

#include <stdexcept>
#include <string>

namespace kestrova::platform {

// The framework's exception class: the message is 8-bit text (CP932 bytes).
// Failure handlers catch this (and std::exception) and log "Class::Method ERROR:" + message.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Raised by text-to-number and date-time conversions that cannot represent their input.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace kestrova::platform
