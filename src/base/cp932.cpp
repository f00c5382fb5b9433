// CP932 <-> UTF-8 through iconv, with replacement instead of failure.
#include "base/cp932.h"

#include <cerrno>
#include <iconv.h>

namespace quoril::base {

namespace {

// What takes the place of an unconvertible sequence, and how many input
// bytes it stands for.
struct Replacement {
    std::string_view text;
    size_t length;
};

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as possible; an unconvertible sequence is replaced as
    // `replace(at, left)` says. `exact` is cleared when anything was.
    template <typename Replace>
    std::string run(std::string_view input, Replace replace, bool& exact)
    {
        std::string out;
        out.reserve(input.size() * 3 / 2 + 8);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            size_t r = iconv(m_cd, &in, &inLeft, &o, &oLeft);
            out.append(buffer, o - buffer);
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG)
                    continue;
                // EILSEQ or EINVAL: an invalid or truncated sequence.
                Replacement rep = replace(reinterpret_cast<const unsigned char*>(in), inLeft);
                out.append(rep.text);
                in += rep.length;
                inLeft -= rep.length;
                exact = false;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t m_cd;
};

// The length of the well-formed UTF-8 sequence at p (overlong forms,
// surrogates and values past U+10FFFF are not), 0 when there is none.
size_t utf8SequenceLength(const unsigned char* p, size_t left)
{
    const unsigned char c = p[0];
    size_t n;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        n = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        n = 4;
    else
        return 0;
    if (n > left)
        return 0;
    for (size_t i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
        (c == 0xF4 && p[1] > 0x8F))
        return 0;
    return n;
}

constexpr bool isTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

} // namespace

std::string cp932ToUtf8(std::string_view cp932)
{
    bool exact = true;
    return cp932ToUtf8(cp932, exact);
}

std::string cp932ToUtf8(std::string_view cp932, bool& exact)
{
    exact = true;
    Converter conv("UTF-8", "CP932");
    if (!conv.ok())
        return std::string(cp932);
    // A lead byte stands for two bytes only with a trail byte after it; a
    // lone one is replaced alone, and the byte after it converts itself.
    return conv.run(
        cp932,
        [](const unsigned char* p, size_t left) {
            return Replacement {"\xEF\xBF\xBD", (isLeadByte(p[0]) && left >= 2 && isTrailByte(p[1])) ? 2u : 1u};
        },
        exact);
}

std::string utf8ToCp932(std::string_view utf8)
{
    bool exact = true;
    return utf8ToCp932(utf8, exact);
}

std::string utf8ToCp932(std::string_view utf8, bool& exact)
{
    exact = true;
    Converter conv("CP932", "UTF-8");
    if (!conv.ok())
        return std::string(utf8);
    // A well-formed character CP932 lacks becomes "?"; a byte that starts no
    // well-formed sequence is kept as it is, and only that byte is consumed.
    return conv.run(
        utf8,
        [](const unsigned char* p, size_t left) {
            size_t n = utf8SequenceLength(p, left);
            return n ? Replacement {"?", n} : Replacement {std::string_view(reinterpret_cast<const char*>(p), 1), 1};
        },
        exact);
}

} // namespace quoril::base
