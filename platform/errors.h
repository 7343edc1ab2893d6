#pragma once

#include <exception>
#include <string>
#include <utility>

namespace horavane {

// The error classes every layer raises. Each carries the message the user
// sees in the standard error box; nothing in the program adds to it.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& message() const noexcept { return m_message; }

private:
    std::string m_message;
};

// Failures of the socket layer and the daytime query.
class ESockError : public Exception {
public:
    using Exception::Exception;
};

// A text that does not read as a number.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A value outside the range its holder allows ("Range check error").
class ERangeError : public Exception {
public:
    using Exception::Exception;
    ERangeError() : Exception("Range check error") {}
};

// Failures of the settings store.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

} // namespace horavane
