// The strips' and dialogs' font: known files first, then fontconfig.
#include "platform/sdl/sdl_ui_font.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

namespace quoril::platform {

namespace {

// Fonts with the Japanese and Chinese characters of the menus, in order of
// preference.
const char* const kKnownFonts[] = {
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf",
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
};

// Hiragana "a": a font without it is no Japanese font, whatever
// fontconfig's best match for the language was.
constexpr FcChar32 kKanaProbe = 0x3042;

std::optional<UiFont> matchJapanese()
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return std::nullopt;
    std::optional<UiFont> out;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* found = FcFontMatch(config, pattern, &result)) {
        FcChar8* file = nullptr;
        FcCharSet* chars = nullptr;
        int index = 0;
        if (FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch && file &&
            FcPatternGetCharSet(found, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, kKanaProbe)) {
            FcPatternGetInteger(found, FC_INDEX, 0, &index);
            out = UiFont {reinterpret_cast<const char*>(file), index};
        }
        FcPatternDestroy(found);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return out;
}

} // namespace

std::optional<UiFont> findUiFont()
{
    for (const char* path : kKnownFonts)
        if (::access(path, R_OK) == 0)
            return UiFont {path, 0};
    return matchJapanese();
}

} // namespace quoril::platform
