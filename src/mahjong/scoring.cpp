// Han and fu to points.
#include "mahjong/scoring.h"

namespace quoril::mahjong {

namespace {

// Converts han and fu to payments in units of 100 points. Up to five han the base value is
// computed from the fu and capped; from six han a fixed share is looked up and the fu no longer
// matter. limitClass goes the other way, recovering the share from a ron payment.
int32_t ceilHundred(int64_t v) { return static_cast<int32_t>((v + 99) / 100); }

// The dealer's share of a limit hand (6 han and more).
int32_t limitShare(int32_t han)
{
    if (han >= 300)
        return 480;
    if (han >= 200)
        return 320;
    if (han >= 13)
        return 160;
    if (han >= 11)
        return 120;
    if (han >= 8)
        return 80;
    return 60;
}

} // namespace

int32_t roundFu(int32_t fu)
{
    if (fu == 25)
        return 25;
    if (fu <= 0)
        return fu;
    return (fu + 9) / 10 * 10;
}

Points pointsFor(int32_t han, int32_t fu, bool dealer)
{
    Points p;
    if (han <= 0 || fu <= 0)
        return p;
    if (han >= 6) {
        int32_t share = limitShare(han);
        if (dealer) {
            p.ron = 3 * share;
            p.dealerShare = share;
        } else {
            p.ron = 2 * share;
            p.dealerShare = share;
            p.nonDealerShare = share / 2;
        }
        return p;
    }
    static constexpr int64_t kBase[6] = {0, 8, 16, 32, 64, 128};
    int64_t b = kBase[han] * fu;
    // The cap is the mangan limit: 3 han 40 fu give 32 * 40 = 1280 and a non-dealer ron of 52,
    // while 5 han 30 fu give 3840, cut to 2000, and a ron of 80.
    if (b > 2000)
        b = 2000;
    if (dealer) {
        p.ron = ceilHundred(6 * b);
        p.dealerShare = ceilHundred(2 * b);
    } else {
        p.ron = ceilHundred(4 * b);
        p.dealerShare = ceilHundred(2 * b);
        p.nonDealerShare = ceilHundred(b);
    }
    return p;
}

int32_t limitClass(int32_t ron, bool dealer)
{
    int32_t v = dealer ? ron / 3 : ron / 2;
    static constexpr int32_t kBounds[7] = {40, 60, 80, 120, 160, 320, 480};
    for (int32_t c = 0; c < 7; ++c)
        if (v < kBounds[c])
            return c;
    return 7;
}

} // namespace quoril::mahjong
