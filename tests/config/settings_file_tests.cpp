// The settings file's line rules, its loading through the game's data files, and the value conversions.
#include "base/cp932.h"
#include "base/decimal_text.h"
#include "config/text_cut.h"
#include "config/game_settings.h"
#include "config/settings_file.h"
#include "data/folder_files.h"
#include "test_support.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>

namespace quoril::config {
namespace {

using test::bytesOf;

// Checks how the settings file turns from bytes into values. SettingsFile splits the bytes into
// key and value entries under fixed limits on piece length, line count and the distance from key
// to value. GameSettings finds the file through the game's data files, supplies defaults for known
// keys and takes the caller's default for others. decimalValue and cutText are tested on their own
// for number conversion and text sizes. A fake archive plays a data file whose stream runs on past
// the end of the member.
std::string repeat(std::string_view line, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += line;
    return out;
}

struct LineCase {
    const char* what;
    std::string file;
    std::string key;
    std::optional<std::string> expected; // nullopt: the key is not set
};

// gtest calls this to print a parameter; the short label keeps raw control and CP932 bytes out of
// the test output.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.what; }

class config_SettingsFileLines : public testing::TestWithParam<LineCase> {};

TEST_P(config_SettingsFileLines, GiveTheValueTheRulesSay)
{
    const LineCase& c = GetParam();
    SettingsFile file = SettingsFile::parse(bytesOf(c.file));
    const std::string* value = file.find(c.key);
    if (c.expected) {
        ASSERT_NE(value, nullptr) << c.what;
        EXPECT_EQ(*value, *c.expected) << c.what;
    } else {
        EXPECT_EQ(value, nullptr) << c.what;
    }
}

const std::string kPiece(509, 'x'); // with "A " this fills one 511-byte read

INSTANTIATE_TEST_SUITE_P(Cases, config_SettingsFileLines,
    testing::Values(LineCase {"bar becomes blank", "TITLEBAR My|Game\n", "TITLEBAR", "My Game"},
        LineCase {"leading blank skips the line", " TITLEBAR My|Game\n", "TITLEBAR", std::nullopt},
        LineCase {"leading tab skips the line", "\tTITLEBAR My|Game\n", "TITLEBAR", std::nullopt},
        LineCase {"two slashes skip the line", "//TITLEBAR My|Game\n", "TITLEBAR", std::nullopt},
        LineCase {"one slash skips the line", "/TITLEBAR My|Game\n", "TITLEBAR", std::nullopt},
        LineCase {"a key without value adds nothing", "CLIENT_WIDTH\nCLIENT_WIDTH 800\n", "CLIENT_WIDTH", "800"},
        LineCase {"trailing blanks are no value", "CLIENT_WIDTH   \n", "CLIENT_WIDTH", std::nullopt},
        LineCase {"[EOF] ends the file", "A 1\n[EOF]\nCLIENT_WIDTH 800\n", "CLIENT_WIDTH", std::nullopt},
        LineCase {"[EOF] needs only its five bytes", "[EOF]junk\nA 1\n", "A", std::nullopt},
        LineCase {"keys are case-sensitive", "client_width 800\n", "CLIENT_WIDTH", std::nullopt},
        LineCase {"the first key wins", "A 1\nA 2\n", "A", "1"},
        LineCase {"further tokens are ignored", "A 1 2 3\n", "A", "1"},
        LineCase {"tabs and control bytes split", "A\t\x01\x1f" "7\x02tail\n", "A", "7"},
        LineCase {"crlf reads as lf", "A 1\r\nB 2\r\n", "B", "2"},
        LineCase {"a lone cr splits like a blank", "A\r1\n", "A", "1"},
        LineCase {"no line end at the end", "A 1", "A", "1"},
        LineCase {"value 99 bytes after the key", "A" + std::string(99, ' ') + "v\n", "A", "v"},
        LineCase {"value 100 bytes after the key", "A" + std::string(100, ' ') + "v\n", "A", std::nullopt},
        LineCase {"a nul ends the line", std::string("A\0 1\nB 2\n", 9), "A", std::nullopt},
        LineCase {"the line after a nul still counts", std::string("A 1\0x\nB 2\n", 10), "B", "2"},
        LineCase {"bytes from 0x80 are text", "T \x82\xa0\x82\xa2|\x82\xa4\n", "T", "\x82\xa0\x82\xa2 \x82\xa4"},
        LineCase {"a long line's first piece", "A " + kPiece + "B 7\n", "A", kPiece},
        LineCase {"a long line's rest is a line", "A " + kPiece + "B 7\n", "B", "7"},
        LineCase {"line 400 is read", repeat("//\n", 399) + "A 1\n", "A", "1"},
        LineCase {"line 401 is not", repeat("//\n", 400) + "A 1\n", "A", std::nullopt},
        LineCase {"pieces count as lines", repeat("//\n", 399) + "A " + kPiece + "B 7\n", "B", std::nullopt}));

TEST(config_SettingsFile, DamagedBytesNeverBreakTheParse)
{
    std::string bytes;
    // 131 is odd, so each full run of 256 bytes holds every byte value once, NUL and line feed
    // included.
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>((i * 131 + 7) & 0xFF);
    bytes += "\nZ 9\n";
    SettingsFile file = SettingsFile::parse(bytesOf(bytes));
    for (const auto& entry : file.entries()) {
        EXPECT_FALSE(entry.key.empty());
        EXPECT_FALSE(entry.value.empty());
        EXPECT_LE(entry.key.size() + entry.value.size(), SettingsFile::kLineBuffer - 1);
    }
}

struct NumberCase {
    const char* text;
    int expected;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << test::label(c.text); }

class config_DecimalValue : public testing::TestWithParam<NumberCase> {};

TEST_P(config_DecimalValue, ConvertsLikeTheCLibraryWithoutOverflow)
{
    EXPECT_EQ(base::decimalValue(GetParam().text), GetParam().expected) << GetParam().text;
}

// Leading white space and one sign are accepted, then digits up to the first other byte; without a
// digit the result is 0. A number outside the int range stops at INT_MAX or INT_MIN, a case in
// which atoi has undefined behaviour.
INSTANTIATE_TEST_SUITE_P(Cases, config_DecimalValue,
    testing::Values(NumberCase {"12", 12}, NumberCase {" \t\n-7", -7}, NumberCase {"+5", 5}, NumberCase {"abc", 0},
        NumberCase {"12abc", 12}, NumberCase {"", 0}, NumberCase {"-", 0}, NumberCase {"- 3", 0},
        NumberCase {"2147483647", INT_MAX}, NumberCase {"-2147483648", INT_MIN},
        NumberCase {"99999999999999999999", INT_MAX}, NumberCase {"-99999999999999999999", INT_MIN}));

TEST(config_CutText, KeepsSizeMinusOneBytesAndWholeCharacters)
{
    // The size leaves room for a terminator, as in a C buffer: 4 keeps three bytes and 1 keeps
    // none. Size 0 means no limit.
    EXPECT_EQ(cutText("abcdef", 4), "abc");
    EXPECT_EQ(cutText("abc", 4), "abc");
    EXPECT_EQ(cutText("abc", 0), "abc");
    EXPECT_EQ(cutText("abc", 1), "");
    // "あい" is four bytes; a cut at three keeps only the first character.
    EXPECT_EQ(cutText("\x82\xa0\x82\xa2", 4), "\x82\xa0");
}

class config_GameSettings : public testing::Test {
protected:
    std::optional<GameSettings> load(std::string_view fileText)
    {
        test::writeFile(m_files, m_game.path() + "/quoril.env", fileText);
        return GameSettings::load(m_folder);
    }

    // Members are built in the order of declaration, and m_folder's initialiser uses the two above
    // it, so it has to stay last.
    test::TempDir m_game;
    platform::PosixFileSystem m_files;
    data::FolderFiles m_folder {m_files, m_game.path()};
};

TEST_F(config_GameSettings, MissingFileIsReported)
{
    EXPECT_FALSE(GameSettings::load(m_folder).has_value());
}

TEST_F(config_GameSettings, FileNameIsFoundWhateverItsCase)
{
    // load() would write the lower-case name, so this file is written by hand.
    test::writeFile(m_files, m_game.path() + "/QUORIL.ENV", "CLIENT_WIDTH 800\n");
    auto game = GameSettings::load(m_folder);
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->integer(GameKey::ClientWidth), 800);
}

TEST_F(config_GameSettings, KnownKeysFallBackToTheirDefaults)
{
    // A key without a value and a key in the wrong case both leave the default, hence 640 and 480.
    // 60fps gives 60 because the conversion stops at the f.
    auto game = load("CLIENT_WIDTH\nclient_height 600\nTITLEBAR My|Game\nMAX_FPS 60fps\n");
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->integer(GameKey::ClientWidth), 640);
    EXPECT_EQ(game->integer(GameKey::ClientHeight), 480);
    EXPECT_EQ(game->text(GameKey::TitleBar), "My Game");
    EXPECT_EQ(game->integer(GameKey::MaxFps), 60);
    EXPECT_EQ(game->text(GameKey::RegGlobal), "QUORIL_SYSTEM");
    EXPECT_EQ(game->text(GameKey::HelpFile), "none");
    // Engine text is CP932: the default caption is converted from its literal.
    EXPECT_EQ(game->text(GameKey::AppName), base::engineText("ＱＵＯＲＩＬ　スクリプトエンジン"));
    EXPECT_EQ(game->text(GameKey::GyoutouKinsoku).size(), 98u);
    EXPECT_EQ(game->text(GameKey::GyoumatuKinsoku), base::engineText("「『（【‘“〔［｛〈《"));
}

TEST_F(config_GameSettings, UnknownKeysUseTheCallersDefaultAndBufferSize)
{
    auto game = load("MY_KEY abcdef\n");
    ASSERT_TRUE(game.has_value());
    // The key is present, so its text is converted and gives 0; the 5 applies only where the key
    // is missing.
    EXPECT_EQ(game->integer("MY_KEY", 5), 0);
    EXPECT_EQ(game->integer("OTHER", 5), 5);
    EXPECT_EQ(game->text("MY_KEY", "-", 4), "abc");
    // The caller's default is cut by the same size as a value from the file.
    EXPECT_EQ(game->text("OTHER", "fallback", 4), "fal");
}

struct ShapeCase {
    const char* file;
    int expected;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << test::label(c.file); }

// Takes load() from the fixture and the row from WithParamInterface; TestWithParam would bring in
// testing::Test a second time.
class config_DefaultIsWide : public config_GameSettings, public testing::WithParamInterface<ShapeCase> {};

TEST_P(config_DefaultIsWide, FollowsTheScreenShapeUnlessSet)
{
    auto game = load(GetParam().file);
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->integer(GameKey::DefaultIsWide), GetParam().expected) << GetParam().file;
}

// The numbers on the right are width * 100 / height in integers, and below 136 the answer is 1. So
// 652 * 100 / 480 = 135 gives 1, and 653 * 100 / 480 = 136 gives 0. The largest int times 100
// needs a type wider than int, and a height of 0 must be caught before the division.
INSTANTIATE_TEST_SUITE_P(Cases, config_DefaultIsWide,
    testing::Values(ShapeCase {"", 1},                                           // 640 x 480: 133
        ShapeCase {"CLIENT_WIDTH 652\n", 1},                                     // 135 (integer division)
        ShapeCase {"CLIENT_WIDTH 653\n", 0},                                     // 136
        ShapeCase {"CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\n", 0},                 // 177
        ShapeCase {"CLIENT_WIDTH 1280\nCLIENT_HEIGHT 720\nDEFAULTISWIDE 1\n", 1}, // set in the file
        ShapeCase {"CLIENT_HEIGHT 0\n", 1},                                      // no shape, no division
        ShapeCase {"CLIENT_WIDTH 2147483647\nCLIENT_HEIGHT 1\n", 0}));           // no overflow

// An archive member's stream runs on into the archive; only the member's
// bytes belong to the settings file.
class ArchiveMember final : public base::GameFiles {
public:
    explicit ArchiveMember(std::string member, std::string rest) : m_member(std::move(member)), m_rest(std::move(rest)) {}
    std::unique_ptr<platform::InputFile> probe(std::string_view) override
    {
        return std::make_unique<Stream>(m_member + m_rest);
    }
    // Counts the member alone, while the stream from probe() also carries the rest, so a reader
    // must stop by this size and not at the stream's end.
    uint64_t lookupSize(std::string_view) override { return m_member.size(); }
    std::optional<std::string> path(std::string_view) override { return "game.arc"; }
    uint64_t time(std::string_view) override { return 0; }
    int addSource(std::string_view, bool) override { return 1; }

private:
    class Stream final : public platform::InputFile {
    public:
        explicit Stream(std::string bytes) : m_bytes(std::move(bytes)) {}
        size_t read(std::span<uint8_t> out) override
        {
            size_t n = std::min(out.size(), m_bytes.size() - m_pos);
            std::copy_n(m_bytes.data() + m_pos, n, out.data());
            m_pos += n;
            return n;
        }
        // Seeking fails here, so a load that succeeds has to read straight through from the start.
        bool seek(int64_t, platform::SeekOrigin) override { return false; }
        int64_t tell() override { return static_cast<int64_t>(m_pos); }
        bool atEnd() override { return m_pos == m_bytes.size(); }

    private:
        std::string m_bytes;
        size_t m_pos = 0;
    };
    std::string m_member;
    std::string m_rest;
};

TEST(config_GameSettingsArchive, ReadsOnlyTheMembersBytes)
{
    // Reading on past the member would turn B 2 into B 23 and add C 4; the cut in mid-line makes
    // even one extra byte visible.
    ArchiveMember files("A 1\nB 2", "3\nC 4\n");
    auto game = GameSettings::load(files);
    ASSERT_TRUE(game.has_value());
    EXPECT_EQ(game->integer("B", -1), 2);
    EXPECT_EQ(game->integer("C", -1), -1);
}

} // namespace
} // namespace quoril::config
