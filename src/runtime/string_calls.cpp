// Shift-JIS aware string functions of scripts.
#include "runtime/string_calls.h"

#include "base/cp932.h"
#include "base/sjis_text.h"
#include "runtime/call_context.h"
#include "runtime/script_runtime.h"
#include "runtime/text_fields.h"

#include <algorithm>
#include <string>

namespace quoril::runtime {

namespace {

using base::byteOffsetOfChar;
using base::charCount;

// The character at text[i] as one comparable unit (folded to lower case for
// single-byte letters), or -1 at the end.
int32_t unitAt(std::string_view text, size_t& i)
{
    if (i >= text.size())
        return -1;
    size_t n = base::charLength(text, i);
    int32_t u;
    if (n == 2) {
        u = (static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]);
    } else {
        char ch = text[i];
        u = static_cast<unsigned char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    }
    i += n;
    return u;
}

class StringCalls final : public CallArea {
public:
    // text, start, count: count characters from character start. A negative
    // start counts from the first character; a count below 1 gives "".
    void middle(CallContext& c)
    {
        std::string_view text = c.argText(1);
        int32_t start = std::max(c.argInt(2), 0);
        int32_t count = c.argInt(3);
        if (count <= 0) {
            c.returnText("");
            return;
        }
        size_t from = byteOffsetOfChar(text, static_cast<size_t>(start));
        std::string_view rest = text.substr(from);
        c.returnText(rest.substr(0, byteOffsetOfChar(rest, static_cast<size_t>(count))));
    }

    void left(CallContext& c)
    {
        std::string_view text = c.argText(1);
        int32_t count = std::max(c.argInt(2), 0);
        c.returnText(text.substr(0, byteOffsetOfChar(text, static_cast<size_t>(count))));
    }

    void right(CallContext& c)
    {
        std::string_view text = c.argText(1);
        int64_t count = std::max(c.argInt(2), 0);
        int64_t total = static_cast<int64_t>(charCount(text));
        int64_t skip = std::max<int64_t>(total - count, 0);
        c.returnText(text.substr(byteOffsetOfChar(text, static_cast<size_t>(skip))));
    }

    // b compared with a: negative when b sorts before a.
    void compare(CallContext& c) { c.returnInt(base::compareText(c.argText(2), c.argText(1))); }
    void compareNoCase(CallContext& c) { c.returnInt(base::compareTextNoCase(c.argText(2), c.argText(1))); }

    void length(CallContext& c) { c.returnInt(static_cast<int32_t>(charCount(c.argText(1)))); }

    void fromNumber(CallContext& c) { c.returnText(std::to_string(c.argInt(1))); }
    void toNumber(CallContext& c) { c.returnInt(decimalValue(c.argText(1))); }

    void lower(CallContext& c) { c.returnText(base::toLowerAscii(c.argText(1))); }
    void upper(CallContext& c) { c.returnText(base::toUpperAscii(c.argText(1))); }

    void find(CallContext& c)
    {
        c.returnInt(static_cast<int32_t>(base::findTextNoCase(c.argText(1), c.argText(2))));
    }

    void wildcard(CallContext& c) { c.returnInt(wildcardMatch(c.argText(1), c.argText(2)) ? -1 : 0); }

    void countFields(CallContext& c) { c.returnInt(fieldCount(c.argText(1))); }
    void field(CallContext& c) { c.returnText(fieldAt(c.argText(1), c.argInt(2))); }
};

} // namespace

bool wildcardMatch(std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    while (true) {
        int32_t ua = unitAt(a, i);
        int32_t ub = unitAt(b, j);
        if (ua == '*' || ub == '*')
            return true;
        if (ua < 0 && ub < 0)
            return true;
        // "?" stands for one character, never for the end of a text.
        if (ua < 0 || ub < 0)
            return false;
        if (ua == '?' || ub == '?')
            continue;
        if (ua != ub)
            return false;
    }
}

void registerStringCalls(SyscallTable& table, ScriptRuntime& runtime)
{
    auto* calls = runtime.adoptCallArea(std::make_unique<StringCalls>());
    table.bind<&StringCalls::middle>(0x8AEF9167, calls);
    table.bind<&StringCalls::left>(0x06906970, calls);
    table.bind<&StringCalls::right>(0x25401A1F, calls);
    table.bind<&StringCalls::compare>(0x5C823701, calls);
    table.bind<&StringCalls::compareNoCase>(0x45815F6D, calls);
    table.bind<&StringCalls::length>(0xB0C8F550, calls);
    table.bind<&StringCalls::fromNumber>(0x6F769889, calls);
    table.bind<&StringCalls::toNumber>(0x109CA5DB, calls);
    table.bind<&StringCalls::lower>(0xAD74D9AC, calls);
    table.bind<&StringCalls::upper>(0x266A3C79, calls);
    table.bind<&StringCalls::find>(0x69DB4512, calls);
    table.bind<&StringCalls::wildcard>(0x4F62152A, calls);
    table.bind<&StringCalls::countFields>(0x00D696CC, calls);
    table.bind<&StringCalls::field>(0x3FE05B39, calls);
}

} // namespace quoril::runtime
