// The test notation of hands.
#include "hand_notation.h"

#include <cctype>

namespace quoril::mahjong::testing {

namespace {

// Turns the text form of hands, kinds and single tiles into the numbers the mahjong code works
// with. A kind is the suit's base plus the digit, so 3p is 13, and a tile code is the kind times
// ten plus a copy number. The three parsing functions share one reader of digit runs, which
// rejects bad forms. The hand reader also runs a copy counter over the called sets first and the
// concealed tiles after them, and lays them out in that order.
int suitBase(char s)
{
    switch (s) {
    case 'm':
        return 0;
    case 'p':
        return 10;
    case 's':
        return 20;
    case 'z':
        return 30;
    default:
        return -1;
    }
}

// Digits and their suit; '0' stays a 0 digit so that red fives can be told apart.
bool parseDigits(std::string_view text, std::vector<std::pair<int, char>>& out)
{
    std::string pending;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            pending += c;
            continue;
        }
        // A suit letter needs digits before it. On failure out may already hold the tiles of
        // earlier runs, so callers must discard it.
        if (suitBase(c) < 0 || pending.empty())
            return false;
        for (char d : pending)
            out.emplace_back(d - '0', c);
        pending.clear();
    }
    // Digits left without a suit fail, while an empty text passes with no tiles.
    return pending.empty();
}

struct CopyCounter {
    int used[kKindSlots] = {};
    int redUsed = 0;
    int32_t take(int digit, char suit)
    {
        if (digit == 0 && suit == 'p')
            return kRedFiveA + redUsed++;
        int kind = suitBase(suit) + (digit == 0 ? 5 : digit);
        // Plain circles 5 count down, 153 then 152, to stay clear of the codes that 0p takes.
        if (kind == 15)
            return 150 + 3 - used[kind]++;
        return kind * 10 + used[kind]++;
    }
};

} // namespace

std::vector<int> parseKinds(std::string_view text)
{
    std::vector<std::pair<int, char>> tiles;
    std::vector<int> kinds;
    if (!parseDigits(text, tiles))
        return kinds;
    for (auto [d, s] : tiles)
        kinds.push_back(suitBase(s) + (d == 0 ? 5 : d));
    return kinds;
}

int32_t tileCode(std::string_view text)
{
    std::vector<std::pair<int, char>> tiles;
    if (!parseDigits(text, tiles) || tiles.size() != 1)
        return -1;
    auto [d, s] = tiles[0];
    if (d == 0 && s == 'p')
        return kRedFiveA;
    // Copy 3 also makes 5p a plain five: 15 * 10 + 3 = 153.
    return (suitBase(s) + (d == 0 ? 5 : d)) * 10 + 3;
}

std::string kindText(int kind)
{
    static const char kSuits[] = "mpsz";
    return std::to_string(kind % 10) + kSuits[kind / 10];
}

std::optional<Hand> parseHand(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (words.empty())
        return std::nullopt;
    Hand hand;
    hand.tiles.fill(kEmpty);
    CopyCounter copies;
    int p = 0;
    for (size_t w = 1; w < words.size(); ++w) {
        std::string_view word = words[w];
        char mark = word.back();
        std::vector<std::pair<int, char>> tiles;
        // Four called sets end at p = 12, so p > 9 refuses a fifth.
        if (!parseDigits(word.substr(0, word.size() - 1), tiles) || p > 9)
            return std::nullopt;
        // A chi gets code 1 whichever of its tiles was called; 99 marks an unknown ending.
        int32_t meld = mark == '-' ? 1 : mark == '+' ? kMeldPon : mark == '*' ? kMeldOpenKan : mark == '#' ? kMeldClosedKan : 99;
        size_t need = isKanMeld(meld) ? 4 : 3;
        if (meld == 99 || tiles.size() != need)
            return std::nullopt;
        // The fourth tile of a kan uses up a copy number but gets no position.
        for (size_t i = 0; i < need; ++i) {
            int32_t code = copies.take(tiles[i].first, tiles[i].second);
            if (i < 3) {
                hand.tiles[p + i] = code;
                hand.melds[p + i] = meld;
            }
        }
        p += 3;
    }
    std::vector<std::pair<int, char>> concealed;
    if (!parseDigits(words[0], concealed))
        return std::nullopt;
    // A kan counts as three tiles here: 5m4444z with three kans gives 9 + 5 = 14.
    size_t total = p + concealed.size();
    if (total != 13 && total != 14)
        return std::nullopt;
    for (size_t i = 0; i < concealed.size(); ++i) {
        int32_t code = copies.take(concealed[i].first, concealed[i].second);
        bool last = i + 1 == concealed.size();
        if (total == 14 && last)
            hand.tiles[kDrawPosition] = code;
        else
            hand.tiles[p++] = code;
    }
    return hand;
}

} // namespace quoril::mahjong::testing
