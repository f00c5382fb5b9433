// Resolution of every user setting (store, then settings file, then built-in) and the held values.
#include "base/cp932.h"
#include "config/user_keys.h"
#include "config_fixture.h"

#include <gtest/gtest.h>

namespace quoril::config {
namespace {

// The user settings as the engine documents them, written down here apart
// from the code: store name, the settings-file key that gives the default
// (or ""), a value for that key and what it gives, and the built-in default.
struct Resolution {
    const char* name;
    const char* settingsKey;
    const char* settingsValue;
    // Repeats builtIn in rows without a settings key, where the settings-file step is not run.
    int fromSettings;
    int builtIn;
};

// gtest finds this by argument-dependent lookup and prints it for a failing row. The settings
// value is included because FastModeFlg_AR and FullScreenFit have two rows each.
void PrintTo(const Resolution& r, std::ostream* os) { *os << r.name << " " << r.settingsValue; }

// Rows with a settings key give a result other than the built-in default, so a value from the
// wrong source shows; the second CTRLKEYDEF and FITTOSCREEN rows instead pin values that leave the
// default as it is. Some keys are mapped, not copied: FITTOSCREEN 2 gives 1 and MOVIEMETHOD 0
// gives 1. VoiceSetupLvl0 and VoiceSetupLvl29 are the two ends of the 30 voice levels.
const Resolution kResolutions[] = {
    {"EffectSpeed", "EFFECTSPEED", "10", 10, 1000},
    {"MojiSpeed", "MOJISPEED", "20", 20, 1000},
    {"AutoSpeed", "AUTOSPEED", "30", 30, 1000},
    {"MusicVolume", "MUSICVOL", "40", 40, 650},
    {"VoiceVolume", "VOICEVOL", "50", 50, 1000},
    {"SoundVolume", "SOUNDVOL", "60", 60, 650},
    {"TalkMale", "ISTALKMALE", "0", 0, 1},
    {"TalkFemale", "ISTALKFEMALE", "0", 0, 1},
    {"IsTalkFemale", "", "", 0, 0},
    {"PlayMusic", "ISPLAYMUSIC", "0", 0, 1},
    {"PlaySound", "ISPLAYSOUND", "0", 0, 1},
    {"VoiceContinue", "ISVOICECONTINUE", "1", 1, 0},
    {"VoicePanning", "ISVOICEPANNING", "1", 1, 0},
    {"VoiceMusicdown", "", "", 0, 0},
    {"VoiceMusicdownVol", "", "", 500, 500},
    {"VoiceSetupLvl0", "", "", 1000, 1000},
    {"VoiceSetupLvl29", "", "", 1000, 1000},
    {"FastModeFlg_AR", "CTRLKEYDEF", "1", 1, 0},
    {"FastModeFlg_AR", "CTRLKEYDEF", "2", 0, 0}, // only CTRLKEYDEF = 1 defaults it on
    {"KEEPFASTSKIP", "", "", 0, 0},
    {"QuickNum", "", "", 0, 0},
    {"QuickloadFailsafe", "QUICKLOAD_FAILSAFE", "1", 1, 2},
    {"QuicksaveFailsafe", "QUICKSAVE_FAILSAFE", "1", 1, 0},
    {"LOADSAVEDLG_NumBase", "", "", 101, 101},
    {"CONFIG_LASTPAGE", "", "", 0, 0},
    {"FontAnti", "", "", 1, 1},
    {"FontShadow", "", "", 1, 1},
    {"Fuchidori", "", "", 1, 1},
    {"FontBold", "", "", 0, 0},
    {"WindowColor", "", "", 0, 0},
    {"KokkaWait", "", "", 0, 0},
    {"HOnseiMale", "", "", 0, 0},
    {"HOnseiFemale", "", "", 0, 0},
    {"HSceneNormal", "", "", 0, 0},
    {"HSceneYuri", "", "", 0, 0},
    {"SpkCont", "", "", 0, 0},
    {"WinPosX", "", "", -9999, -9999},
    {"WinPosY", "", "", -9999, -9999},
    {"WinStat", "", "", 0, 0},
    {"SaveScreenpos", "", "", 1, 1},
    {"TOPMOST", "", "", 0, 0},
    {"FullScFreq", "", "", 0, 0},
    {"FullScBits", "", "", 0, 0},
    {"FullScreenFit", "FITTOSCREEN", "2", 1, 0},
    {"FullScreenFit", "FITTOSCREEN", "1", 0, 0}, // offered, but off by default
    {"FullScWide5", "", "", 0, 0},               // the display module passes its own default
    {"RegSyukusyou", "", "", 0, 0},
    {"RegWidth3", "", "", 0, 0},
    {"RegHeight3", "", "", 0, 0},
    {"WideMode", "", "", 0, 0},
    {"MoviePlayMethod", "MOVIEMETHOD", "0", 1, 2},
    {"AbnormalMovieTerminateFlg", "", "", 0, 0},
    {"AbnormalTerminateFlg", "", "", 0, 0},
    {"JoyUse", "", "", 0, 0},
    {"NANIDO", "", "", 1, 1},
    {"GameSpeed", "", "", 1, 1},
    {"ReprotNoVoice", "", "", 0, 0},
    {"ReprotNoPic", "", "", 0, 0},
    {"LogNoVoice", "", "", 1, 1},
    {"LogNoPic", "", "", 1, 1},
    {"AutoOpenErrorLine", "", "", 1, 1},
    {"FastVoicePlay", "", "", 0, 0},
};

// Text settings have no settings-file column; their test goes from the store straight to the
// built-in.
struct TextResolution {
    const char* name;
    const char* builtIn; // UTF-8
};

const TextResolution kTextResolutions[] = {
    {"mpg", ""}, {"mpeg", ""}, {"CapFolder", ""}, {"WatchList", ""}, {"Editor", "none"},
};

// The value a run resolves for `name`, read through the typed interface.
int resolve(Configuration& config, std::string_view name)
{
    // For a numbered name such as VoiceSetupLvl29 the match holds the key of the whole series and
    // the index within it.
    auto match = findUserKey(name);
    EXPECT_TRUE(match.has_value()) << name;
    if (!match)
        return 0;
    if (userKeyInfo(match->key).kind == UserKeyKind::IntSeries)
        return config.user().voiceLevel(match->index);
    return config.user().value(match->key);
}

class config_UserSettingResolution : public testing::TestWithParam<Resolution> {};

// Climbs from the weakest source to the strongest, with a new fixture for each step so that no
// file of one step reaches the next. The first step's settings file holds only CLIENT_WIDTH, a key
// that no row uses, so the built-in default has to show.
TEST_P(config_UserSettingResolution, StoreThenSettingsFileThenBuiltIn)
{
    const Resolution& r = GetParam();
    {
        test::ConfigFixture fixture;
        fixture.writeSettingsFile("CLIENT_WIDTH 640\n");
        EXPECT_EQ(resolve(fixture.start(), r.name), r.builtIn) << r.name << ": built-in";
    }
    if (*r.settingsKey) {
        test::ConfigFixture fixture;
        fixture.writeSettingsFile(std::string(r.settingsKey) + " " + r.settingsValue + "\n");
        EXPECT_EQ(resolve(fixture.start(), r.name), r.fromSettings) << r.name << ": settings file";
    }
    {
        test::ConfigFixture fixture;
        fixture.writeSettingsFile(*r.settingsKey ? std::string(r.settingsKey) + " " + r.settingsValue + "\n" : "");
        // The settings line is still in place, so the store has to win over it as well as over the
        // built-in. No row gives 4321 in any other way, and the on/off settings must return it
        // too: stored integers come back as they are.
        fixture.writeStore(std::string(r.name) + "=4321\n");
        EXPECT_EQ(resolve(fixture.start(), r.name), 4321) << r.name << ": store";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, config_UserSettingResolution, testing::ValuesIn(kResolutions));

TEST(config_UserSettingResolutionText, StoreThenBuiltIn)
{
    for (const auto& r : kTextResolutions) {
        test::ConfigFixture fixture;
        fixture.writeSettingsFile("");
        auto key = findUserKey(r.name);
        ASSERT_TRUE(key.has_value()) << r.name;
        EXPECT_EQ(fixture.start().user().text(key->key), base::engineText(r.builtIn)) << r.name;
        // The fixture is started a second time below, and that run has to read the store file
        // anew.
        fixture.writeStore(std::string(r.name) + "=stored\n");
        EXPECT_EQ(fixture.start().user().text(key->key), "stored") << r.name;
    }
}

// Fails when a row is added to kUserKeyTable without one in the tables above. Rows are matched by
// key, not by name, so a single row is enough for a whole numbered series.
TEST(config_UserSettingResolutionTable, EveryKnownValueIsDocumentedAbove)
{
    for (const auto& row : kUserKeyTable) {
        bool found = false;
        for (const auto& r : kResolutions)
            found = found || findUserKey(r.name)->key == row.id;
        for (const auto& r : kTextResolutions)
            found = found || findUserKey(r.name)->key == row.id;
        EXPECT_TRUE(found) << row.name;
    }
}

TEST(config_UserSettings, HeldValuesChangeInMemoryAndStoreAtOnce)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("MUSICVOL 100\n");
    UserSettings& user = fixture.start().user();
    // From here the getters answer from memory, which is why the 999 written to the file below
    // must not show, while the setters change both memory and file.
    user.load();
    fixture.writeStore("MusicVolume=999\n"); // a change behind the engine's back is not seen
    EXPECT_EQ(user.musicVolume(), 100);

    user.setMusicVolume(300);
    user.setVoiceLevel(7, 0);
    user.setVoiceLevel(30, 5); // outside the 30 levels: ignored
    EXPECT_EQ(user.musicVolume(), 300);
    auto disk = fixture.storeOnDisk();
    EXPECT_EQ(disk->readInt("MusicVolume", 0), 300);
    // The default of -1 tells a stored 0 from a missing entry.
    EXPECT_EQ(disk->readInt("VoiceSetupLvl7", -1), 0);
    EXPECT_FALSE(disk->find("VoiceSetupLvl30").has_value());
}

struct DerivedCase {
    const char* store;
    int musicVolume;
    int maleVoice;
    int femaleVoice;
    int soundEffects;
};

void PrintTo(const DerivedCase& c, std::ostream* os) { *os << test::label(c.store); }

class config_DerivedSoundValues : public testing::TestWithParam<DerivedCase> {};

// These values combine a switch with a volume. A voice is on only while its own Talk switch and
// the shared VoiceVolume are both nonzero, sound effects need PlaySound and SoundVolume, and
// PlayMusic=0 turns the music volume into 0. The empty settings file leaves the built-in defaults,
// hence the 650.
TEST_P(config_DerivedSoundValues, FollowTheSwitchesAndVolumes)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("");
    fixture.writeStore(GetParam().store);
    UserSettings& user = fixture.start().user();
    EXPECT_EQ(user.effectiveMusicVolume(), GetParam().musicVolume);
    EXPECT_EQ(user.maleVoiceOn(), GetParam().maleVoice);
    EXPECT_EQ(user.femaleVoiceOn(), GetParam().femaleVoice);
    EXPECT_EQ(user.soundEffectsOn(), GetParam().soundEffects);
}

// VoiceVolume=0 silences both voices, TalkMale=0 only the male one. The last case keeps
// SoundVolume at 5 to show that the switch alone is enough to silence sound effects.
INSTANTIATE_TEST_SUITE_P(Cases, config_DerivedSoundValues,
    testing::Values(DerivedCase {"", 650, 1, 1, 1}, DerivedCase {"PlayMusic=0\n", 0, 1, 1, 1},
        DerivedCase {"VoiceVolume=0\n", 650, 0, 0, 1}, DerivedCase {"TalkMale=0\n", 650, 0, 1, 1},
        DerivedCase {"SoundVolume=0\n", 650, 1, 1, 0}, DerivedCase {"PlaySound=0\nSoundVolume=5\n", 650, 1, 1, 0}));

} // namespace
} // namespace quoril::config
