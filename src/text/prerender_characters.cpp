// The character list of the start-up pre-render.
#include "text/font_system.h"

namespace quoril::text {

namespace {

constexpr int kCharacters = 2222;

void addRange(std::string& out, int lead, int firstTrail, int lastTrail)
{
    for (int t = firstTrail; t <= lastTrail && static_cast<int>(out.size()) < 2 * kCharacters; ++t) {
        if (t == 0x7F)
            continue;
        out += static_cast<char>(lead);
        out += static_cast<char>(t);
    }
}

std::string buildList()
{
    std::string out;
    addRange(out, 0x81, 0x40, 0xAC); // punctuation and symbols
    addRange(out, 0x82, 0x4F, 0x58); // full-width digits
    addRange(out, 0x82, 0x60, 0x79); // and letters
    addRange(out, 0x82, 0x81, 0x9A);
    addRange(out, 0x82, 0x9F, 0xF1); // hiragana
    addRange(out, 0x83, 0x40, 0x96); // katakana
    // The first-level kanji in their code order, as many as the list holds.
    addRange(out, 0x88, 0x9F, 0xFC);
    for (int lead = 0x89; static_cast<int>(out.size()) < 2 * kCharacters; ++lead)
        addRange(out, lead, 0x40, 0xFC);
    return out;
}

} // namespace

std::string_view prerenderCharacters()
{
    static const std::string kList = buildList();
    return kList;
}

} // namespace quoril::text
