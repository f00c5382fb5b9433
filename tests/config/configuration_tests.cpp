// The configuration as other subsystems see it: settings access, section names, the scramble key.
#include "config_fixture.h"

#include <gtest/gtest.h>

namespace quoril::config {
namespace {

// Checks what other code gets from a Configuration: integers and texts by name, the place of the
// user store on disk, and the scramble key with its status. Apart from the missing-file test, the
// settings file is written before start(), which is where it gets loaded. Reads take a caller's
// default for absent names, and written values are read back through the same object or through a
// second store opened on the file.
TEST(config_Configuration, MissingSettingsFileIsReported)
{
    test::ConfigFixture fixture;
    // start() drops the result of the load, so this test builds its own Configuration to see it.
    Configuration config(fixture.m_files, fixture.m_environment, fixture.m_dialogs);
    EXPECT_FALSE(config.loadGameSettings(fixture.m_game));
    EXPECT_EQ(config.gameInt("CLIENT_WIDTH", 640), 640);
}

TEST(config_Configuration, SettingsAccessForTheScheduler)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("MAX_FPS 60\nAGGSKIP 2\nCTRLKEYDEF 1\n");
    base::SettingsAccess& access = fixture.start();
    EXPECT_EQ(access.gameInt("MAX_FPS", 1000), 60);
    EXPECT_EQ(access.gameInt("AGGSKIP", 0), 2);
    EXPECT_EQ(access.gameInt("NOUPDATEONWAIT0", 0), 0);
    EXPECT_EQ(access.gameText("TITLEBAR", "x"), "x");
    // FastModeFlg_AR is held: its default comes from CTRLKEYDEF.
    EXPECT_EQ(access.userInt("FastModeFlg_AR", 0), 1);
    access.setUserInt("FastModeFlg_AR", 0);
    EXPECT_EQ(fixture.config().user().fastModeFlag(), 0);
    // A second store reads the file itself, and the default -1 tells a missing entry from a stored
    // 0.
    EXPECT_EQ(fixture.storeOnDisk()->readInt("FastModeFlg_AR", -1), 0);
    // Names the engine does not hold go to the store with the caller's default.
    EXPECT_EQ(access.userInt("ScriptValue", 9), 9);
    access.setUserInt("ScriptValue", 3);
    EXPECT_EQ(access.userInt("ScriptValue", 9), 3);
}

TEST(config_Configuration, SectionNamesComeFromTheSettingsFile)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("REG_GLOBAL My|Maker\nREG_LOCAL ../Game\n");
    Configuration& config = fixture.start();
    config.store().writeInt("A", 1);
    // The bar turns into a blank and the slash into an underscore, so ../Game becomes one file
    // name, .._Game, inside the My Maker folder.
    EXPECT_EQ(config.store().filePath(), fixture.configRoot() + "/quoril/My Maker/.._Game.ini");
    EXPECT_TRUE(test::exists(fixture.m_files, config.store().filePath()));
}

TEST(config_Configuration, ScriptRegistryCallsReadAndWriteByName)
{
    test::ConfigFixture fixture;
    fixture.writeSettingsFile("");
    fixture.writeStore("MusicVolume=abc\n");
    UserStore& store = fixture.start().store();
    EXPECT_EQ(store.readInt("MusicVolume", 0), 0);
    EXPECT_EQ(store.readInt("Unset", 0), 0);
    store.writeText("Name", std::string(3000, 'n'));
    // The third argument caps the text that comes back: 3000 bytes went in, 2047 come out.
    EXPECT_EQ(store.readText("Name", "", UserStore::kScriptTextBuffer).size(), 2047u);
    EXPECT_EQ(store.readText("Unset", "dflt", UserStore::kScriptTextBuffer), "dflt");
}

struct KeyCase {
    const char* settings;
    const char* keyFile; // written to the game folder as "keys/game.key" when set
    size_t keySize;
    ScrambleKey::Status status;
    const char* problem; // "" when there is none
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << test::label(c.settings) << " size " << c.keySize; }

class config_ScrambleKey : public testing::TestWithParam<KeyCase> {};

TEST_P(config_ScrambleKey, NamesAKeyFileOfExactly1024Bytes)
{
    const KeyCase& c = GetParam();
    test::ConfigFixture fixture;
    fixture.writeSettingsFile(c.settings);
    std::string bytes;
    // Since 7 is odd, the low bytes run through all 256 values before repeating, so a shift by a
    // few bytes shows up in the comparison.
    for (size_t i = 0; i < c.keySize; ++i)
        bytes += static_cast<char>(i * 7);
    if (*c.keyFile)
        test::writeFile(fixture.m_files, fixture.gameFolder() + "/" + c.keyFile, bytes);
    ScrambleKey key = fixture.start().scrambleKey(fixture.m_game);
    EXPECT_EQ(key.status, c.status);
    if (c.status == ScrambleKey::Status::Loaded)
        EXPECT_EQ(std::string(key.bytes.begin(), key.bytes.end()), bytes);
    else
        EXPECT_TRUE(key.bytes.empty());
    if (*c.problem)
        EXPECT_EQ(key.problem.text(), c.problem);
    else
        EXPECT_EQ(key.problem.what, "");
}

// The problem quotes the name as the settings spell it, with its backslash, although the file is
// found under a forward slash. Its offset is where the size goes wrong: 1023, where the short file
// ends, or 1024, the first surplus byte of the 1025-byte one.
INSTANTIATE_TEST_SUITE_P(Cases, config_ScrambleKey,
    testing::Values(KeyCase {"", "", 0, ScrambleKey::Status::BuiltIn, ""},
        KeyCase {"SCRAMBLE_KEY keys\\game.key\n", "keys/game.key", 1024, ScrambleKey::Status::Loaded, ""},
        KeyCase {"SCRAMBLE_KEY keys\\game.key\n", "", 0, ScrambleKey::Status::Missing,
            "keys\\game.key: offset 0: the key file named by SCRAMBLE_KEY is missing"},
        KeyCase {"SCRAMBLE_KEY keys\\game.key\n", "keys/game.key", 1023, ScrambleKey::Status::WrongSize,
            "keys\\game.key: offset 1023: a scramble key is 1024 bytes, this file 1023"},
        KeyCase {"SCRAMBLE_KEY keys\\game.key\n", "keys/game.key", 1025, ScrambleKey::Status::WrongSize,
            "keys\\game.key: offset 1024: a scramble key is 1024 bytes, this file 1025"}));

} // namespace
} // namespace quoril::config
