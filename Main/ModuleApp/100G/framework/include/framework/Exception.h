// The plug-in's exception base and the run time's general errors.
//
// Inside a plug-in, failures are exceptions derived from Exception; the
// operation that the operator or the manager started catches them where it
// ends and shows Message(). None of them ever leaves the plug-in.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace framework
{

class Exception : public std::exception
{
  public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    const std::string &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FMessage.c_str(); }

  private:
    std::string FMessage;
};

// A text that cannot be turned into the number or value asked for.
class EConvertError : public Exception
{
  public:
    using Exception::Exception;
};

// A list position outside the list: "List index out of bounds (%d)".
class EListError : public Exception
{
  public:
    using Exception::Exception;
};

// Fills a message template: each "%s" or "%d" takes the next argument, in
// order ("%%" is a single "%"); a placeholder without an argument stays empty.
// The arguments are inserted as they are, never read as templates.
std::string FormatStr(std::string_view format, std::initializer_list<std::string_view> args);

// "List index out of bounds (%d)" for `index`.
[[noreturn]] void ThrowListIndexError(long long index);

} // namespace framework
