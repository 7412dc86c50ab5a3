// The parameter error family and its message texts.
//
// Catching EParameterError catches every kind below. None adds fields: the
// message says everything.
#pragma once

#include "framework/Exception.h"

#include <string>
#include <string_view>

namespace framework
{

class EParameterError : public Exception
{
  public:
    using Exception::Exception;
};

// A value outside MinValue..MaxValue; an invalid range.
class EParamRangeError : public EParameterError
{
  public:
    using EParameterError::EParameterError;
};

// Text that cannot be turned into the parameter's value.
class EParamConvertError : public EParameterError
{
  public:
    using EParameterError::EParameterError;
};

// A list index out of range, an unknown item text or mnemonic, an item value
// that no item has.
class EParamListError : public EParameterError
{
  public:
    using EParameterError::EParameterError;
};

// A remote command with a wrong number of arguments.
class EParamCountError : public EParameterError
{
  public:
    using EParameterError::EParameterError;
};

// Message templates (title first).
inline constexpr std::string_view SParamOutOfRange = "%s: the specified value %s is out of range";
inline constexpr std::string_view SParamInvalidRange = "%s: The specified range (%d, %d) is invalid";
inline constexpr std::string_view SParamInvalidValue = "%s: invalid value \"%s\"";
inline constexpr std::string_view SParamInvalidCount = "Invalid parameter count";

inline std::string OutOfRangeMessage(std::string_view title, std::string_view value)
{
    return FormatStr(SParamOutOfRange, {title, value});
}

inline std::string InvalidRangeMessage(std::string_view title, std::string_view min, std::string_view max)
{
    return FormatStr(SParamInvalidRange, {title, min, max});
}

inline std::string InvalidValueMessage(std::string_view title, std::string_view text)
{
    return FormatStr(SParamInvalidValue, {title, text});
}

} // namespace framework
