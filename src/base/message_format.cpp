// Typed printf-style formatting.
#include "base/message_format.h"

#include <cstdio>

namespace quoril::base {

namespace {

// A double is cut toward zero, so 2.9 gives 2. A text or a missing argument gives 0.
int64_t asInteger(const FormatArg* a)
{
    if (!a)
        return 0;
    if (auto i = std::get_if<int64_t>(a))
        return *i;
    if (auto d = std::get_if<double>(a))
        return static_cast<int64_t>(*d);
    return 0;
}

// Mirrors asInteger() for the floating conversions: an integer is widened, and a text or a missing
// argument gives 0.
double asDouble(const FormatArg* a)
{
    if (!a)
        return 0;
    if (auto d = std::get_if<double>(a))
        return *d;
    if (auto i = std::get_if<int64_t>(a))
        return static_cast<double>(*i);
    return 0;
}

} // namespace

std::string formatMessage(std::string_view format, std::span<const FormatArg> args)
{
    std::string out;
    size_t next = 0;
    // Hands out the arguments in order, then nullptr once they run out. Only recognised
    // conversions call it, so "%%" or an unknown letter does not shift the arguments that follow.
    auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };
    // Walking byte by byte cannot split a character: '%' is 0x25, and neither CP932 trail bytes
    // nor UTF-8 continuation bytes go that low.
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        // Remembers where the '%' stands, so an unfinished or unknown conversion can be copied out
        // as written.
        size_t start = i++;
        if (i < format.size() && format[i] == '%') {
            out.push_back('%');
            continue;
        }
        // The specification is rebuilt from flags, digits and a dot, and the length modifier is
        // added below. What snprintf reads therefore matches the type passed to it, whatever the
        // format said. A '*' is not accepted here and ends in the default branch without taking an
        // argument.
        std::string conversion = "%";
        while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
            conversion.push_back(format[i++]);
        while (i < format.size() && format[i] >= '0' && format[i] <= '9' && conversion.size() < 12)
            conversion.push_back(format[i++]);
        if (i < format.size() && format[i] == '.') {
            conversion.push_back(format[i++]);
            while (i < format.size() && format[i] >= '0' && format[i] <= '9' && conversion.size() < 20)
                conversion.push_back(format[i++]);
        }
        while (i < format.size() && (format[i] == 'l' || format[i] == 'h'))
            ++i; // length modifiers carry no meaning with typed arguments
        // The format ended inside a conversion, so "50%" keeps its final '%'.
        if (i >= format.size()) {
            out.append(format.substr(start));
            break;
        }
        char conv = format[i];
        char buffer[128];
        const FormatArg* a = nullptr;
        switch (conv) {
        case 'd':
        case 'i':
            a = take();
            conversion += "lld";
            std::snprintf(buffer, sizeof buffer, conversion.c_str(), static_cast<long long>(asInteger(a)));
            out += buffer;
            break;
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            a = take();
            conversion += "ll";
            conversion.push_back(conv);
            // 32-bit engine values print as unsigned 32-bit, as a C int would.
            int64_t v = asInteger(a);
            // An argument of -1 prints as 4294967295 with %u and ffffffff with %x. Negative values
            // below INT32_MIN keep all 64 bits.
            unsigned long long u = (v < 0 && v >= INT32_MIN) ? static_cast<uint32_t>(v) : static_cast<unsigned long long>(v);
            std::snprintf(buffer, sizeof buffer, conversion.c_str(), u);
            out += buffer;
            break;
        }
        // Appends exactly one byte, the low eight bits of the number; flags, width and precision
        // have no effect.
        case 'c':
            a = take();
            out.push_back(static_cast<char>(asInteger(a)));
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            a = take();
            conversion.push_back(conv);
            std::snprintf(buffer, sizeof buffer, conversion.c_str(), asDouble(a));
            out += buffer;
            break;
        case 's': {
            a = take();
            // A missing text prints nothing at all, not even the padding of a width.
            if (!a)
                break;
            if (auto s = std::get_if<std::string_view>(a)) {
                // Width and precision for texts are applied by hand.
                size_t precision = std::string::npos;
                size_t width = 0;
                bool left = conversion.find('-') != std::string::npos;
                size_t dot = conversion.find('.');
                // Takes what lies between '%' and the dot, flags included; the loop below skips
                // the flags that are not digits. "%-8.3s" with "abcdef" gives width 8 and
                // precision 3, so "abc" and five blanks. Both count bytes.
                std::string widthText = conversion.substr(1, dot == std::string::npos ? std::string::npos : dot - 1);
                for (char w : widthText)
                    if (w >= '0' && w <= '9')
                        width = width * 10 + (w - '0');
                // A dot without digits reads as precision 0 and prints no text, as in C.
                if (dot != std::string::npos)
                    precision = std::strtoul(conversion.c_str() + dot + 1, nullptr, 10);
                std::string_view text = s->substr(0, precision);
                if (!left && text.size() < width)
                    out.append(width - text.size(), ' ');
                out.append(text);
                if (left && text.size() < width)
                    out.append(width - text.size(), ' ');
            } else {
                // Width and precision are not applied to a number here, and a double loses its
                // fraction: 2.9 prints "2".
                out += std::to_string(asInteger(a));
            }
            break;
        }
        default:
            // An unknown letter is copied with everything from its '%' on, and no argument is used
            // up.
            out.append(format.substr(start, i - start + 1));
            break;
        }
    }
    return out;
}

// The "%%" branch of formatMessage() undoes this: "50%" becomes "50%%" and prints as "50%" again.
std::string escapeFormat(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out.push_back(c);
        if (c == '%')
            out.push_back('%');
    }
    return out;
}

} // namespace quoril::base
