// CP932 <-> UTF-8 through iconv, with replacement instead of failure.
#include "base/cp932.h"

#include <cerrno>
#include <iconv.h>

namespace quoril::base {

namespace {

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

    // Converts as much as possible; on an unconvertible sequence appends
    // `replacement` and skips `skip(in)` bytes.
    template <typename Skip>
    std::string run(std::string_view input, std::string_view replacement, Skip skip)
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
                out.append(replacement);
                size_t n = skip(reinterpret_cast<const unsigned char*>(in), inLeft);
                in += n;
                inLeft -= n;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t m_cd;
};

size_t utf8SequenceLength(const unsigned char* p, size_t left)
{
    size_t n = 1;
    if (p[0] >= 0xF0)
        n = 4;
    else if (p[0] >= 0xE0)
        n = 3;
    else if (p[0] >= 0xC0)
        n = 2;
    return n <= left ? n : left;
}

} // namespace

std::string cp932ToUtf8(std::string_view cp932)
{
    Converter conv("UTF-8", "CP932");
    if (!conv.ok())
        return std::string(cp932);
    return conv.run(cp932, "\xEF\xBF\xBD", [](const unsigned char* p, size_t left) -> size_t {
        return (isLeadByte(p[0]) && left >= 2) ? 2 : 1;
    });
}

std::string utf8ToCp932(std::string_view utf8)
{
    Converter conv("CP932", "UTF-8");
    if (!conv.ok())
        return std::string(utf8);
    return conv.run(utf8, "?", utf8SequenceLength);
}

} // namespace quoril::base
