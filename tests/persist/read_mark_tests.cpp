// Read marks: attaching by name and count, marking lines, the file's round
// trip, and damaged files.
#include "persist/read_mark_store.h"

#include "runtime/object_loader.h"
#include "runtime/script_object.h"
#include "runtime/script_thread.h"

#include <gtest/gtest.h>

using namespace quoril;

namespace {

// Passes line `line` of `object` and says whether it was read before.
bool pass(persist::ReadMarkStore& marks, runtime::ScriptObject& object, int32_t line)
{
    runtime::ScriptFrame frame;
    frame.object = &object;
    frame.line = line;
    return marks.lineAlreadyRead(frame);
}

TEST(ReadMarks, LinesAreReadOnTheSecondPass)
{
    persist::ReadMarkStore marks;
    runtime::ScriptObject object;
    object.name = "START.QRO";
    object.readMarks = marks.attach(object.name, 9);
    auto* record = static_cast<persist::ReadMarkStore::Record*>(object.readMarks);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->marks.size(), 18u);
    EXPECT_FALSE(pass(marks, object, 8));
    EXPECT_EQ(record->marks[1], 1);
    EXPECT_TRUE(pass(marks, object, 8));
    EXPECT_FALSE(pass(marks, object, 0));
    // A marker past the object's count marks nothing and stays unread.
    EXPECT_FALSE(pass(marks, object, 9));
    EXPECT_FALSE(pass(marks, object, 65535));
    EXPECT_TRUE(marks.has("start"));
    EXPECT_TRUE(marks.has("dir\\Start.txt"));
    EXPECT_FALSE(marks.has("other"));
    // Names as the object loader gives them: only the last extension goes,
    // and double-byte characters (one with a backslash as its second byte,
    // one with a lower-case letter) stay whole.
    for (const char* file : {"scene.v2.qrs", "scene\x95\x5c.qrs", "\203abc.qrs"}) {
        runtime::ScriptObject named;
        named.name = runtime::ObjectLoader::objectName(file);
        named.readMarks = marks.attach(named.name, 3);
        EXPECT_TRUE(marks.has(std::string("dir\\") + file)) << file;
    }
    EXPECT_FALSE(marks.has("\203ABC.qrs")) << "another double-byte character";
    EXPECT_FALSE(marks.has("scene")) << "scene.v2 is not scene";

    // The always-read filter makes every line of a named object read.
    runtime::ScriptObject other;
    other.name = "OTHER.QRO";
    marks.setAlwaysRead("other.qro;x");
    EXPECT_TRUE(pass(marks, other, 3));
    marks.setAlwaysRead("");
    EXPECT_FALSE(pass(marks, other, 3));
}

TEST(ReadMarks, FileRoundTripAndChangedCounts)
{
    persist::ReadMarkStore marks;
    runtime::ScriptObject a;
    a.name = "A.QRO";
    a.readMarks = marks.attach(a.name, 20);
    pass(marks, a, 3);
    runtime::ScriptObject b;
    b.name = "B.QRO";
    b.readMarks = marks.attach(b.name, 5);
    pass(marks, b, 4);
    std::vector<uint8_t> bytes = marks.serialise();
    ASSERT_EQ(bytes.size(), 148u + 19 + 148 + 17);

    persist::ReadMarkStore next;
    std::string error;
    ASSERT_TRUE(next.load(bytes, error)) << error;
    EXPECT_EQ(next.size(), 2u);
    a.readMarks = next.attach("a.qro", 20);
    EXPECT_TRUE(pass(next, a, 3));
    EXPECT_FALSE(pass(next, a, 4));
    // A recompiled object with another count forgets its marks; a count of
    // 0 removes its record.
    b.readMarks = next.attach("B.QRO", 6);
    EXPECT_FALSE(pass(next, b, 4));
    EXPECT_EQ(next.attach("A.QRO", 0), nullptr);
    EXPECT_FALSE(next.has("a"));
    EXPECT_TRUE(next.has("b"));

    // A record cut short at the end is dropped, the others kept.
    persist::ReadMarkStore cut;
    ASSERT_TRUE(cut.load(std::span(bytes).first(bytes.size() - 3), error));
    EXPECT_EQ(cut.size(), 1u);
}

TEST(ReadMarks, DamagedRecordsRefuseTheFile)
{
    persist::ReadMarkStore marks;
    marks.attach("A.QRO", 20);
    const std::vector<uint8_t> good = marks.serialise();
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"mark size not matching the count", 128, 200},
        {"count past the mark bytes", 132, 0xFF},
        {"count negative", 135, 0x80},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        bytes[c.at] = c.value;
        persist::ReadMarkStore loaded;
        loaded.attach("KEEP.QRO", 1);
        std::string error;
        EXPECT_FALSE(loaded.load(bytes, error)) << c.what;
        EXPECT_EQ(loaded.size(), 0u) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    std::vector<uint8_t> unterminated = good;
    std::fill(unterminated.begin(), unterminated.begin() + 128, 'A');
    persist::ReadMarkStore loaded;
    std::string error;
    EXPECT_FALSE(loaded.load(unterminated, error));
}

} // namespace
