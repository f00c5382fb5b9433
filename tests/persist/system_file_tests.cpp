// The system file and the value block: round trips of every value type,
// sharing, seen-name keys, and damaged files refused whole.
#include "persist/seen_names.h"
#include "persist/system_file.h"
#include "persist/value_block.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quoril;
using runtime::ScriptArray;
using runtime::ScriptString;
using runtime::ScriptValue;

namespace {

// Checks that the seen names and a table of eternals survive a write to bytes and a read back, and
// that bytes changed or cut short are turned down. fill builds the six variables that both file
// tests write, so the offsets in the damage cases follow from its order and contents: change what
// it adds and they must be worked out again. The damage test makes one good image, spoils a copy
// of it with put32 for each case and reads that copy into fresh objects.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    // Low byte first, whatever the machine: 0x10000000 is stored as 00 00 00 10.
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Eternals of every type; one string shared by two variables and an array.
void fill(runtime::VariableTable& t)
{
    // The assignment overwrites the whole slot with a value made without this hash and class, so
    // both are set again after it.
    auto add = [&](uint32_t hash, ScriptValue v) {
        int32_t i = t.append(hash, runtime::kClassEternal);
        t.at(i) = v;
        t.at(i).hash = hash;
        t.at(i).cls = runtime::kClassEternal;
    };
    add(1, ScriptValue::makeInt(-7));
    add(2, ScriptValue::makeFloat(2.5f));
    ScriptString* shared = ScriptString::create("shared");
    add(3, ScriptValue::adoptString(shared));
    // The count is raised by hand before a second variable adopts the same string; otherwise two
    // owners would share one reference.
    ++shared->header.refcount;
    add(4, ScriptValue::adoptString(shared));
    // Dimensions 2 by 3 give six elements holding 0 to 50, so element 5 must read 50 after the
    // round trip.
    ScriptArray* ints = ScriptArray::create(runtime::kTypeInt, 2, 3, 1);
    for (int i = 0; i < 6; ++i)
        ints->elements()[i].i = i * 10;
    add(5, ScriptValue::adoptArray(ints));
    ScriptArray* texts = ScriptArray::create(runtime::kTypeString, 3, 1, 1);
    // The new array already holds strings. The one at index 1 is released before its pointer is
    // replaced, or its reference would be lost; element 0 keeps its own, which reads back as empty
    // text.
    runtime::releaseString(texts->elements()[1].s);
    ++shared->header.refcount;
    texts->elements()[1].s = shared;
    add(6, ScriptValue::adoptArray(texts));
}

TEST(SeenNames, KeysIgnoreCaseAndExtension)
{
    EXPECT_EQ(persist::SeenNames::key("EV01.PNG"), persist::SeenNames::key("ev01"));
    EXPECT_EQ(persist::SeenNames::key("ev01.bmp"), persist::SeenNames::key("ev01"));
    // The key ends at the first dot, not the last: .a goes along with .png.
    EXPECT_EQ(persist::SeenNames::key("ev01.a.png"), persist::SeenNames::key("ev01"));
    EXPECT_NE(persist::SeenNames::key("ev02"), persist::SeenNames::key("ev01"));
    // A double-byte character whose second byte is a letter stays intact.
    EXPECT_NE(persist::SeenNames::key("\x83\x41"), persist::SeenNames::key("\x83\x61"));

    persist::SeenNames seen;
    EXPECT_TRUE(seen.add("ev01.png"));
    EXPECT_TRUE(seen.add("EV01"));
    // Adding a known name succeeds without taking a second slot, so the slot after the first is
    // still zero.
    EXPECT_EQ(seen.slots()[1], 0u);
    EXPECT_TRUE(seen.contains("Ev01.jpg"));
    EXPECT_FALSE(seen.contains("ev02"));
    // With ev01 already in, n1 to n9999 bring the count to 10000 and fill the table.
    for (int i = 1; i < 10000; ++i)
        ASSERT_TRUE(seen.add("n" + std::to_string(i)));
    EXPECT_FALSE(seen.add("one too many"));
    // A full table still accepts a name it holds, because nothing new has to be stored.
    EXPECT_TRUE(seen.add("n9999"));
}

TEST(SystemFile, RoundTripKeepsValuesAndSharing)
{
    runtime::VariableTable eternals;
    fill(eternals);
    persist::SeenNames seen;
    seen.add("cg01");
    std::vector<uint8_t> bytes = persist::writeSystemFile(seen, eternals);
    // Sixteen bytes: fifteen characters and the closing zero, which belongs to the magic.
    ASSERT_EQ(std::memcmp(bytes.data(), "QuorilSysV1.100", 16), 0);

    persist::SeenNames back;
    std::vector<ScriptValue> values;
    std::string error;
    ASSERT_EQ(persist::readSystemFile(bytes, back, values, error), persist::SystemFileRead::Loaded) << error;
    EXPECT_TRUE(back.contains("CG01.png"));
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0].i, -7);
    EXPECT_EQ(values[1].f, 2.5f);
    EXPECT_EQ(values[2].text(), "shared");
    // Pointers are compared, not texts: two equal copies would read the same but lose the sharing.
    EXPECT_EQ(values[2].s, values[3].s);
    // Two variables and one array element hold the string.
    EXPECT_EQ(values[2].s->header.refcount, 3);
    ASSERT_EQ(values[4].type, runtime::kTypeIntArray);
    EXPECT_EQ(values[4].a->dims[1], 3);
    EXPECT_EQ(values[4].a->elements()[5].i, 50);
    ASSERT_EQ(values[5].type, runtime::kTypeStringArray);
    EXPECT_EQ(values[5].a->elements()[1].s, values[2].s);
    EXPECT_EQ(values[5].a->elements()[0].s->text(), "");
    for (const ScriptValue& v : values)
        EXPECT_EQ(v.cls, runtime::kClassEternal);
    // Written again, the bytes are the same.
    runtime::VariableTable again;
    // Class 0 is a placeholder: the assignment brings over the value's own class and hash.
    for (ScriptValue& v : values) {
        int32_t i = again.append(v.hash, 0);
        again.at(i) = v;
    }
    values.clear();
    // Equal bytes also show that the entry order and the sharing were kept; a string written out
    // once per user would make the block longer.
    EXPECT_EQ(persist::writeSystemFile(back, again), bytes);
}

TEST(SystemFile, DamagedFilesAreRefusedWhole)
{
    runtime::VariableTable eternals;
    fill(eternals);
    persist::SeenNames seen;
    seen.add("cg01");
    const std::vector<uint8_t> good = persist::writeSystemFile(seen, eternals);
    const size_t entries = persist::kSystemHeaderSize;
    // Six entries of 16 bytes, with the type at 4 and the value or offset at 8, lie between the
    // header and the block. The block opens with the shared string, its own offset at 4 and its
    // length at 8. That record takes 19 bytes, 12 before the text and 7 for "shared" with its
    // closing zero, so the int array starts at block + 19.
    const size_t block = entries + 6 * 16;
    // The wrapping entry count: 0x80000001 times 16 is 0x800000010, which in 32 bits is 16, the
    // size of a single entry, so a check on the wrapped product would let it through.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        persist::SystemFileRead expected;
    } cases[] = {
        {"magic", 0, 0x41414141, persist::SystemFileRead::Foreign},
        {"entry count past the file", 16, 0x10000000, persist::SystemFileRead::Damaged},
        {"entry count that wraps when multiplied", 16, 0x80000001, persist::SystemFileRead::Damaged},
        {"block size past the file", 20, 0xFFFFFFF0, persist::SystemFileRead::Damaged},
        {"unknown type", entries + 4, 9, persist::SystemFileRead::Damaged},
        {"string offset past the block", entries + 2 * 16 + 8, 0x7FFFFFFF, persist::SystemFileRead::Damaged},
        {"string length past the block", block + 8, 0xFFFFFFFF, persist::SystemFileRead::Damaged},
        {"string length zero", block + 8, 0, persist::SystemFileRead::Damaged},
        {"self offset", block + 4, 5, persist::SystemFileRead::Damaged},
        {"array dimension zero", block + 19 + 8, 0, persist::SystemFileRead::Damaged},
        {"array dimensions wrapping in 32 bits", block + 19 + 8, 0x40000000, persist::SystemFileRead::Damaged},
    };
    for (const Case& c : cases) {
        // A fresh copy keeps the damage of one case out of the next.
        std::vector<uint8_t> bytes = good;
        put32(bytes, c.at, c.value);
        persist::SeenNames back;
        std::vector<ScriptValue> values;
        std::string error;
        EXPECT_EQ(persist::readSystemFile(bytes, back, values, error), c.expected) << c.what;
        // Entries ahead of the damaged one may be good, as the two numbers before the bad string
        // offset are, yet no value is handed out.
        EXPECT_TRUE(values.empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // The seen names of a file with the right magic are kept.
        EXPECT_EQ(back.contains("cg01"), c.expected == persist::SystemFileRead::Damaged) << c.what;
    }
    // The last three cuts fall one byte short of the header's end, inside the first entry and one
    // byte short of the whole file. The check accepts whichever refusal the reader picks.
    for (size_t cut : {size_t(0), size_t(100), entries - 1, entries + 5, good.size() - 1}) {
        persist::SeenNames back;
        std::vector<ScriptValue> values;
        std::string error;
        EXPECT_NE(
            persist::readSystemFile(std::span(good).first(cut), back, values, error), persist::SystemFileRead::Loaded)
            << cut;
        EXPECT_TRUE(values.empty());
    }
}

} // namespace
