// Character-safe buffer cuts.
#include "config/text_cut.h"

#include "base/sjis_text.h"

namespace quoril::config {

// Leaves one byte for the terminator; size 0 returns early because subtracting 1 would wrap.
std::string cutText(std::string_view text, size_t bufferSize)
{
    if (bufferSize == 0)
        return std::string(text);
    return std::string(base::prefixWithin(text, bufferSize - 1));
}

} // namespace quoril::config
