// The save file format: what is written comes back, shared objects stay
// shared, every damaged count or offset is refused whole, slot numbers name
// their files, and a save made by an earlier build still reads.
#include "persist/save_format.h"
#include "persist/save_slots.h"
#include "persist/thumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace quoril;
using namespace quoril::persist;
using runtime::ScriptArray;
using runtime::ScriptString;
using runtime::ScriptValue;

namespace {

// Encodes saves in memory and decodes them again, either untouched or with single words
// overwritten at known offsets, and also checks slot file names and the thumbnail sampler. Sample
// builds a save whose values share an array and a string, so that sharing can be checked after the
// round trip. The damage cases and the reordered-object test patch the encoded bytes through
// set32, which writes little-endian words and does no bounds check. Script values are reference
// counted by hand: Sample releases its own, and a test that decodes successfully ends with
// releaseContents.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Takes over the reference held by v and passes it on in the returned copy; nothing is retained
// here.
ScriptValue named(ScriptValue v, uint32_t hash)
{
    v.hash = hash;
    return v;
}

// Owns one reference for each value in its three lists. Copying a ScriptValue does not retain it,
// so a Sample must not be copied, or its values would be released twice.
struct Sample {
    SaveHeader header;
    Thumbnail thumbnail;
    std::vector<FrameRecord> frames;
    std::vector<ScriptValue> globals, threadGlobals, stack;

    Sample()
    {
        header.title = "title";
        header.sound.music = "bgm01";
        header.sound.musicLoop = 1;
        // Only index 2 is filled, so a sound or volume written to a neighbouring place would show
        // when read back.
        header.sound.sound[2] = "rain";
        header.sound.soundVolume[2] = 500;
        header.messageWindowOpen = 1;
        header.history[0] = 0x41;
        header.history[39999] = 0x42;
        thumbnail = {2, 1, {1, 2, 3, 4, 5, 6}};
        // The nonzero words within a frame differ from each other, so swapped words would fail the
        // comparison after reading.
        FrameRecord outer {"START.QRO", {100, 0, 3, 0, 7, 0, 0, 0, 0, 0}};
        FrameRecord inner {"START.QRO", {200, 4, 6, 1, 9, 12, 0, 0, 0, 0}};
        frames = {outer, inner};
        ScriptArray* a = ScriptArray::create(runtime::kTypeInt, 2, 1, 1);
        a->elements()[1].i = 77;
        ScriptArray* words = ScriptArray::create(runtime::kTypeString, 2, 1, 1);
        // A new string array already holds a string in each element; it is released before being
        // replaced, or its reference would leak.
        runtime::releaseString(words->elements()[0].s);
        words->elements()[0].s = ScriptString::create("w");
        ScriptValue arr = named(ScriptValue::adoptArray(a), 10);
        ScriptValue alias = arr;
        alias.hash = 11;
        // arr and alias point at one array and the destructor releases both, so the second needs a
        // reference of its own.
        runtime::retain(alias);
        // The order matters: the damage cases count on entry 2 being the first one with an object,
        // the int array.
        globals = {named(ScriptValue::makeInt(5), 1), named(ScriptValue::makeFloat(2.5f), 2), arr, alias,
            named(ScriptValue::adoptArray(words), 12)};
        threadGlobals = {named(ScriptValue::adoptString(ScriptString::create("thread")), 20)};
        ScriptValue s = ScriptValue::adoptString(ScriptString::create("shared"));
        ScriptValue s2 = s;
        runtime::retain(s2);
        stack = {
            s, s2, ScriptValue::makeInt(1), ScriptValue::makeInt(2), ScriptValue::makeInt(3), ScriptValue::makeInt(4)};
    }
    ~Sample()
    {
        for (auto* list : {&globals, &threadGlobals, &stack})
            for (auto& v : *list)
                runtime::release(v);
    }
    std::vector<uint8_t> bytes() const { return encodeSave(header, thumbnail, frames, globals, threadGlobals, stack); }
};

TEST(SaveFormat, WhatIsWrittenReadsBack)
{
    Sample s;
    std::vector<uint8_t> bytes = s.bytes();
    ASSERT_GE(bytes.size(), kSaveHeaderSize + 6 + 2 * kFrameRecordSize);
    // The magic is 15 characters, and comparing 16 bytes includes the terminating zero.
    EXPECT_EQ(std::memcmp(bytes.data(), "QuorilSavV1.103", 16), 0);
    SaveContents c;
    std::string error;
    ASSERT_EQ(decodeSave(bytes, c, error), SaveRead::Loaded) << error;
    EXPECT_EQ(c.header.title, "title");
    EXPECT_EQ(c.header.sound.music, "bgm01");
    EXPECT_EQ(c.header.sound.musicLoop, 1);
    EXPECT_EQ(c.header.sound.sound[2], "rain");
    EXPECT_EQ(c.header.sound.soundVolume[2], 500);
    EXPECT_EQ(c.header.messageWindowOpen, 1);
    EXPECT_EQ(c.header.history[39999], 0x42);
    EXPECT_EQ(c.thumbnail.pixels, s.thumbnail.pixels);
    ASSERT_EQ(c.frames.size(), 2u);
    EXPECT_EQ(c.frames[1].object, "START.QRO");
    EXPECT_EQ(c.frames[1].words, s.frames[1].words);
    ASSERT_EQ(c.globals.count(), 5);
    EXPECT_EQ(c.globals.at(0).i, 5);
    EXPECT_EQ(c.globals.at(1).f, 2.5f);
    // Compares pointers, not contents: two equal but separate arrays would fail, since a script
    // changing one variable must see the change in the other.
    EXPECT_EQ(c.globals.at(2).a, c.globals.at(3).a) << "one array for two variables";
    EXPECT_EQ(c.globals.at(2).a->elements()[1].i, 77);
    EXPECT_EQ(c.globals.at(4).a->elements()[0].s->text(), "w");
    EXPECT_EQ(c.globals.at(0).cls, runtime::kClassGlobal);
    EXPECT_EQ(c.threadGlobals.at(0).text(), "thread");
    EXPECT_EQ(c.threadGlobals.at(0).cls, runtime::kClassThreadGlobal);
    EXPECT_EQ(c.stack[0].s, c.stack[1].s) << "a shared string is shared again";
    EXPECT_EQ(c.stack[5].cls, runtime::kClassStack);
    releaseContents(c);
}

TEST(SaveFormat, DamagedFilesAreRefusedWhole)
{
    Sample s;
    const std::vector<uint8_t> good = s.bytes();
    // The layout is header, thumbnail pixels (2 * 1 * 3 = 6 bytes), frame records, value entries,
    // then the block of objects.
    size_t framesAt = kSaveHeaderSize + 6;
    size_t entriesAt = framesAt + 2 * kFrameRecordSize;
    // Entries take 16 bytes each and run globals, thread globals, stack: 5 + 1 + 6 = 12 entries,
    // or 192 bytes, before the block.
    size_t blockAt = entriesAt + (5 + 1 + 6) * 16;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        SaveRead expected;
    };
    // The word at 144 holds the frame count less one, so 256 means 257 frames and 0xFFFFFFFF would
    // wrap to none. Width and height follow at 148 and 152. In an entry the type is at +4 and the
    // object's offset within the block at +8.
    const Case cases[] = {
        {"cut inside the header", [](auto& b) { b.resize(kSaveHeaderSize - 1); }, SaveRead::TooShort},
        {"another magic", [](auto& b) { b[3] = 'x'; }, SaveRead::Foreign},
        {"cut in the value block", [](auto& b) { b.pop_back(); }, SaveRead::Damaged},
        {"257 frames", [](auto& b) { set32(b, 144, 256); }, SaveRead::Damaged},
        {"frame count wraps", [](auto& b) { set32(b, 144, 0xFFFFFFFF); }, SaveRead::Damaged},
        {"huge thumbnail",
            [](auto& b) {
                // 0x10000 * 0x10000 is 2^32, which is 0 in 32 bits, so a size check done in 32
                // bits would take this for an empty picture.
                set32(b, 148, 0x10000);
                set32(b, 152, 0x10000);
            },
            SaveRead::Damaged},
        {"thumbnail of no height", [](auto& b) { set32(b, 152, 0); }, SaveRead::Damaged},
        {"global count past the end", [](auto& b) { set32(b, 156, 0x0FFFFFFF); }, SaveRead::Damaged},
        {"stack count past the end", [](auto& b) { set32(b, 164, 0x7FFFFFFF); }, SaveRead::Damaged},
        {"block size past the end", [](auto& b) { set32(b, 168, 0xFFFFFFF0); }, SaveRead::Damaged},
        {"unknown type", [&](auto& b) { set32(b, entriesAt + 4, 9); }, SaveRead::Damaged},
        {"object offset outside", [&](auto& b) { set32(b, entriesAt + 2 * 16 + 8, 0x7FFFFFF0); }, SaveRead::Damaged},
        {"array dimensions wrap",
            [&](auto& b) {
                // The block begins with the int array, whose dimensions follow two leading words.
                // Their product also wraps to 0 in 32 bits, so it has to be checked without
                // overflow.
                set32(b, blockAt + 8 + 8, 0x10000);
                set32(b, blockAt + 8 + 4, 0x10000);
            },
            SaveRead::Damaged},
        // The last object is the stack's "shared": 12 bytes of head and 7 of text.
        {"string length past the block", [](auto& b) { set32(b, b.size() - 11, 0x7FFFFFFF); }, SaveRead::Damaged},
        {"object without its own offset", [](auto& b) { set32(b, b.size() - 15, 3); }, SaveRead::Damaged},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so one case's change cannot cause the refusal of
        // another.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        SaveContents out;
        std::string error;
        EXPECT_EQ(decodeSave(bytes, out, error), c.expected) << c.what;
        // A refused save leaves no values behind, which is why this loop never calls
        // releaseContents.
        EXPECT_TRUE(out.globals.count() == 0 && out.threadGlobals.count() == 0 && out.stack.empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Another writer may lay objects out in another order than the entries meet
// them: an entry whose object lies before one already read still finds it
// again, shared.
TEST(SaveFormat, ObjectsLaidOutOfOrderAreSharedAlike)
{
    ScriptValue a = named(ScriptValue::adoptString(ScriptString::create("first")), 1);
    ScriptValue b = named(ScriptValue::adoptString(ScriptString::create("second")), 2);
    std::vector<ScriptValue> globals = {a, b, a, b};
    // With no thumbnail and a single frame, the entries start right after one frame record.
    std::vector<uint8_t> bytes = encodeSave({}, {}, std::vector<FrameRecord>(1), globals, {}, {});
    // The list repeats a and b without retaining them, so each string is released once. The
    // encoded bytes hold their own copy of the text.
    runtime::release(a);
    runtime::release(b);
    // The entries' offsets exchanged: the first entry now names the object
    // laid out second.
    size_t entriesAt = kSaveHeaderSize + kFrameRecordSize;
    uint32_t first = 0;
    // "first" takes 12 bytes of head, 5 letters and a zero, so "second" starts at 18.
    uint32_t second = 12 + 6;
    // Entries 0 and 2 now point at 18 and entries 1 and 3 at 0, so the second entry read goes
    // backwards in the block.
    for (int e = 0; e < 4; ++e)
        set32(bytes, entriesAt + 16 * e + 8, e % 2 == 0 ? second : first);
    SaveContents c;
    std::string error;
    ASSERT_EQ(decodeSave(bytes, c, error), SaveRead::Loaded) << error;
    ASSERT_EQ(c.globals.count(), 4);
    EXPECT_EQ(c.globals.at(0).text(), "second");
    EXPECT_EQ(c.globals.at(1).text(), "first");
    EXPECT_EQ(c.globals.at(0).s, c.globals.at(2).s);
    EXPECT_EQ(c.globals.at(1).s, c.globals.at(3).s);
    // Each string had one reference when written, so the 2 comes from the entries sharing it after
    // reading.
    EXPECT_EQ(c.globals.at(1).s->header.refcount, 2);
    releaseContents(c);
}

TEST(SaveSlots, NumbersNameTheirFiles)
{
    EXPECT_EQ(saveFileName(12, 0), "savedata\\quoril_0012.sav");
    EXPECT_EQ(saveFileName(-5, 0), "savedata\\quoril_last.sav");
    EXPECT_EQ(saveFileName(10001, 0), "savedata\\quoril_last.sav");
    // Slot 10003 is the newest quick save (QuickNum), 10010 the oldest.
    EXPECT_EQ(saveFileName(10003, 0), "savedata\\quoril_quick0.sav");
    // Quick files form a ring of eight, counted back from QuickNum: 0 - 1 wraps to 7, and for slot
    // 10010 0 - 7 wraps to 1.
    EXPECT_EQ(saveFileName(10004, 0), "savedata\\quoril_quick7.sav");
    EXPECT_EQ(saveFileName(10010, 0), "savedata\\quoril_quick1.sav");
    EXPECT_EQ(saveFileName(10003, 7), "savedata\\quoril_quick7.sav");
    // Far slots never make a negative index.
    for (int32_t slot : {10000, 10002, 20000, 2147483647})
        EXPECT_EQ(saveFileName(slot, 3).find('-'), std::string::npos) << slot;
}

// A save made by an early build of the format (tests/persist/data/kept_game,
// made from its start.qrs on 2026-12-21): it must read in every later build.
TEST(SaveFormat, SaveOfAnEarlierBuildStillReads)
{
    std::ifstream in(std::string(QUORIL_TEST_DATA) + "/kept_game/savedata/quoril_0001.sav", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives an empty vector, so missing test data is reported here
    // and not as a decoding failure.
    ASSERT_FALSE(bytes.empty());
    SaveContents c;
    std::string error;
    ASSERT_EQ(decodeSave(bytes, c, error), SaveRead::Loaded) << error;
    EXPECT_EQ(c.header.title, "chapter one");
    ASSERT_FALSE(c.frames.empty());
    EXPECT_EQ(c.frames.back().object, "START.QRO");
    // Written again, its bytes are the file's: the writer of today lays the
    // format out as the one that made it.
    std::vector<uint8_t> again =
        encodeSave(c.header, c.thumbnail, c.frames, c.globals.values(), c.threadGlobals.values(), c.stack);
    // Comparing inside EXPECT_TRUE makes a failure print the two sizes instead of the contents.
    EXPECT_TRUE(again == bytes) << again.size() << " bytes against " << bytes.size();
    releaseContents(c);
}

} // namespace

// The thumbnail sampler: a 640 x 480 source to 160 x 120 has cells of 4 x 4
// and takes the pixels at (0,0), (3,1), (2,3) and (1,2) of each cell, from
// the rectangle's origin. Only those are white, so every output channel is
// white exactly when the four are the ones sampled.
TEST(Thumbnail, CellsSampleTheirFourFixedFifthsFromTheRectanglesOrigin)
{
    // The second page is larger than its rectangle, which starts at (8,4), so a sampler that
    // ignores the origin or takes the rectangle's width for the row length fails.
    struct Case {
        int32_t pageWidth, pageHeight;
        graphics::Rect source;
    } const cases[] = {{640, 480, {0, 0, 640, 480}}, {650, 490, {8, 4, 640, 480}}};
    for (const Case& c : cases) {
        // Starting with size_t makes the whole product wide; the buffer holds 3 bytes per pixel,
        // all black.
        std::vector<uint8_t> bytes(size_t(c.pageWidth) * c.pageHeight * 3, 0);
        graphics::Page page;
        page.width = c.pageWidth;
        page.height = c.pageHeight;
        page.stride = c.pageWidth * 3;
        // The page points into bytes, which must stay alive and unresized until sampling is done.
        page.bits = bytes.data();
        // The last cell stays inside the page: in the second case its farthest x is 8 + 159 * 4 +
        // 3 = 647, below 650.
        for (int32_t cy = 0; cy < 120; ++cy)
            for (int32_t cx = 0; cx < 160; ++cx)
                for (auto [ox, oy] : {std::pair {0, 0}, {3, 1}, {2, 3}, {1, 2}})
                    std::memset(page.at(c.source.x + cx * 4 + ox, c.source.y + cy * 4 + oy), 0xFF, 3);
        std::vector<uint8_t> out = sampleThumbnail(page, c.source, 160, 120);
        ASSERT_EQ(out.size(), 160u * 120 * 3);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0xFF), std::ptrdiff_t(out.size())) << c.source.x;
    }
}
