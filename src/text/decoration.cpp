// Decoration passes by mode.
#include "text/decoration.h"

#include <algorithm>

namespace quoril::text {

namespace {

// Appends to the passes already there, so the caller's order decides whether a shadow is drawn
// before or after the outline.
void addOutline(std::vector<MaskPass>& out, int s, int32_t colour)
{
    const int offsets[8][2] = {{s, s}, {-s, s}, {s, -s}, {-s, -s}, {s, 0}, {-s, 0}, {0, -s}, {0, s}};
    for (const auto& o : offsets)
        out.push_back({o[0], o[1], colour});
}

} // namespace

DecorationPlan planDecoration(int32_t decoration, int height, bool fontShadow, bool outline)
{
    DecorationPlan plan;
    // Height 36 gives s = 2 and w = 4; the floor of 1 keeps small fonts from losing their offset.
    const int s = std::max(1, height / 18);
    const int w = std::max(1, height / 9);
    const int32_t d = decoration & 0xFFFFFF;
    // The mask drops bit 31, so a top byte of 0x83 still means mode 3.
    const int mode = (static_cast<uint32_t>(decoration) >> 24) & 0x7F;
    auto& p = plan.passes;
    switch (mode) {
    case 0:
        p.push_back({w, s, d});
        plan.extraWidth = w + 1;
        plan.extraHeight = s;
        return plan;
    case 1:
        addOutline(p, s, d);
        plan.extraWidth = w + 1;
        plan.extraHeight = s;
        return plan;
    case 2:
        addOutline(p, s, d);
        p.push_back({2 * s, 2 * s, d});
        p.push_back({2 * s, s, d});
        break;
    case 3:
        // The OR lifts each channel to at least 128: 0x102030 becomes 0x90A0B0.
        p.push_back({2 * s, 2 * s, d | 0x808080});
        p.push_back({2 * s, s, d | 0x808080});
        addOutline(p, s, d);
        break;
    case 4:
    case 5: {
        const int dx = mode == 4 ? 2 * s : 2 * s + 1;
        if (fontShadow) {
            p.push_back({dx, 2 * s, d | 0x505050});
            p.push_back({dx, 2 * s, d | 0x505050});
        }
        if (outline)
            addOutline(p, s, d);
        break;
    }
    case 6:
    case 7:
        if (fontShadow) {
            p.push_back({2 * s, 2 * s, d});
            p.push_back({2 * s, 2 * s, d});
        }
        if (outline)
            addOutline(p, s, d);
        break;
    // Other modes get no passes and no extra size.
    default:
        return plan;
    }
    // Shared by modes 2 to 7, even with both switches off: height 36 gives 9 and 4.
    plan.extraWidth = 2 * w + 1;
    plan.extraHeight = 2 * s;
    return plan;
}

} // namespace quoril::text
