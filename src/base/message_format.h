// printf-style formatting of engine messages with typed arguments, so that a
// format holding unexpected conversions can never read the wrong type.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quoril::base {

using FormatArg = std::variant<int64_t, double, std::string_view>;

// Supports the conversions d i u x X o c s f e g and %% with flags, width
// and precision. A conversion whose argument is missing prints nothing for %s
// and 0 for numbers; a number given to %s prints as a decimal and a text given
// to a number conversion prints as 0.
std::string formatMessage(std::string_view format, std::span<const FormatArg> args);

inline std::string formatMessage(std::string_view format, std::initializer_list<FormatArg> args)
{
    return formatMessage(format, std::span<const FormatArg>(args.begin(), args.size()));
}

// Doubles every '%' so that a text can be embedded in a format unchanged.
std::string escapeFormat(std::string_view text);

} // namespace quoril::base
