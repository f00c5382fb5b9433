// Text files of scripts: fields and lines read from data files, handles
// checked against the open files, and writing only into a chosen file.
#include "calls_fixture.h"

using namespace quoril;
using quoril::testing::CallsFixture;

namespace {

// Runs small assembled scripts that open, read, write and close text files through system calls,
// then checks the globals, message boxes and disk files they leave. The reading tests write a data
// file first and join the helper strings into one script body. The helpers' reads share the handle
// in @h@GLOBAL and so one position in the file, which makes their order matter. The writing tests
// set the save dialog's answer before the script runs, because that answer, not the name in the
// script, decides the file.
class TextFileCallsTest : public CallsFixture {
protected:
    // Opens NAME for reading into @h@GLOBAL first.
    void runReading(const std::string& name, const std::string& body)
    {
        rt().releaseAll();
        runBody("push.s \"" + name + "\"\nsys 0xE4E3B40D 1\nput.i @h@GLOBAL\n" + body);
    }
};

// Reads the next field as an integer into VAR.
std::string fieldInt(const std::string& var) { return "load.i @h@GLOBAL\nsys 0x2539D212 1\nput.i " + var + "\n"; }
std::string fieldText(const std::string& var) { return "load.i @h@GLOBAL\nsys 0x55232561 1\nput.s " + var + "\n"; }
std::string line(const std::string& var, const char* id = "0x6008BEBB")
{
    return std::string("load.i @h@GLOBAL\nsys ") + id + " 1\nput.s " + var + "\n";
}

} // namespace

TEST_F(TextFileCallsTest, FieldsComeFromCleanedLinesUpToEachComma)
{
    // The data mixes CRLF and LF, and its last line has no ending. The heading and the blank line
    // give no fields, so the read after 20 gets 名前, without its quotes or leading spaces.
    writeFile("data.txt", base::utf8ToCp932("; heading\r\n"
                                            "10,20 ; comment\r\n"
                                            "   \r\n"
                                            "  \"名前\", 30 // note\n"
                                            "5,\n"
                                            "7\n"
                                            "last, line\n"
                                            "\"quoted\""));
    // The whole-line read follows 7, the last field of its line, so it gets the next line entire,
    // comma included. The last three reads run past the end of the file.
    runReading("data.txt", fieldInt("@a@GLOBAL") + fieldInt("@b@GLOBAL") + fieldText("@name@GLOBAL") +
            fieldInt("@c@GLOBAL") + fieldInt("@five@GLOBAL") + fieldInt("@empty@GLOBAL") + fieldInt("@seven@GLOBAL") +
            line("@line@GLOBAL") + fieldText("@quoted@GLOBAL") + fieldInt("@endInt@GLOBAL") +
            fieldText("@endText@GLOBAL") + line("@endLine@GLOBAL", "0xE8A6A59F"));
    EXPECT_NE(globalInt("@h@GLOBAL"), 0);
    EXPECT_EQ(globalInt("@a@GLOBAL"), 10);
    EXPECT_EQ(globalInt("@b@GLOBAL"), 20);
    EXPECT_EQ(globalText("@name@GLOBAL"), "名前");
    EXPECT_EQ(globalInt("@c@GLOBAL"), 30);
    EXPECT_EQ(globalInt("@five@GLOBAL"), 5);
    EXPECT_EQ(globalInt("@empty@GLOBAL"), 0) << "a comma at the end leaves an empty field";
    EXPECT_EQ(globalInt("@seven@GLOBAL"), 7);
    EXPECT_EQ(globalText("@line@GLOBAL"), "last, line");
    EXPECT_EQ(globalText("@quoted@GLOBAL"), "quoted");
    EXPECT_EQ(globalInt("@endInt@GLOBAL"), 0);
    EXPECT_EQ(globalText("@endText@GLOBAL"), "");
    EXPECT_EQ(globalText("@endLine@GLOBAL"), "");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TextFileCallsTest, TheRestOfALineCountsAsTheNextLine)
{
    writeFile("data.txt", "10, 20 ,x\nnext\n");
    runReading("data.txt", fieldInt("@a@GLOBAL") + line("@rest@GLOBAL") + line("@next@GLOBAL"));
    EXPECT_EQ(globalInt("@a@GLOBAL"), 10);
    // The field read used up "10" and its comma. The space after that comma is dropped, the one
    // before the next comma stays.
    EXPECT_EQ(globalText("@rest@GLOBAL"), "20 ,x");
    EXPECT_EQ(globalText("@next@GLOBAL"), "next");
}

TEST_F(TextFileCallsTest, LongLinesAreReadInPiecesWithoutSplittingACharacter)
{
    std::string longLine;
    for (int i = 0; i < 1200; ++i)
        longLine += "あ";
    // Each あ takes 2 bytes in CP932, so the line is 2400 bytes long before its newline.
    writeFile("long.txt", base::utf8ToCp932(longLine) + "\nend\n");
    runReading("long.txt", line("@first@GLOBAL") + line("@second@GLOBAL") + line("@third@GLOBAL"));
    // The sizes are counted on the raw CP932 values; globalText would convert them to UTF-8, where
    // あ takes 3 bytes.
    const runtime::ScriptValue* first = global("@first@GLOBAL");
    const runtime::ScriptValue* second = global("@second@GLOBAL");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text().size(), 2046u) << "2047 bytes would cut the 1024th character";
    EXPECT_EQ(second->text().size(), 2400u - 2046u);
    EXPECT_EQ(globalText("@third@GLOBAL"), "end");
}

TEST_F(TextFileCallsTest, MissingClosedAndMadeUpHandlesReadAsTheEnd)
{
    writeFile("data.txt", "1,2\n");
    // The missing file's handle is copied to @missing@GLOBAL before data.txt's handle replaces it
    // in @h@GLOBAL.
    runReading("nothing.txt", "load.i @h@GLOBAL\nput.i @missing@GLOBAL\n"
                              "push.s \"data.txt\"\nsys 0xE4E3B40D 1\nput.i @h@GLOBAL\n"
                              "load.i @h@GLOBAL\nsys.drop 0xD6333B3C 1\n" +
            fieldInt("@closed@GLOBAL") +
            "push.i 12345\nsys 0x2539D212 1\nput.i @madeUp@GLOBAL\n"
            "push.i 12345\nsys 0x6008BEBB 1\nput.s @madeUpLine@GLOBAL\n"
            "push.i 12345\nsys.drop 0xD6333B3C 1\n");
    EXPECT_EQ(globalInt("@missing@GLOBAL"), 0);
    // The first field of data.txt is 1, so 0 shows that the closed handle no longer reads the
    // file.
    EXPECT_EQ(globalInt("@closed@GLOBAL"), 0);
    EXPECT_EQ(globalInt("@madeUp@GLOBAL"), 0);
    EXPECT_EQ(globalText("@madeUpLine@GLOBAL"), "");
    EXPECT_TRUE(boxes().empty());
}

namespace {

// A write takes the text pushed first and the handle pushed last. Only the first write keeps its
// result.
const char* kWriteTwoLines = "push.s \"save.txt\"\nsys 0xD1921ED9 1\nput.i @h@GLOBAL\n"
                             "push.s \"一行目\"\nload.i @h@GLOBAL\nsys 0x63B8CB23 2\nput.i @written@GLOBAL\n"
                             "push.s \"two\"\nload.i @h@GLOBAL\nsys.drop 0x63B8CB23 2\n"
                             "load.i @h@GLOBAL\nsys.drop 0xD6333B3C 1";

} // namespace

TEST_F(TextFileCallsTest, WritesGoIntoTheFileTheUserChose)
{
    std::filesystem::path chosen = dir() / "chosen.txt";
    m_dialogs.setSaveFileAnswer(chosen.string());
    runBody(kWriteTwoLines);
    EXPECT_NE(globalInt("@h@GLOBAL"), 0);
    EXPECT_EQ(globalInt("@written@GLOBAL"), globalInt("@h@GLOBAL"));
    // Each write ends its line with a bare LF, and the text reaches the disk as CP932.
    EXPECT_EQ(readFile(chosen), base::utf8ToCp932("一行目\ntwo\n"));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TextFileCallsTest, WithoutAChosenFileTheHandleWritesNothing)
{
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        std::string proposed;
        const char* report; // "" for none
    };
    std::filesystem::path unchosen = dir() / "unchosen.txt";
    // The long name has 188 + 4 = 192 characters and is refused although the dialog has a usable
    // answer ready.
    const Case cases[] = {
        {"cancelled", std::nullopt, "save.txt", ""},
        {"the name is too long", unchosen.string(), std::string(188, 'n') + ".txt", "ファイル名が長すぎます"},
        {"the file cannot be opened", (dir() / "no-such-folder" / "x.txt").string(), "save.txt", "エラーです"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rt().releaseAll();
        // Boxes of an earlier case would upset the count of exactly one below.
        m_dialogs.clearShown();
        m_dialogs.setSaveFileAnswer(c.answer);
        std::string body = kWriteTwoLines;
        // 8 is the length of "save.txt".
        body.replace(body.find("save.txt"), 8, c.proposed);
        runBody(body);
        // Even without a file the script gets a nonzero handle, unlike a failed open for reading,
        // which gives 0.
        EXPECT_NE(globalInt("@h@GLOBAL"), 0);
        EXPECT_FALSE(std::filesystem::exists(unchosen));
        EXPECT_FALSE(std::filesystem::exists(dir() / "no-such-folder"));
        if (*c.report) {
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0].text, c.report);
            EXPECT_EQ(boxes()[0].icon, platform::BoxIcon::Error);
        } else {
            EXPECT_TRUE(boxes().empty());
        }
    }
}
