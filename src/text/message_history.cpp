// Packing, walking and cutting of the message history.
#include "text/message_history.h"

#include "base/sjis_text.h"

#include <algorithm>
#include <cstring>

namespace quoril::text {

namespace {

// Keeps texts and commands packed against the end of a fixed buffer, with the size at each entry's
// tail so that it can be walked from newest to oldest. append() shifts everything towards the
// front, so positions taken before it no longer match. entryBefore() finds an entry by its stored
// size and entryAt() checks that it is whole; page search, counting and cutting build on these
// two.
constexpr uint8_t kCommandMarker = 0x5C;
constexpr int kMinEntry = 3;

} // namespace

void MessageHistory::append(std::string_view text, bool command)
{
    text = base::prefixWithin(text, kMaxEntryText);
    // The command "w" takes 5 bytes: 5C 77 00 05 00. The longest entry is 1027 bytes, so the size
    // fits in two bytes.
    const int size = static_cast<int>(text.size()) + (command ? 4 : 3);
    std::memmove(m_bytes.data(), m_bytes.data() + size, kSize - size);
    uint8_t* out = m_bytes.data() + kSize - size;
    if (command)
        *out++ = kCommandMarker;
    std::memcpy(out, text.data(), text.size());
    out += text.size();
    *out++ = 0;
    out[0] = static_cast<uint8_t>(size & 0xFF);
    out[1] = static_cast<uint8_t>(size >> 8);
}

std::optional<MessageHistory::Entry> MessageHistory::entryAt(int position) const
{
    if (position < 0 || position > kSize - kMinEntry)
        return std::nullopt;
    // The terminator lies at position + size - 3 for both kinds of entry.
    const auto* start = m_bytes.data() + position;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(start, 0, kSize - position));
    if (!nul)
        return std::nullopt;
    const int size = static_cast<int>(nul - start) + 3;
    if (position + size > kSize)
        return std::nullopt;
    // A position inside an entry's text fails here: the size counted from it is smaller than the
    // stored one.
    const int stored = m_bytes[position + size - 2] | m_bytes[position + size - 1] << 8;
    if (stored != size)
        return std::nullopt;
    Entry e;
    e.position = position;
    e.size = size;
    e.command = size >= 4 && m_bytes[position] == kCommandMarker;
    const auto* text = reinterpret_cast<const char*>(start) + (e.command ? 1 : 0);
    e.text = std::string_view(text, size - (e.command ? 4 : 3));
    return e;
}

std::optional<MessageHistory::Entry> MessageHistory::entryBefore(int end) const
{
    if (end < kMinEntry || end > kSize)
        return std::nullopt;
    // The zeros of a cleared buffer read as size 0, which ends the walk back.
    const int size = m_bytes[end - 2] | m_bytes[end - 1] << 8;
    if (size < kMinEntry || size > end)
        return std::nullopt;
    auto e = entryAt(end - size);
    if (!e || e->size != size)
        return std::nullopt;
    return e;
}

bool MessageHistory::isCommand(int position, std::string_view name) const
{
    auto e = entryAt(position);
    return e && e->command && e->text == name;
}

bool MessageHistory::isPageStart(int position, bool fine) const
{
    auto e = entryAt(position);
    if (!e || !e->command)
        return false;
    if (e->text == "w")
        return true;
    if (!fine || e->text != "n" || position <= 4)
        return false;
    auto before = entryBefore(position);
    return before && before->command && (before->text == "p" || before->text == "n");
}

int MessageHistory::previousPageStart(int p, bool fine) const
{
    // From a given page start, the search must first pass a text or a "p" entry, so page starts
    // with neither between them are stepped over; from the end, the first page start met counts.
    const bool fromEnd = p < 0;
    int cur = fromEnd ? kSize : p;
    bool passed = false;
    for (;;) {
        auto e = entryBefore(cur);
        if (!e)
            return p;
        if ((passed || fromEnd) && isPageStart(e->position, fine))
            return e->position;
        if (!e->command || e->text == "p")
            passed = true;
        cur = e->position;
    }
}

int MessageHistory::nextPageStart(int p, bool fine) const
{
    if (p == -1)
        p = kSize;
    auto first = entryAt(p);
    if (!first || p + first->size >= kSize)
        return p;
    int cur = p + first->size;
    int result = -1;
    while (cur < kSize) {
        auto e = entryAt(cur);
        if (!e)
            break;
        // The last page start before the first text or "p" wins, the same one previousPageStart()
        // stops at when walking back.
        if (result < 0) {
            if (isPageStart(cur, fine))
                result = cur;
        } else {
            if (!e->command || e->text == "p")
                break;
            if (isPageStart(cur, fine))
                result = cur;
        }
        cur += e->size;
    }
    return result < 0 ? p : result;
}

int MessageHistory::countPages(bool fine) const
{
    int p = fine ? -2 : -1;
    int pages = 0;
    for (;;) {
        int q = previousPageStart(p, fine);
        if (q == p)
            break;
        ++pages;
        p = q;
    }
    return std::max(pages, 1);
}

int MessageHistory::pageStartBack(int n) const
{
    if (n <= 0)
        return kSize;
    int p = -2;
    for (int i = 0; i < n; ++i) {
        int q = previousPageStart(p, true);
        // An unchanged position means there is no older page start; with none at all the result is
        // -2.
        if (q == p)
            break;
        p = q;
    }
    return p;
}

void MessageHistory::cutToPreviousPage()
{
    int q = previousPageStart(-1, false);
    if (q < 0)
        return;
    // With a single page, previousPageStart() returns q itself, and the cut goes to that page's
    // "w".
    int p = previousPageStart(q, false);
    if (!isCommand(p, "w"))
        return;
    // 5 is the size of a "w" entry. With p at 39900, 39905 bytes move up by 95 and the first 95
    // become 0; filling before the move would erase the oldest bytes.
    const int keep = p + 5;
    std::memmove(m_bytes.data() + kSize - keep, m_bytes.data(), keep);
    std::fill(m_bytes.begin(), m_bytes.begin() + (kSize - keep), 0);
}

void MessageHistory::restore(std::span<const uint8_t> bytes)
{
    // Only the length is checked here; entries are checked as they are read.
    if (bytes.size() != kSize) {
        clear();
        return;
    }
    std::copy(bytes.begin(), bytes.end(), m_bytes.begin());
}

} // namespace quoril::text
