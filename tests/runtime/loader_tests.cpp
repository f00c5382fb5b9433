// Loading script objects: names, function lookup order, scrambled code,
// reloads, read-mark records and damaged files.
#include "script_fixture.h"

#include "runtime/object_file.h"

using namespace quoril;
using quoril::testing::anyContains;
using quoril::testing::ScriptFixture;

namespace {

class LoaderTest : public ScriptFixture {};

// A printf pattern whose only conversion is the %d, so a literal percent sign added here must be
// doubled. Each object made from it defines the same $who@GLOBAL with a different number; main
// stores what the call returned, and that number tells which object's function was reached.
const char* kWhoAmI = R"(
.entry main
.function $main@GLOBAL
main:
    call $who@GLOBAL 0
    put.i @fromMain@GLOBAL
    ret
.function $who@GLOBAL
    push.i %d
    ret
)";

std::string whoAmI(int id)
{
    // snprintf cuts silently at the buffer's size. The pattern is well under 200 characters, but a
    // much longer one needs a larger buffer, or the script loses its tail.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, kWhoAmI, id);
    return buffer;
}

} // namespace

// Directory and extension are dropped, the rest is upper-cased and .QRO is added, so
// "scenario\Start.txt" and "START" both become START.QRO and must give the same record.
TEST_F(LoaderTest, NameIsReducedToTheUpperCasedObjectName)
{
    addObject("start", ".function $main@GLOBAL\n    ret\n");
    runtime::ScriptObject* o = rt().objects().GetScriptObject("scenario\\Start.txt");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->name, "START.QRO");
    EXPECT_EQ(o->entry, -1) << "an object without entry function loads fine";
    EXPECT_EQ(rt().objects().GetScriptObject("START"), o);
    // In CP932 the second byte of 表 is 0x5C, the code of the backslash. A search for separators
    // that goes byte by byte would split the character, so the name has to be walked in whole
    // characters.
    EXPECT_EQ(runtime::ObjectLoader::objectName(base::utf8ToCp932("dir/表.txt")), base::utf8ToCp932("表.QRO"));
}

TEST_F(LoaderTest, ATooLongNameIsAScriptErrorAtTheCallersPosition)
{
    // No object has the cut name either: Cancel leaves the load failure.
    host().dialogs().setPolicy(platform::AnswerPolicy::Cancel);
    // 130 characters is over the limit of 127 that the message names.
    std::string longName(130, 'a');
    addObject("caller", ".entry main\n.function $main@GLOBAL\nmain:\n    line 7\n    push.s \"" + longName +
            "\"\n    sys.drop 0xCD00D280 1\n    ret\n");
    run("caller");
    std::string want = "CALLER.QRO(7) : ファイル名[" + longName + "]が長すぎます127文字以内にしてください。";
    EXPECT_TRUE(anyContains(boxes(), want));
    std::ifstream log(dir() / "debugout.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // The box text is compared as UTF-8 but the log is written in CP932, so the expected text is
    // converted before the search.
    EXPECT_NE(text.find(base::utf8ToCp932(want)), std::string::npos) << "the report is logged";

    // The boxes of the first half contain the very text that must now be absent, so they are
    // cleared first. Only the length message is ruled out; the failed load may still show boxes of
    // its own.
    host().dialogs().clearShown();
    rt().setReleaseMode(true);
    rt().objects().GetScriptObject(longName);
    EXPECT_FALSE(anyContains(boxes(), "長すぎます")) << "release mode keeps it silent";
}

// Two objects define $who@GLOBAL, returning 1 and 2. TWO is loaded last, yet a call from ONE gives
// 1, since the caller's own object is searched first. THIRD has no such function and gets 2, which
// also shows that running ONE again does not move it ahead of TWO.
TEST_F(LoaderTest, OwnObjectWinsThenTheMostRecentlyLoaded)
{
    addObject("one", whoAmI(1));
    addObject("two", whoAmI(2));
    addObject("third", R"(
.entry main
.function $main@GLOBAL
main:
    call $who@GLOBAL 0
    put.i @fromThird@GLOBAL
    ret
)");
    // The explicit loads fix the order that the last check depends on. With these two lines
    // swapped, THIRD would reach the function of ONE.
    ASSERT_NE(rt().objects().GetScriptObject("one"), nullptr);
    ASSERT_NE(rt().objects().GetScriptObject("two"), nullptr);
    run("one");
    EXPECT_EQ(globalInt("@fromMain@GLOBAL"), 1) << "a call from inside ONE finds its own function";
    run("third");
    EXPECT_EQ(globalInt("@fromThird@GLOBAL"), 2) << "a third object finds the one loaded last";
}

TEST_F(LoaderTest, ScrambledObjectRunsLikeThePlainOne)
{
    // Pad the code past one 1024-byte block so both unscrambling steps run.
    std::string padding;
    // Each pushed number is popped at once, so the padding adds code without changing the stack
    // that the lines after it see.
    for (int i = 0; i < 150; ++i)
        padding += "    push.i " + std::to_string(i) + "\n    pop\n";
    std::string source = ".entry main\n.function $main@GLOBAL\nmain:\n" + padding +
        "    push.s \"スクランブル\"\n    put.s @s@GLOBAL\n    ret\n";
    addObject("scrambled", source, true);
    std::vector<uint8_t> bytes;
    {
        // The inner block closes the stream before the loader opens the same file.
        std::ifstream in(dir() / "scrambled.qro", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The string is built up to the first zero byte, so this compares the 15 characters of the
    // magic and leaves out the zero that fills its 16th byte. It proves that the object really was
    // written scrambled, without which the run below would show nothing.
    ASSERT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "QuorilObjX1.000");
    run("scrambled");
    EXPECT_EQ(globalText("@s@GLOBAL"), "スクランブル");
}

TEST_F(LoaderTest, AnotherKeyCannotReadTheCode)
{
    addObject("scrambled", ".entry main\n.function $main@GLOBAL\nmain:\n    push.i 5\n    put.i @r@GLOBAL\n    ret\n", true);
    runtime::ScrambleKey other {};
    other.fill(0x13579BDF);
    // The key is changed after the object was written, so the file and the loader disagree.
    // Setting it before addObject could let both sides use the same key.
    rt().objects().setScrambleKey(other);
    run("scrambled");
    // A null global means that put.i never ran, which is stronger than finding a value other than
    // 5.
    EXPECT_EQ(global("@r@GLOBAL"), nullptr);
    EXPECT_FALSE(boxes().empty()) << "garbage code is reported, not run blindly";
}

// The first half asks twice for an unchanged file and expects the same record with no retired
// code. The second half rewrites the file and expects the same record again, now with new code and
// one retired block, so pointers to the record held elsewhere survive a reload.
TEST_F(LoaderTest, AskingTwiceReadsOnceAndAChangedFileIsRefilledInPlace)
{
    addObject("obj", whoAmI(1));
    runtime::ScriptObject* first = rt().objects().GetScriptObject("obj");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(rt().objects().GetScriptObject("obj"), first);
    EXPECT_EQ(first->retiredCode.size(), 0u);

    addObject("obj", whoAmI(2));
    // Both writes can fall within one tick of the file system's clock. Moving the time five
    // seconds ahead makes the second file differ in time for certain.
    auto later = std::filesystem::last_write_time(dir() / "obj.qro") + std::chrono::seconds(5);
    std::filesystem::last_write_time(dir() / "obj.qro", later);
    runtime::ScriptObject* second = rt().objects().GetScriptObject("obj");
    EXPECT_EQ(second, first) << "the record stays where it is in the list";
    EXPECT_EQ(second->retiredCode.size(), 1u) << "old code stays alive for frames pointing into it";
    run("obj");
    EXPECT_EQ(globalInt("@fromMain@GLOBAL"), 2);
}

TEST_F(LoaderTest, ReadMarkRecordsAreAttachedByNameAndCount)
{
    // Stands in for the read-mark store and notes every request. The 0x1 it returns is only a
    // non-null token to compare against and must not be dereferenced.
    struct Marks final : runtime::ReadMarks {
        std::vector<std::pair<std::string, int>> attached;
        void* attach(const std::string& name, int32_t count) override
        {
            attached.emplace_back(name, count);
            return count > 0 ? reinterpret_cast<void*>(0x1) : nullptr;
        }
    } marks;
    auto& attached = marks.attached;
    rt().readMarks().set(&marks);
    addObject("marks", ".readmarks 3\n.function $main@GLOBAL\n    ret\n");
    addObject("nomarks", ".function $main@GLOBAL\n    ret\n");
    EXPECT_NE(rt().objects().GetScriptObject("marks")->readMarks, nullptr);
    EXPECT_EQ(rt().objects().GetScriptObject("nomarks")->readMarks, nullptr);
    ASSERT_EQ(attached.size(), 2u);
    // The store is asked with the reduced name, MARKS.QRO, not with the name the caller gave.
    EXPECT_EQ(attached[0], std::make_pair(std::string("MARKS.QRO"), 3));
    // An object without .readmarks still makes a request, with count 0, so an implementation of
    // attach must accept zero.
    EXPECT_EQ(attached[1].second, 0);
}

// Release mode silences the report of a too long name, but a missing function switches that mode
// off and shows its box.
TEST_F(LoaderTest, MissingFunctionIsShownEvenInReleaseMode)
{
    addObject("caller", ".entry main\n.function $main@GLOBAL\nmain:\n    call.drop $nowhere@GLOBAL 0\n    ret\n");
    rt().setReleaseMode(true);
    host().dialogs().setPolicy(platform::AnswerPolicy::Cancel);
    run("caller");
    EXPECT_TRUE(anyContains(boxes(), "がメモリ上に発見できませんでした"));
    EXPECT_FALSE(rt().releaseMode()) << "release mode is off for the rest of the run";
}

TEST_F(LoaderTest, DamagedObjectsGetTheLoaderReport)
{
    // Builds a file by hand: 16 bytes of magic, then entry at offset 16, read-mark count at 20,
    // function count at 24 and code size at 28, followed by zero bytes as code. No function table
    // is written, so a non-zero count makes the loader look for one at 28, the offset its report
    // names. The declared codeSize and the real codeBytes are separate so that they can disagree,
    // as with 100 and 10.
    auto object = [](uint32_t entry, int32_t marks, int32_t count, uint32_t codeSize, size_t codeBytes) {
        std::vector<uint8_t> b(runtime::kPlainObjectMagic, runtime::kPlainObjectMagic + 16);
        auto put = [&](uint32_t v) {
            // Lowest byte first, whatever the host's byte order: 0x7FFFFFFF is stored as FF FF FF
            // 7F.
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        put(entry);
        put(static_cast<uint32_t>(marks));
        put(static_cast<uint32_t>(count));
        put(codeSize);
        b.resize(b.size() + codeBytes, 0);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged; // what the debug log says is wrong
    };
    std::vector<uint8_t> wrongMagic = object(0, 0, 0, 2, 2);
    // Index 15 is the last of the 16 magic bytes, so a comparison that stops at the visible text
    // would miss this change.
    wrongMagic[15] = 'x';
    // Each case breaks one thing and leaves the rest valid, so the logged offset points at a
    // single cause. The count 0x7FFFFFFF is the largest positive int32: it passes the sign check
    // and has to be caught against the file's length.
    const Case cases[] = {
        {"empty file", {}, "BROKEN.QRO: offset 0: file too short for the magic"},
        {"short magic", {'Q', 'u', 'o'}, "BROKEN.QRO: offset 0: file too short for the magic"},
        {"wrong magic in the last byte", wrongMagic, "BROKEN.QRO: offset 0: not a script object (wrong magic)"},
        {"negative function count", object(0, 0, -1, 2, 2), "BROKEN.QRO: offset 24: negative function count"},
        {"huge function count", object(0, 0, 0x7FFFFFFF, 2, 2),
            "BROKEN.QRO: offset 28: function table runs past the end of the file"},
        {"code size past the end", object(0, 0, 0, 100, 10),
            "BROKEN.QRO: offset 28: code runs past the end of the file"},
        {"negative read-mark count", object(0, -5, 0, 2, 2), "BROKEN.QRO: offset 20: negative read-mark count"},
    };
    host().dialogs().setPolicy(platform::AnswerPolicy::Cancel);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The box text is the same for all cases, so an earlier case's box would satisfy the check
        // below.
        host().dialogs().clearShown();
        writeFile("broken.qro", c.bytes);
        EXPECT_EQ(rt().objects().GetScriptObject("broken"), nullptr);
        EXPECT_TRUE(anyContains(boxes(), "QuorilObj : ファイル [broken] の読み込みで失敗しました"));
        std::ifstream log(dir() / "debugout.log");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    }
}

TEST_F(LoaderTest, RetryLoadsTheObjectOnceItAppears)
{
    int asked = 0;
    // The second box creates the file before it answers Retry, so the third attempt succeeds and
    // asked stays at 2. The Cancel from the fifth box on only ends the loop if the object is never
    // picked up.
    host().dialogs().setResponder([&](const platform::ShownBox&) {
        if (++asked == 2)
            addObject("late", ".function $main@GLOBAL\n    ret\n");
        return asked < 5 ? platform::BoxAnswer::Retry : platform::BoxAnswer::Cancel;
    });
    EXPECT_NE(rt().objects().GetScriptObject("late"), nullptr);
    EXPECT_EQ(asked, 2);
}

// Headless, a retry box answered Retry that comes back unchanged is answered
// Cancel: each loader retry loop ends after two boxes instead of never, or
// after three when each comes after the same other boxes. Boxes that differ,
// or that come after other boxes, are retried as before.
TEST_F(LoaderTest, HeadlessRetriesThatFailTheSameWayEndAtTheSecondBox)
{
    using platform::BoxAnswer;
    ASSERT_EQ(rt().objects().GetScriptObject("missing"), nullptr);
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(host().dialogs().shown()[0].answer, BoxAnswer::Retry);
    EXPECT_EQ(host().dialogs().shown()[1].answer, BoxAnswer::Cancel);

    host().dialogs().clearShown();
    // No object defines this hash, so the search for a function runs into its own retry loop,
    // which must end after two boxes just like the loader's.
    EXPECT_FALSE(rt().objects().FindFunction(0x12345678, nullptr));
    EXPECT_EQ(boxes().size(), 2u);

    host().dialogs().clearShown();
    platform::Dialogs& d = host().dialogs();
    using platform::BoxButtons;
    using platform::BoxIcon;
    // The calls from here on build on each other, since each answer depends on the boxes before
    // it. A box counts as repeated only if text and caption both match the previous retry box.
    EXPECT_EQ(d.messageBox("a", "c", BoxIcon::Error, BoxButtons::RetryCancel), BoxAnswer::Retry);
    EXPECT_EQ(d.messageBox("b", "c", BoxIcon::Error, BoxButtons::RetryCancel), BoxAnswer::Retry) << "another text";
    EXPECT_EQ(d.messageBox("b", "other", BoxIcon::Error, BoxButtons::RetryCancel), BoxAnswer::Retry) << "another caption";
    EXPECT_EQ(d.messageBox("b", "other", BoxIcon::Error, BoxButtons::Ok), BoxAnswer::Ok);
    EXPECT_EQ(d.messageBox("b", "other", BoxIcon::Error, BoxButtons::RetryCancel), BoxAnswer::Retry)
        << "a box in between";
    // The previous box was the same one, answered Retry, with nothing in between, so this is the
    // first true repeat.
    EXPECT_EQ(d.messageBox("b", "other", BoxIcon::Error, BoxButtons::RetryCancel), BoxAnswer::Cancel);
    EXPECT_EQ(d.messageBox("b", "other", BoxIcon::Error, BoxButtons::RetryCancel), BoxAnswer::Retry)
        << "after the Cancel the next box starts afresh";

    // A failure that shows its own box before each retry box: the second
    // time round with the same boxes in between is a loop too.
    host().dialogs().clearShown();
    // The box "r" comes three times, each after "damaged". The second is still retried, as there
    // is no earlier round to compare with; the third finds the same box in between as the second
    // did and is cancelled.
    EXPECT_EQ(d.messageBox("damaged", "c", BoxIcon::Error, BoxButtons::Ok), BoxAnswer::Ok);
    EXPECT_EQ(d.messageBox("r", "c", BoxIcon::Error, BoxButtons::RetryCancel), BoxAnswer::Retry);
    EXPECT_EQ(d.messageBox("damaged", "c", BoxIcon::Error, BoxButtons::Ok), BoxAnswer::Ok);
    EXPECT_EQ(d.messageBox("r", "c", BoxIcon::Error, BoxButtons::RetryCancel), BoxAnswer::Retry)
        << "the boxes in between are new";
    EXPECT_EQ(d.messageBox("damaged", "c", BoxIcon::Error, BoxButtons::Ok), BoxAnswer::Ok);
    EXPECT_EQ(d.messageBox("r", "c", BoxIcon::Error, BoxButtons::RetryCancel), BoxAnswer::Cancel)
        << "the same boxes in between as the time before";
    EXPECT_EQ(d.messageBox("other", "c", BoxIcon::Error, BoxButtons::Ok), BoxAnswer::Ok);
    EXPECT_EQ(d.messageBox("r", "c", BoxIcon::Error, BoxButtons::RetryCancel), BoxAnswer::Retry)
        << "another box in between";
}
