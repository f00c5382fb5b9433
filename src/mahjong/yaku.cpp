// Names of the yaku index table.
#include "mahjong/yaku.h"

namespace quoril::mahjong {

namespace {
constexpr const char* kNames[] = {
#define QUORIL_YAKU_NAME(id, name) name,
    QUORIL_YAKU(QUORIL_YAKU_NAME)
#undef QUORIL_YAKU_NAME
};
} // namespace

const char* yakuName(Yaku yaku)
{
    int i = static_cast<int>(yaku);
    return i >= 0 && i < kYakuCount ? kNames[i] : "";
}

} // namespace quoril::mahjong
