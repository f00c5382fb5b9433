// The per-pixel operations of outline compositing.
#include "graphics/outline_copy.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quoril::graphics {

// Builds each destination pixel from the source pixel, the old destination pixel and the entry
// that the table page's byte selects. Each source row is first copied into buffers, then the
// operation in the entry's top byte picks the branch that writes colour and, where both pages have
// alpha, the alpha byte. The row order and the buffers together let source and destination
// overlap.
void outlineCopy(const Page& src, Rect s, const Page& table, Page& dst, Rect d, std::span<const int32_t> entries)
{
    const Page* srcAlpha = src.alphaPage;
    Page* dstAlpha = dst.alphaPage;
    const bool alpha = srcAlpha && dstAlpha;
    // Rows are read aside first, so a page composed onto itself reads what it
    // held before the call.
    std::vector<uint8_t> colourRow(static_cast<size_t>(s.w) * 3), alphaRow(static_cast<size_t>(s.w));
    // Moving up, rows go top first, otherwise bottom first, so no source row is overwritten before
    // it is read. With d.y = s.y + 1, writing row 0 first would destroy source row 1.
    const bool topDown = d.y < s.y;
    for (int32_t k = 0; k < s.h; ++k) {
        int32_t i = topDown ? k : s.h - 1 - k;
        std::memcpy(colourRow.data(), src.at(s.x, s.y + i), colourRow.size());
        if (alpha)
            std::memcpy(alphaRow.data(), srcAlpha->at(s.x, s.y + i), alphaRow.size());
        const uint8_t* selector = table.at(s.x, s.y + i);
        uint8_t* dp = dst.at(d.x, d.y + i);
        uint8_t* da = alpha ? dstAlpha->at(d.x, d.y + i) : nullptr;
        for (int32_t x = 0; x < s.w; ++x, dp += 3) {
            // Unsigned, so that the shift yields 0 to 255 even for a negative entry.
            const uint32_t e = static_cast<uint32_t>(entries[selector[x]]);
            const int o = static_cast<int>(e >> 24);
            const int A = o & 15;
            const int B = o & 0x30;
            const int K[3] = {int(e >> 16 & 0xFF), int(e >> 8 & 0xFF), int(e & 0xFF)};
            const uint8_t* sp = &colourRow[3 * static_cast<size_t>(x)];
            const int sa = alpha ? alphaRow[x] : 0;
            bool takeAlpha = false;
            if (o == 0) {
                std::memcpy(dp, sp, 3);
                takeAlpha = true;
            } else if (o < 64) {
                // Leaves the alpha alone as well, since the step after the branches is skipped.
                if (B == 48)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    // A is the weight of the old destination: A = 5, D = 30, S = 60 gives (150 +
                    // 600) / 15 = 50.
                    if (B == 0)
                        dp[c] = static_cast<uint8_t>((A * dp[c] + (15 - A) * sp[c]) / 15);
                    else if (B == 16)
                        dp[c] = static_cast<uint8_t>(std::min(255, sp[c] + K[c]));
                    else
                        dp[c] = static_cast<uint8_t>(std::max(0, sp[c] - K[c]));
                }
                takeAlpha = true;
            } else if (o < 128) {
                // The loop condition also selects the operation: with B 0 or 48 it runs zero
                // times.
                for (int c = 0; c < 3 && (B == 16 || B == 32); ++c)
                    dp[c] = static_cast<uint8_t>(B == 16 ? std::min(255, dp[c] + K[c]) : std::max(0, dp[c] - K[c]));
            } else if (o < 192) {
                for (int c = 0; c < 3; ++c)
                    dp[c] = static_cast<uint8_t>(K[c]);
                // 128 needs its own case, as its A is 0 and the minimum would always be 0.
                // Operation 136 has A = 8 and caps alpha at 136.
                if (da)
                    da[x] = static_cast<uint8_t>(o == 128 ? (da[x] * sa) >> 8 : std::min({int(da[x]), sa, 17 * A}));
            }
            if (takeAlpha && da)
                da[x] = static_cast<uint8_t>(sa);
        }
    }
}

} // namespace quoril::graphics
