// The per-user values the engine knows: their names, where their defaults come from, and which are held.
#pragma once

#include "config/game_keys.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

namespace quoril::config {

// Describes the known per-user values in one macro list that is expanded twice, once into the
// UserKey enumerators and once into the rows of kUserKeyTable. Both expansions keep the list's
// order, so a key's number is also its row's position and userKeyInfo needs no search. findUserKey
// goes the other way, from a store name to a key, by walking the rows. A row holds no current
// value: it tells UserSettings where the default comes from and whether the value stays in memory.
// A compile-time check ties the rows to the settings table.
enum class UserKeyKind {
    // Held rows of this kind go through UserStore::readInt, which turns the stored decimal text
    // into the number.
    Int,
    // Every row of this kind is Read. load() fetches held rows as integers into an int array, so a
    // text row marked Held would lose its text there.
    Text,
    // VoiceSetupLvl is the one row of this kind. UserSettings has a single level array, which
    // load() fills for a held series whatever its id, so a second held series would overwrite the
    // first.
    IntSeries, // kVoiceLevelCount values named "<name>0" .. "<name>29"
};

// How the default is found when the store has no value. `key` is the
// settings-file key of the row ("" for none), `d` the built-in default.
enum class UserDefault {
    // An empty key skips the settings file: WinPosX gives -9999 at once, while MusicVolume asks
    // for MUSICVOL first and gives 650 when that is not set.
    Value,         // the settings-file key's value when the file sets it, else d
    // The row's d is not used by this rule or the next two, and the row must name a settings-file
    // key, because the lookup result is dereferenced without a test. For FastModeFlgAr, a
    // CTRLKEYDEF of 2 gives 0, not 2.
    KeyIsOne,      // 1 when the settings-file key is 1, else 0
    // For FullScreenFit, a FITTOSCREEN of 2 gives 1, while 1 gives 0.
    KeyIsTwo,      // 1 when the settings-file key is 2, else 0
    // The result is never 0, although the MoviePlayMethod row has 0 as its d: a MOVIEMETHOD of 0
    // gives 1, and 3 gives 2.
    MovieMethod,   // 2 when the settings-file key is non-zero, else 1
    // Only the overloads of value() and text() that take a callerDefault use the caller's value;
    // the others end at the row's own default.
    Caller,        // the reader supplies it (it depends on the screen); d otherwise
};

// Held: loaded at start and kept in memory; setters change memory and store.
// Read: looked up in the store at each use.
enum class UserUse { Held, Read };

// One list of every known per-user value:
// X(id, "Name", kind, "SETTINGS_KEY", default rule, d, "text d", use).
#define QUORIL_USER_KEYS(X)                                                                                            \
    X(EffectSpeed, "EffectSpeed", Int, "EFFECTSPEED", Value, 1000, "", Held)                                           \
    X(MojiSpeed, "MojiSpeed", Int, "MOJISPEED", Value, 1000, "", Held)                                                 \
    X(AutoSpeed, "AutoSpeed", Int, "AUTOSPEED", Value, 1000, "", Held)                                                 \
    X(MusicVolume, "MusicVolume", Int, "MUSICVOL", Value, 650, "", Held)                                               \
    X(VoiceVolume, "VoiceVolume", Int, "VOICEVOL", Value, 1000, "", Held)                                              \
    X(SoundVolume, "SoundVolume", Int, "SOUNDVOL", Value, 650, "", Held)                                               \
    X(TalkMale, "TalkMale", Int, "ISTALKMALE", Value, 1, "", Held)                                                     \
    X(TalkFemale, "TalkFemale", Int, "ISTALKFEMALE", Value, 1, "", Held)                                               \
    X(IsTalkFemale, "IsTalkFemale", Int, "", Value, 0, "", Read) /* written by the voice dialog, never read */          \
    X(PlayMusic, "PlayMusic", Int, "ISPLAYMUSIC", Value, 1, "", Held)                                                  \
    X(PlaySound, "PlaySound", Int, "ISPLAYSOUND", Value, 1, "", Held)                                                  \
    X(VoiceContinue, "VoiceContinue", Int, "ISVOICECONTINUE", Value, 0, "", Held)                                      \
    X(VoicePanning, "VoicePanning", Int, "ISVOICEPANNING", Value, 0, "", Held)                                         \
    X(VoiceMusicdown, "VoiceMusicdown", Int, "", Value, 0, "", Held)                                                   \
    X(VoiceMusicdownVol, "VoiceMusicdownVol", Int, "", Value, 500, "", Held)                                           \
    X(VoiceSetupLvl, "VoiceSetupLvl", IntSeries, "", Value, 1000, "", Held)                                            \
    X(FastModeFlgAr, "FastModeFlg_AR", Int, "CTRLKEYDEF", KeyIsOne, 0, "", Held)                                       \
    X(KeepFastSkip, "KEEPFASTSKIP", Int, "", Value, 0, "", Read)                                                       \
    X(QuickNum, "QuickNum", Int, "", Value, 0, "", Read)                                                               \
    X(QuickloadFailsafe, "QuickloadFailsafe", Int, "QUICKLOAD_FAILSAFE", Value, 2, "", Read)                           \
    X(QuicksaveFailsafe, "QuicksaveFailsafe", Int, "QUICKSAVE_FAILSAFE", Value, 0, "", Read)                           \
    X(LoadSaveDlgNumBase, "LOADSAVEDLG_NumBase", Int, "", Value, 101, "", Read)                                        \
    X(ConfigLastPage, "CONFIG_LASTPAGE", Int, "", Value, 0, "", Read)                                                  \
    X(FontAnti, "FontAnti", Int, "", Value, 1, "", Read)                                                               \
    X(FontShadow, "FontShadow", Int, "", Value, 1, "", Read)                                                           \
    X(Fuchidori, "Fuchidori", Int, "", Value, 1, "", Read)                                                             \
    X(FontBold, "FontBold", Int, "", Value, 0, "", Read)                                                               \
    X(WindowColor, "WindowColor", Int, "", Value, 0, "", Read)                                                         \
    X(KokkaWait, "KokkaWait", Int, "", Value, 0, "", Read)                                                             \
    X(HOnseiMale, "HOnseiMale", Int, "", Value, 0, "", Read)                                                           \
    X(HOnseiFemale, "HOnseiFemale", Int, "", Value, 0, "", Read)                                                       \
    X(HSceneNormal, "HSceneNormal", Int, "", Value, 0, "", Read)                                                       \
    X(HSceneYuri, "HSceneYuri", Int, "", Value, 0, "", Read)                                                           \
    X(SpkCont, "SpkCont", Int, "", Value, 0, "", Read)                                                                 \
    X(WinPosX, "WinPosX", Int, "", Value, -9999, "", Read)                                                             \
    X(WinPosY, "WinPosY", Int, "", Value, -9999, "", Read)                                                             \
    X(WinStat, "WinStat", Int, "", Value, 0, "", Read)                                                                 \
    X(SaveScreenpos, "SaveScreenpos", Int, "", Value, 1, "", Read)                                                     \
    X(TopMost, "TOPMOST", Int, "", Value, 0, "", Read)                                                                 \
    X(FullScFreq, "FullScFreq", Int, "", Value, 0, "", Read)                                                           \
    X(FullScBits, "FullScBits", Int, "", Value, 0, "", Read)                                                           \
    X(FullScreenFit, "FullScreenFit", Int, "FITTOSCREEN", KeyIsTwo, 0, "", Read)                                       \
    X(FullScWide5, "FullScWide5", Int, "", Caller, 0, "", Read)                                                        \
    X(RegSyukusyou, "RegSyukusyou", Int, "", Value, 0, "", Read)                                                       \
    X(RegWidth3, "RegWidth3", Int, "", Value, 0, "", Read)                                                             \
    X(RegHeight3, "RegHeight3", Int, "", Value, 0, "", Read)                                                           \
    X(WideMode, "WideMode", Int, "", Value, 0, "", Read)                                                               \
    X(MoviePlayMethod, "MoviePlayMethod", Int, "MOVIEMETHOD", MovieMethod, 0, "", Read)                                \
    X(AbnormalMovieTerminateFlg, "AbnormalMovieTerminateFlg", Int, "", Value, 0, "", Read)                             \
    X(AbnormalTerminateFlg, "AbnormalTerminateFlg", Int, "", Value, 0, "", Read)                                       \
    X(JoyUse, "JoyUse", Int, "", Value, 0, "", Read)                                                                   \
    X(Nanido, "NANIDO", Int, "", Value, 1, "", Read)                                                                   \
    X(GameSpeed, "GameSpeed", Int, "", Value, 1, "", Read)                                                             \
    X(Mpg, "mpg", Text, "", Value, 0, "", Read)                                                                        \
    X(Mpeg, "mpeg", Text, "", Value, 0, "", Read)                                                                      \
    X(CapFolder, "CapFolder", Text, "", Caller, 0, "", Read)                                                           \
    X(ReprotNoVoice, "ReprotNoVoice", Int, "", Value, 0, "", Read)                                                     \
    X(ReprotNoPic, "ReprotNoPic", Int, "", Value, 0, "", Read)                                                         \
    X(LogNoVoice, "LogNoVoice", Int, "", Value, 1, "", Read)                                                           \
    X(LogNoPic, "LogNoPic", Int, "", Value, 1, "", Read)                                                               \
    X(AutoOpenErrorLine, "AutoOpenErrorLine", Int, "", Value, 1, "", Read)                                             \
    X(FastVoicePlay, "FastVoicePlay", Int, "", Value, 0, "", Read)                                                     \
    X(WatchList, "WatchList", Text, "", Value, 0, "", Read)                                                            \
    X(Editor, "Editor", Text, "", Value, 0, "none", Read)

// Values count from 0 in list order: EffectSpeed is 0, MojiSpeed 1, AutoSpeed 2. UserSettings
// stores values under the row's name and not under these numbers, so reordering the list leaves
// saved values readable.
enum class UserKey {
// Keeps the id of each row and drops the other seven arguments. The trailing comma after the last
// enumerator is allowed.
#define QUORIL_USER_KEY_ENUM(id, name, kind, key, rule, number, text, use) id,
    QUORIL_USER_KEYS(QUORIL_USER_KEY_ENUM)
#undef QUORIL_USER_KEY_ENUM
};

// Sizes the level array and bounds the name lookup, so "VoiceSetupLvl29" matches and
// "VoiceSetupLvl30" does not. seriesIndex takes at most two digits, so a count above 100 would
// also need a change there.
inline constexpr int kVoiceLevelCount = 30;

// An aggregate filled by position: the order of the fields must stay that of the initializer in
// QUORIL_USER_KEY_ROW. The string views point at literals, which live as long as the program.
struct UserKeyInfo {
    // Repeats the row's own position, so that code walking the table, such as load() and
    // findUserKey, can get the key from the row.
    UserKey id;
    // The spelling used when UserSettings writes by key. It can differ from the id, as
    // FastModeFlgAr and "FastModeFlg_AR" do; changing it would cut off values already stored. For
    // a series it is only the prefix before the number.
    std::string_view name;
    UserKeyKind kind;
    std::string_view settingsKey; // "" when the settings file gives no default
    UserDefault rule;
    // A series has one default for all its levels, so each VoiceSetupLvl entry without a stored
    // value starts at 1000.
    int intDefault;
    // Goes through base::engineText before it serves as a fallback, because store text is CP932.
    std::string_view textDefault; // UTF-8
    // Also steers access by name: heldValue() answers only for Held rows, and setByName() sends
    // other names straight to the store.
    UserUse use;
};

// The macro adds the enum prefixes, which is why the list can write plain words such as Int, Value
// and Held.
inline constexpr UserKeyInfo kUserKeyTable[] = {
#define QUORIL_USER_KEY_ROW(id, name, kind, key, rule, number, text, use)                                              \
    {UserKey::id, name, UserKeyKind::kind, key, UserDefault::rule, number, text, UserUse::use},
    QUORIL_USER_KEYS(QUORIL_USER_KEY_ROW)
#undef QUORIL_USER_KEY_ROW
};

// Counts Read rows and the series row too. m_held has a slot for each of them, so a key can index
// it directly, and the slots not used for a held integer stay 0.
inline constexpr size_t kUserKeyCount = std::size(kUserKeyTable);

// Indexes without a range test, so the key must be one of the listed enumerators. MusicVolume is 3
// and gives the fourth row.
constexpr const UserKeyInfo& userKeyInfo(UserKey key) { return kUserKeyTable[static_cast<size_t>(key)]; }

// Every settings-file key named above is one the settings table knows.
constexpr bool userDefaultsUseKnownKeys()
{
    // Rows with an empty key pass, since they take no default from the settings file.
    for (const auto& row : kUserKeyTable)
        if (!row.settingsKey.empty() && !findGameKey(row.settingsKey))
            return false;
    return true;
}
// A misspelled settings-file key stops the build here. gameKeyValue in user_settings.cpp relies on
// this when it dereferences the result of findGameKey.
static_assert(userDefaultsUseKnownKeys());

// A known name (ignoring ASCII case, as the store compares names) with the
// series index for "VoiceSetupLvl0".."VoiceSetupLvl29" (0 otherwise).
struct UserKeyMatch {
    // For a series this is the key of the whole series, so callers must check the row's kind
    // before they use value() or set(), which reach only level 0.
    UserKey key;
    // "VoiceSetupLvl7" gives 7. "VoiceSetupLvl07" gives no match at all, because a leading zero is
    // refused.
    int index = 0;
};
// Walks the table and returns the first row that fits. A series row needs at least one digit after
// its prefix, so plain "VoiceSetupLvl" gives nullopt, as does an unknown name.
std::optional<UserKeyMatch> findUserKey(std::string_view name);

} // namespace quoril::config
