// The yaku index table: every yaku name in the fixed order whose positions
// the scripts receive.
#pragma once

#include <cstdint>

namespace quoril::mahjong {

// X(id, "name"), in table order: the position is what the scripts see.
#define QUORIL_YAKU(X) \
    X(Other, "その他") \
    X(Tenhou, "天和") \
    X(Chiihou, "地和") \
    X(Renhou, "人和") \
    X(NineGates, "九連宝燈") \
    X(AllGreen, "緑一色") \
    X(BigWheels, "大車輪") \
    X(AllHonours, "字一色") \
    X(BigDragons, "大三元") \
    X(MillionStones, "百万石") \
    X(FourKans, "四槓子") \
    X(FourStepTriplets, "四連刻") \
    X(AllTerminals, "清老頭") \
    X(BigWinds, "大四喜") \
    X(LittleWinds, "小四喜") \
    X(FourConcealedSingle, "四暗刻単騎") \
    X(FourConcealed, "四暗刻") \
    X(ThirteenOrphans, "国士無双") \
    X(FullFlush, "清一色") \
    X(HalfFlush, "混一色") \
    X(AllTerminalsHonours, "混老頭") \
    X(TwoDoubleSequences, "二盃口") \
    X(PureOutside, "ジュンチャン") \
    X(ThreeKans, "三槓子") \
    X(LittleDragons, "小三元") \
    X(ThreeConcealed, "三暗刻") \
    X(ThreeStepTriplets, "三連刻") \
    X(AllTriplets, "対々和") \
    X(SevenPairs, "七対子") \
    X(Straight, "一気通貫") \
    X(ThreeColourTriplets, "三色同刻") \
    X(ThreeColourSequences, "三色同順") \
    X(Outside, "チャンタ") \
    X(DoubleRiichi, "ダブル立直") \
    X(LastTile, "ハイテイ") \
    X(AfterKan, "嶺上開花") \
    X(AllSimples, "タンヤオ") \
    X(Pinfu, "平和") \
    X(DoubleSequence, "一盃口") \
    X(Riichi, "立直") \
    X(Ippatsu, "一発") \
    X(SelfDraw, "自摸") \
    X(DoubleEast, "ダブ東") \
    X(DoubleSouth, "ダブ南") \
    X(DoubleWest, "ダブ西") \
    X(DoubleNorth, "ダブ北") \
    X(East, "東") \
    X(South, "南") \
    X(West, "西") \
    X(North, "北") \
    X(White, "白") \
    X(Green, "発") \
    X(Red, "中") \
    X(Dora2, "ドラドラ") \
    X(Dora3, "ドラ３") \
    X(Dora4, "ドラ４") \
    X(Dora5, "ドラ５") \
    X(Dora6, "ドラ６") \
    X(Dora7, "ドラ７") \
    X(Dora8, "ドラ８") \
    X(DoraMany, "ドラ爆") \
    X(Dora, "ドラ") \
    X(HonourTriplet, "役牌")

enum class Yaku : int8_t {
#define QUORIL_YAKU_ENUM(id, name) id,
    QUORIL_YAKU(QUORIL_YAKU_ENUM)
#undef QUORIL_YAKU_ENUM
};

#define QUORIL_YAKU_COUNT(id, name) +1
inline constexpr int kYakuCount = 0 QUORIL_YAKU(QUORIL_YAKU_COUNT);
#undef QUORIL_YAKU_COUNT
static_assert(kYakuCount == 63, "the yaku index table has 63 entries");

// The name (UTF-8) of a table entry.
const char* yakuName(Yaku yaku);

// Yakuman count this many han each.
inline constexpr int32_t kYakumanHan = 100;

} // namespace quoril::mahjong
