// The shadow and outline passes of a decoration word.
#pragma once

#include <cstdint>
#include <vector>

namespace quoril::text {

struct MaskPass {
    int dx = 0;
    int dy = 0;
    int32_t colour = 0; // 0x00BBGGRR
};

struct DecorationPlan {
    std::vector<MaskPass> passes; // drawn in order, before the text pass
    int extraWidth = 0;
    int extraHeight = 0;
};

// Bits 24-30 of the word select the mode, bits 0-23 its colour D. Shadows
// lie s = max(1, height / 18) down and w = max(1, height / 9) right; an
// outline is eight passes s around. "FontShadow" and "Fuchidori" switch the
// shadow and the outline of modes 4 to 7.
DecorationPlan planDecoration(int32_t decoration, int height, bool fontShadow, bool outline);

} // namespace quoril::text
