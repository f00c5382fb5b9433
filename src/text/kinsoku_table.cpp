// The line-breaking tables and their built-in defaults.
#include "text/kinsoku_table.h"

#include "base/sjis_text.h"
#include "text/text_chars.h"

namespace quoril::text {

namespace {

// Keeps a breaking table as one CP932 string that is searched for a given character, with the
// default tables as views of static literals that stay valid for the whole run.
constexpr size_t kMaxTableBytes = 255;

// ー、。，．」』）？！ ぁぃぅぇぉっゃゅょゎァィゥェォャュョヮヵヶ゛゜ゝゞヽヾ〟・…：；‐ 】〕］｝〉》
constexpr std::string_view kLineStart =
    "\x81\x5B\x81\x41\x81\x42\x81\x43\x81\x44\x81\x76\x81\x78\x81\x6A\x81\x48\x81\x49"
    "\x82\x9F\x82\xA1\x82\xA3\x82\xA5\x82\xA7\x82\xC1\x82\xE1\x82\xE3\x82\xE5\x82\xEC"
    "\x83\x40\x83\x42\x83\x44\x83\x46\x83\x48\x83\x83\x83\x85\x83\x87\x83\x8E\x83\x95\x83\x96"
    "\x81\x4A\x81\x4B\x81\x54\x81\x55\x81\x52\x81\x53"
    "\x87\x81\x81\x45\x81\x63\x81\x46\x81\x47\x81\x5D"
    "\x81\x7A\x81\x6C\x81\x6E\x81\x70\x81\x72\x81\x74";

// 「『（【‘“〔［｛〈《
constexpr std::string_view kLineEnd =
    "\x81\x75\x81\x77\x81\x69\x81\x79\x81\x65\x81\x67\x81\x6B\x81\x6D\x81\x6F\x81\x71\x81\x73";

// 49 and 11 two-byte characters; a lost or doubled escape in the literals stops the build here.
static_assert(kLineStart.size() == 98);
static_assert(kLineEnd.size() == 22);

} // namespace

KinsokuTable::KinsokuTable(std::string_view chars) : m_chars(base::prefixWithin(chars, kMaxTableBytes)) {}

bool KinsokuTable::contains(std::string_view ch) const
{
    // breakLine() passes an empty prev at the start of a line, and that must count as not in the
    // table.
    return !ch.empty() && containsChars(m_chars, ch);
}

std::string_view KinsokuTable::defaultLineStart() { return kLineStart; }
std::string_view KinsokuTable::defaultLineEnd() { return kLineEnd; }

} // namespace quoril::text
