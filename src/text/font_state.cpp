// The default text style.
#include "text/font_state.h"

#include "base/sjis_text.h"
#include "text/text_chars.h"

namespace quoril::text {

namespace {

constexpr std::string_view kMincho = "\x96\xBE\x92\xA9";              // 明朝
constexpr std::string_view kDefaultFace = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ ゴシック

FontState makeDefaults()
{
    FontState s;
    s.setFace(kDefaultFace);
    return s;
}

} // namespace

bool isMinchoFace(std::string_view face) { return containsChars(face, kMincho); }

void FontState::setFace(std::string_view name)
{
    // The flag is taken from the cut name, so the two agree. Fifteen double-byte characters fill
    // 30 bytes; a sixteenth would end at 32 and is dropped whole.
    face = std::string(base::prefixWithin(name, kMaxFaceBytes));
    mincho = isMinchoFace(face) ? 1 : 0;
}

const FontState& FontState::defaults()
{
    // Built once, on the first call; pushPen copies it.
    static const FontState kDefaults = makeDefaults();
    return kDefaults;
}

} // namespace quoril::text
