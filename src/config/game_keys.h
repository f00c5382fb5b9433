// The keys of the settings file that the engine knows, with their defaults.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quoril::config {

// How a key's default is given in the table below.
enum class GameKeyKind {
    // A line in the settings file wins; without one GameSettings::integer() returns this column,
    // so MAX_FPS gives 1000. Asked for as text, an absent key gives the digits of that number,
    // "1000", and the text column is not looked at.
    Int,         // the integer column
    // The conversion runs at the first text request that finds no line for the key, and
    // GameSettings keeps the result for later ones. A value from the file is returned as it
    // stands, without this conversion. Such rows carry 0 in the integer column, which is what
    // integer() returns when the key is absent.
    Text,        // the text column, a UTF-8 literal converted to CP932 on use
    // Returned by GameSettings::text() byte for byte. The list mixes pairs of two encodings, so
    // marking the row as Text would feed these bytes to a conversion that expects UTF-8.
    Bytes,       // the text column, already engine bytes (CP932 and GBK pairs)
    // Width x 100 / height in whole numbers, giving 1 up to 135 and 0 above: the default 640 x 480
    // gives 133 and so 1, while 1280 x 720 gives 177 and so 0. The sizes are those in force, from
    // the file or the table, and a height of 0 or less gives 1. The row's integer column is not
    // used; a DEFAULTISWIDE line in the file overrides the computation.
    ScreenShape, // integer computed from the screen size (DEFAULTISWIDE)
};

// QUORIL_VERSION (the project version) comes from the build.

// One list of every known key: X(id, "KEY", kind, integer default, text default).
// The enum and the lookup table are generated from it; docs/settings.md lists it.
#define QUORIL_GAME_KEYS(X)                                                                                            \
    X(ClientWidth, "CLIENT_WIDTH", Int, 640, "")                                                                       \
    X(ClientHeight, "CLIENT_HEIGHT", Int, 480, "")                                                                     \
    X(TitleBar, "TITLEBAR", Text, 0, "ＱＵＯＲＩＬ　スクリプトエンジン")                                              \
    X(RegGlobal, "REG_GLOBAL", Text, 0, "QUORIL_SYSTEM")                                                               \
    X(RegLocal, "REG_LOCAL", Text, 0, "QUORIL_RUNTIME")                                                                \
    X(TovaMenu, "TOVAMENU", Int, 0, "")                                                                                \
    X(RuvMenu, "RUVMENU", Int, 0, "")                                                                                  \
    X(PexMenu, "PEXMENU", Int, 0, "")                                                                                  \
    X(KwelloMenu, "KWELLOMENU", Int, 0, "")                                                                            \
    X(NoConfig, "NOCONFIG", Int, 0, "")                                                                                \
    X(UseExtraSetup, "USEEXTRASETUP", Int, 0, "")                                                                      \
    X(LoadSaveDisable, "LOADSAVEDISABLE", Int, 0, "")                                                                  \
    X(NoSaveAs, "NOSAVEAS", Int, 0, "")                                                                                \
    X(RetLastSelEnable, "RETLASTSEL_ENABLE", Int, 0, "")                                                               \
    X(FontSel, "FONTSEL", Int, 0, "")                                                                                  \
    X(VoiceSel, "VOICESEL", Int, 0, "")                                                                                \
    X(JoyUse, "JOYUSE", Int, 0, "")                                                                                    \
    X(CaptureDisable, "CAPTUREDISABLE", Int, 0, "")                                                                    \
    X(FnDisable, "FNDISABLE", Int, 0, "")                                                                              \
    X(WideModeMenu, "WIDEMODEMENU", Int, 0, "")                                                                        \
    X(ChuableMenu, "CHUABLEMENU", Int, 0, "")                                                                          \
    X(HelpFile, "HELP_FILE", Text, 0, "none")                                                                          \
    X(GuiExitDlg, "GUIEXITDLG", Int, 0, "")                                                                            \
    X(FreeFixClientArea, "FREEFIXCLIENTAREA", Int, 0, "")                                                              \
    X(FitToScreen, "FITTOSCREEN", Int, 0, "")                                                                          \
    X(DetectWideMonitor, "DETECTWIDEMONITOR", Int, 1, "")                                                              \
    X(DefaultIsWide, "DEFAULTISWIDE", ScreenShape, 0, "")                                                              \
    X(IgnoreScreenMode, "IGNORESCREENMODE", Int, 0, "")                                                                \
    X(MaxFps, "MAX_FPS", Int, 1000, "")                                                                                \
    X(MovieMethod, "MOVIEMETHOD", Int, 1, "")                                                                          \
    X(SaveToMyDoc, "SAVETOMYDOC", Int, 0, "")                                                                          \
    X(InstFol, "INSTFOL", Text, 0, "QuorilGames")                                                                      \
    X(InstTo, "INSTTO", Text, 0, "QuorilGames")                                                                        \
    X(QuickloadFailsafe, "QUICKLOAD_FAILSAFE", Int, 2, "")                                                             \
    X(QuicksaveFailsafe, "QUICKSAVE_FAILSAFE", Int, 0, "")                                                             \
    X(EffectSpeed, "EFFECTSPEED", Int, 1000, "")                                                                       \
    X(MojiSpeed, "MOJISPEED", Int, 1000, "")                                                                           \
    X(AutoSpeed, "AUTOSPEED", Int, 1000, "")                                                                           \
    X(MusicVol, "MUSICVOL", Int, 650, "")                                                                              \
    X(VoiceVol, "VOICEVOL", Int, 1000, "")                                                                             \
    X(SoundVol, "SOUNDVOL", Int, 650, "")                                                                              \
    X(IsTalkMale, "ISTALKMALE", Int, 1, "")                                                                            \
    X(IsTalkFemale, "ISTALKFEMALE", Int, 1, "")                                                                        \
    X(IsPlayMusic, "ISPLAYMUSIC", Int, 1, "")                                                                          \
    X(IsPlaySound, "ISPLAYSOUND", Int, 1, "")                                                                          \
    X(IsVoiceContinue, "ISVOICECONTINUE", Int, 0, "")                                                                  \
    X(IsVoicePanning, "ISVOICEPANNING", Int, 0, "")                                                                    \
    X(GenderFree, "GENDERFREE", Int, 0, "")                                                                            \
    X(AltGender, "ALTGENDER", Text, 0, "-")                                                                            \
    X(CtrlKeyDef, "CTRLKEYDEF", Int, 0, "")                                                                            \
    X(VoiceSkipDef, "VOICESKIPDEF", Int, 0, "")                                                                        \
    X(NoUpdateOnWait0, "NOUPDATEONWAIT0", Int, 0, "")                                                                  \
    X(AggSkip, "AGGSKIP", Int, 0, "")                                                                                  \
    X(CapsMode, "CAPSMODE", Int, 0, "")                                                                                \
    X(EraseOnSpace, "ERASEONSPACE", Int, 0, "")                                                                        \
    X(SpaceIndent, "SPACEINDENT", Int, 1, "")                                                                          \
    X(IndentOffset, "INDENTOFFSET", Int, 0, "")                                                                        \
    X(NamePopup, "NAMEPOPUP", Int, 1, "")                                                                              \
    X(KinsokuType, "KINSOKU_TYPE", Int, 0, "")                                                                         \
    X(HamideOut, "HAMIDEOUT", Int, 1, "")                                                                              \
    /* GBK pairs for ー、。，．」』）？！, the Shift-JIS small kana and marks                                         \
       ぁぃぅぇぉっゃゅょゎァィゥェォャュョヮヵヶ゛゜ゝゞヽヾ〟・…：；‐, GBK pairs for 】〕］｝〉》 */               \
    X(GyoutouKinsoku, "GYOUTOUKINSOKU", Bytes, 0,                                                                      \
        "\xA9\x60\xA1\xA2\xA1\xA3\xA3\xAC\xA3\xAE\xA1\xB9\xA1\xBB\xA3\xA9\xA3\xBF\xA3\xA1"                             \
        "\x82\x9f\x82\xa1\x82\xa3\x82\xa5\x82\xa7\x82\xc1\x82\xe1\x82\xe3\x82\xe5\x82\xec\x83\x40\x83\x42\x83\x44"     \
        "\x83\x46\x83\x48\x83\x83\x83\x85\x83\x87\x83\x8e\x83\x95\x83\x96\x81\x4a\x81\x4b\x81\x54\x81\x55\x81\x52"     \
        "\x81\x53\x87\x81\x81\x45\x81\x63\x81\x46\x81\x47\x81\x5d"                                                     \
        "\xA1\xBF\xA1\xB3\xA3\xDD\xA3\xFD\xA1\xB5\xA1\xB7")                                                            \
    X(GyoumatuKinsoku, "GYOUMATUKINSOKU", Text, 0, "「『（【‘“〔［｛〈《")                                             \
    X(FontCacheSmart, "FONTCACHESMART", Int, 0, "")                                                                    \
    X(FcName, "FC_NAME", Text, 0, "")                                                                                  \
    X(FcWidth, "FC_WIDTH", Int, 0, "")                                                                                 \
    X(FcHeight, "FC_HEIGHT", Int, 0, "")                                                                               \
    X(FcProportional, "FC_PROPORTIONAL", Int, 0, "")                                                                   \
    X(FcName2, "FC_NAME2", Text, 0, "")                                                                                \
    X(FcWidth2, "FC_WIDTH2", Int, 0, "")                                                                               \
    X(FcHeight2, "FC_HEIGHT2", Int, 0, "")                                                                             \
    X(FcProportional2, "FC_PROPORTIONAL2", Int, 0, "")                                                                 \
    X(CaptureName, "CAPTURE_NAME", Text, 0, "Capture_")                                                                \
    X(AppName, "APPNAME", Text, 0, "ＱＵＯＲＩＬ　スクリプトエンジン")                                                \
    X(Version, "VERSION", Text, 0, "Version " QUORIL_VERSION)                                                         \
    X(Copyright, "COPYRIGHT", Text, 0, "Copyright (C) the Quoril developers")                                          \
    X(Url, "URL", Text, 0, "")                                                                                         \
    X(SupportStr, "SUPPORTSTR", Text, 0, "")                                                                           \
    X(SupportUrl, "SUPPORTURL", Text, 0, "")                                                                           \
    X(DeleteRegistoryAtExist, "DELETEREGISTORYATEXIST", Int, 0, "")                                                    \
    /* Ours: a 1024-byte key file (a data file) replacing the built-in scramble key. */                                \
    X(ScrambleKey, "SCRAMBLE_KEY", Text, 0, "")

enum class GameKey {
// Takes only the id of a row and drops the other four columns. No enumerator gets an explicit
// value, so they count up from 0 in list order: ClientWidth is 0, ClientHeight 1, TitleBar 2.
#define QUORIL_GAME_KEY_ENUM(id, name, kind, number, text) id,
    // A row added in the middle of the list changes the number of every key after it. The table
    // below is expanded from the same list and shifts alike, so the two stay in step; a number
    // kept elsewhere would not.
    QUORIL_GAME_KEYS(QUORIL_GAME_KEY_ENUM)
#undef QUORIL_GAME_KEY_ENUM
};

// The field order must match the braces of QUORIL_GAME_KEY_ROW, which fill the struct by position.
// The struct owns no text: its views point at string literals, so they stay valid for the whole
// run and a row is cheap to copy.
struct GameKeyInfo {
    // Equals the row's own index in kGameKeyTable, which gameKeyInfo() relies on.
    GameKey id;
    // The spelling in the settings file, and the key under which GameSettings caches lookups and
    // converted text defaults. It must be unique: with two rows of one name findGameKey() would
    // return the first, and both would read the same line.
    std::string_view name;
    // Decides where the default comes from when the file has no line for the key. It does not
    // restrict callers: integer() and text() take keys of every kind.
    GameKeyKind kind;
    // Applies only when the key is absent. A value without digits still counts as present and
    // converts to 0, so MAX_FPS set to "none" reads as 0, not 1000.
    int intDefault;
    // Built from a literal, so the view ends before the first zero byte and a default cannot
    // contain one. A key that is present with an empty value gives empty text, not this default.
    std::string_view textDefault; // UTF-8 for Text, engine bytes for Bytes
};

// Each row stands at the index of its enumerator's value, because both come from one list; rows
// must not be added here by hand. Being inline constexpr, the array is one object shared by all
// sources that include this header.
inline constexpr GameKeyInfo kGameKeyTable[] = {
#define QUORIL_GAME_KEY_ROW(id, name, kind, number, text) {GameKey::id, name, GameKeyKind::kind, number, text},
    QUORIL_GAME_KEYS(QUORIL_GAME_KEY_ROW)
#undef QUORIL_GAME_KEY_ROW
};

// A plain index without a range check, so the key must be one of the enumerators.
// GameKey::RegLocal has the value 4 and reaches the fifth row, REG_LOCAL with "QUORIL_RUNTIME".
// The reference stays valid for the whole run.
constexpr const GameKeyInfo& gameKeyInfo(GameKey key) { return kGameKeyTable[static_cast<size_t>(key)]; }

// The known key spelled exactly `name` (keys are case-sensitive).
constexpr std::optional<GameKey> findGameKey(std::string_view name)
{
    // Compares from the first row on and stops at the first equal name: "MAX_FPS" gives
    // GameKey::MaxFps, while "max_fps" matches no row and runs through the whole table.
    for (const auto& row : kGameKeyTable)
        if (row.name == name)
            return row.id;
    // An empty optional rather than an enumerator, since the value 0 already means ClientWidth. A
    // name unknown here can still be read from the file through the GameSettings calls that take a
    // key as text with the caller's default.
    return std::nullopt;
}

} // namespace quoril::config
