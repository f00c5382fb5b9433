// Fuzz target: a message history restored from a save, walked and cut.
#include "text/message_history.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quoril::text::MessageHistory;
    // The input is the newest bytes of the buffer; the rest stays zero.
    std::vector<uint8_t> bytes(MessageHistory::kSize, 0);
    const size_t n = std::min(size, bytes.size());
    std::copy(data + size - n, data + size, bytes.end() - static_cast<std::ptrdiff_t>(n));
    MessageHistory h;
    h.restore(bytes);
    for (bool fine : {false, true}) {
        int p = fine ? -2 : -1;
        for (int i = 0; i < 64; ++i) {
            int q = h.previousPageStart(p, fine);
            h.nextPageStart(q, fine);
            if (q == p)
                break;
            p = q;
        }
        h.countPages(fine);
    }
    h.pageStartBack(3);
    for (auto e = h.entryBefore(MessageHistory::kSize); e; e = h.entryBefore(e->position))
        h.entryAt(e->position + e->size);
    h.cutToPreviousPage();
    h.appendText("after");
    return 0;
}
