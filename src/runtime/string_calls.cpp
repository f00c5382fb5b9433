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
    // A double-byte character is read whole, so its second byte is never tested on its own as a
    // letter, "*" or "?".
    size_t n = base::charLength(text, i);
    int32_t u;
    if (n == 2) {
        // The first byte goes into the high half and the second is kept unfolded: bytes 0x83 0x41
        // give 0x8341, although 0x41 alone is "A".
        u = (static_cast<unsigned char>(text[i]) << 8) | static_cast<unsigned char>(text[i + 1]);
    } else {
        char ch = text[i];
        // The cast keeps bytes above 127 from turning negative where char is signed; byte 0xFF
        // would otherwise be -1, the end mark.
        u = static_cast<unsigned char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    }
    i += n;
    return u;
}

// Holds no state, so one object serves all the calls. Each handler leaves exactly one result, as
// the dispatcher expects of the ordinary calls they are bound as.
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
        // Scripts count characters but substr counts bytes and throws past the end, so the offset
        // must not exceed the text's size even for a large start.
        size_t from = byteOffsetOfChar(text, static_cast<size_t>(start));
        std::string_view rest = text.substr(from);
        // The second offset is measured within rest, not text: "abcdef" with start 2 and count 3
        // gives rest "cdef" and the result "cde".
        c.returnText(rest.substr(0, byteOffsetOfChar(rest, static_cast<size_t>(count))));
    }

    void left(CallContext& c)
    {
        std::string_view text = c.argText(1);
        // Without the clamp a count of -1 would become a huge size_t in the cast below and ask for
        // the whole text instead of "".
        int32_t count = std::max(c.argInt(2), 0);
        c.returnText(text.substr(0, byteOffsetOfChar(text, static_cast<size_t>(count))));
    }

    void right(CallContext& c)
    {
        std::string_view text = c.argText(1);
        int64_t count = std::max(c.argInt(2), 0);
        int64_t total = static_cast<int64_t>(charCount(text));
        // Characters to pass over before the result: 5 in the text and 2 wanted skip 3. Asking for
        // 9 gives -4, clamped to 0, so the whole text is returned.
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

    // Scripts get -1 for a match, not 1.
    void wildcard(CallContext& c) { c.returnInt(wildcardMatch(c.argText(1), c.argText(2)) ? -1 : 0); }

    void countFields(CallContext& c) { c.returnInt(fieldCount(c.argText(1))); }
    // Field numbers start at 0, so the last one is countFields less 1: "a,b,c" has 3 fields and
    // field 2 is "c".
    void field(CallContext& c) { c.returnText(fieldAt(c.argText(1), c.argInt(2))); }
};

} // namespace

bool wildcardMatch(std::string_view a, std::string_view b)
{
    // Each text has its own byte offset, because characters at the same position may differ in
    // length.
    size_t i = 0, j = 0;
    while (true) {
        int32_t ua = unitAt(a, i);
        int32_t ub = unitAt(b, j);
        // Tested before the ends, so "abc" matches "abc*": in the fourth round one side is -1 and
        // the other "*". Whatever follows the "*" is not compared, so "a*z" matches "abc" too.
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
    // The runtime takes ownership first, since the table keeps only the raw pointer.
    auto* calls = runtime.adoptCallArea(std::make_unique<StringCalls>());
    // Each bind below throws a BindError if the list gives the call to another owner or it is
    // already bound.
    SyscallBinder binder(table, SyscallOwner::General);
    binder.bind<&StringCalls::middle>(sys::text_middle, calls);
    binder.bind<&StringCalls::left>(sys::text_left, calls);
    binder.bind<&StringCalls::right>(sys::text_right, calls);
    binder.bind<&StringCalls::compare>(sys::text_compare, calls);
    binder.bind<&StringCalls::compareNoCase>(sys::text_compare_no_case, calls);
    binder.bind<&StringCalls::length>(sys::text_length, calls);
    binder.bind<&StringCalls::fromNumber>(sys::int_to_text, calls);
    binder.bind<&StringCalls::toNumber>(sys::text_to_int, calls);
    binder.bind<&StringCalls::lower>(sys::text_lower, calls);
    binder.bind<&StringCalls::upper>(sys::text_upper, calls);
    binder.bind<&StringCalls::find>(sys::text_find, calls);
    binder.bind<&StringCalls::wildcard>(sys::text_wildcard_match, calls);
    binder.bind<&StringCalls::countFields>(sys::field_count, calls);
    binder.bind<&StringCalls::field>(sys::field_at, calls);
}

} // namespace quoril::runtime
