// Archive layout and the checks that decide whether an archive is broken.
#include "base/byte_reader.h"
#include "base/name_hash.h"
#include "data/archive_format.h"
#include "data/archive_writer.h"
#include "data/name_key.h"

#include <gtest/gtest.h>

#include <functional>

namespace quoril::data {
namespace {

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// Four members of 7, 6, 0 and 6 bytes, 19 bytes of data in all. The empty one checks that size 0
// is legal, and the damage cases below rely on the count of 4 and on these sizes.
std::vector<ArchiveInput> sampleMembers()
{
    return {{"bg01.png", bytesOf("picture")}, {"v0123.ogg", bytesOf("voice!")}, {"empty.txt", {}},
        {nameKeyText("Start.QRO"), bytesOf("object")}};
}

// A failed build is reported with EXPECT, since the fatal ASSERT macros can't be used in a
// function that returns a value.
std::vector<uint8_t> sampleArchive(ArchiveVersion version)
{
    auto members = sampleMembers();
    ArchiveBuild build = buildArchive(version, members);
    EXPECT_EQ(build.error, "");
    return build.bytes;
}

constexpr ArchiveVersion kVersions[] = {ArchiveVersion::V1, ArchiveVersion::V2, ArchiveVersion::V3};

TEST(data_format, BuiltArchivesReadBackInEveryVersion)
{
    for (ArchiveVersion version : kVersions) {
        SCOPED_TRACE(static_cast<int>(version));
        std::vector<uint8_t> bytes = sampleArchive(version);
        auto read = parseArchive(bytes, bytes.size());
        ASSERT_TRUE(read.ok()) << read.problem().text();
        EXPECT_EQ(read->version, version);
        EXPECT_EQ(read->dataEnd, bytes.size());
        ASSERT_EQ(read->members.size(), 4u);
        // Strictly rising hashes prove both the sort order and that no hash occurs twice; the
        // input list itself is not in hash order by design of the test, so members are found by
        // hash and not by position.
        for (size_t i = 1; i < read->members.size(); ++i)
            EXPECT_LT(read->members[i - 1].hash, read->members[i].hash);
        for (const auto& input : sampleMembers()) {
            // V3 indexes members by a 64-bit hash of the key, V1 and V2 by a 32-bit one. Looking
            // up with the wrong width would miss every member.
            uint64_t hash = version == ArchiveVersion::V3 ? base::nameHash64(input.key) : base::nameHash(input.key);
            const ArchiveMember* m = findArchiveMember(read->members, hash);
            ASSERT_NE(m, nullptr) << input.key;
            ASSERT_EQ(m->size, input.data.size()) << input.key;
            EXPECT_TRUE(std::equal(input.data.begin(), input.data.end(), bytes.begin() + m->offset)) << input.key;
        }
        // A hash that belongs to no member must give null, not the nearest entry.
        EXPECT_EQ(findArchiveMember(read->members, 12345), nullptr);
    }
}

TEST(data_format, V1SizesComeFromTheNextOffsetAndTheClosingEntry)
{
    // Hand-made: two members, closing entry at 28 + 3 * 8 + 5.
    std::vector<uint8_t> bytes(kArchiveMagicV1.begin(), kArchiveMagicV1.end());
    // Appends a value as four bytes, lowest first, which is the byte order of the archive fields
    // whatever the host's order is.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The member count follows the 16-byte magic, and two more 32-bit values fill the header up to
    // 28 bytes. The closing entry isn't included in this count.
    put32(2);
    put32(0xAAAAAAAA);
    put32(0xBBBBBBBB);
    // Three 8-byte entries follow the header, two members and the closing one, so the data starts
    // at 28 + 24 = 52.
    const uint32_t data = 28 + 3 * 8;
    put32(10), put32(data);
    put32(20), put32(data + 2);
    put32(0xDEADBEEF), put32(data + 5); // hash of the closing entry is not read
    bytes.insert(bytes.end(), {'a', 'b', 'c', 'd', 'e'});
    auto read = parseArchive(bytes, bytes.size());
    ASSERT_TRUE(read.ok()) << read.problem().text();
    ASSERT_EQ(read->members.size(), 2u);
    // V1 stores no sizes. The offsets are 52, 54 and 57, so the first member has 54 - 52 = 2 bytes
    // and the last has 57 - 54 = 3.
    EXPECT_EQ(read->members[0].size, 2u);
    EXPECT_EQ(read->members[1].offset, data + 2);
    EXPECT_EQ(read->members[1].size, 3u);
    // Byte 20 is the first one after the count, the low byte of 0xAAAAAAAA.
    EXPECT_EQ(read->header[20], 0xAA); // header kept as read
}

// One way to spoil a good archive of the given version. The reason is searched for as a substring
// of the problem text, so it has to be specific enough to tell which check refused the archive.
struct Damage {
    const char* what;
    const char* reason; // part of the problem text
    ArchiveVersion version;
    std::function<void(std::vector<uint8_t>&)> apply;
};

// Overwrites four bytes in place without growing the vector, so at + 4 must not exceed its size.
void setUint32(std::vector<uint8_t>& b, size_t at, uint32_t v) { base::storeUint32LE(b.data() + at, v); }

// Offset of member i's {offset, size} fields in a V2/V3 index.
size_t fieldsOf(ArchiveVersion v, size_t i)
{
    // The hash comes first in an entry: 4 bytes of 12 in V2, 8 bytes of 16 in V3. For V3 and i = 1
    // this gives 28 + 16 + 8 = 52, and the size field follows 4 bytes later.
    return v == ArchiveVersion::V2 ? 28 + i * 12 + 4 : 28 + i * 16 + 8;
}

TEST(data_format, DamagedArchivesAreBrokenAndNeverReadOutside)
{
    // The numbers in the reasons follow from sampleArchive. A V3 index of four members ends at 28
    // + 4 * 16 = 92, and a V2 file is 28 + 4 * 12 + 19 = 95 bytes long, so a member moved to the
    // file's end reports offset 95. Changing the sample members changes these texts.
    const std::vector<Damage> cases = {
        {"empty file", "header is 0 bytes", ArchiveVersion::V3, [](auto& b) { b.clear(); }},
        {"header one byte short", "header is 27 bytes", ArchiveVersion::V3, [](auto& b) { b.resize(27); }},
        {"count 0", "count 0 is not positive", ArchiveVersion::V2, [](auto& b) { setUint32(b, 16, 0); }},
        {"negative count", "count -1 is not positive", ArchiveVersion::V2, [](auto& b) { setUint32(b, 16, 0xFFFFFFFF); }},
        {"huge count", "past the end of the file", ArchiveVersion::V3, [](auto& b) { setUint32(b, 16, 0x7FFFFFFF); }},
        {"huge V1 count", "past the end of the file", ArchiveVersion::V1, [](auto& b) { setUint32(b, 16, 0x7FFFFFFF); }},
        {"index cut short", "the index of 4 members ends at 92", ArchiveVersion::V3, [](auto& b) { b.resize(28 + 16 * 2 + 3); }},
        {"one byte longer", "does not equal the end of the member data", ArchiveVersion::V1, [](auto& b) { b.push_back(0); }},
        {"one byte shorter", "runs past the end", ArchiveVersion::V1, [](auto& b) { b.pop_back(); }},
        {"one byte longer", "does not equal the end of the member data", ArchiveVersion::V2, [](auto& b) { b.push_back(0); }},
        {"one byte shorter", "runs past the end", ArchiveVersion::V3, [](auto& b) { b.pop_back(); }},
        {"member past the end", "member 0 (offset 95, size 7) runs past", ArchiveVersion::V2,
            [](auto& b) { setUint32(b, fieldsOf(ArchiveVersion::V2, 0), static_cast<uint32_t>(b.size())); }},
        {"offset + size wraps 32 bits", "member 1 (offset 4294967280, size 32) runs past", ArchiveVersion::V3,
            [](auto& b) {
                // 0xFFFFFFF0 + 0x20 is 0x10 in 32-bit arithmetic, which would seem to lie inside
                // the file. The sum has to be formed in a wider type for the check to refuse it.
                setUint32(b, fieldsOf(ArchiveVersion::V3, 1), 0xFFFFFFF0);
                setUint32(b, fieldsOf(ArchiveVersion::V3, 1) + 4, 0x20);
            }},
        {"size past the end", "size 4294967295) runs past", ArchiveVersion::V3,
            [](auto& b) { setUint32(b, fieldsOf(ArchiveVersion::V3, 3) + 4, 0xFFFFFFFF); }},
        {"hashes out of order", "not sorted by hash at member 1", ArchiveVersion::V3,
            [](auto& b) { std::swap_ranges(b.begin() + 28, b.begin() + 36, b.begin() + 44); }},
        {"hashes out of order", "not sorted by hash at member 1", ArchiveVersion::V2,
            [](auto& b) { std::swap_ranges(b.begin() + 28, b.begin() + 32, b.begin() + 40); }},
        {"V1 offsets decrease", "offsets decrease", ArchiveVersion::V1, [](auto& b) { setUint32(b, 28 + 8 + 4, 0); }},
        {"all data zero-length", "end of the member data (0)", ArchiveVersion::V2,
            [](auto& b) {
                // With offsets and sizes all 0 the member data ends at 0, while the file still has
                // its 76 bytes of header and index. The file end must equal the data end, so even
                // an archive without any data bytes is refused here.
                for (size_t i = 0; i < 4; ++i) {
                    setUint32(b, fieldsOf(ArchiveVersion::V2, i), 0);
                    setUint32(b, fieldsOf(ArchiveVersion::V2, i) + 4, 0);
                }
                b.resize(28 + 4 * 12);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " V" + std::to_string(static_cast<int>(c.version)));
        // Each case damages a fresh archive, so no damage carries over into the next one.
        std::vector<uint8_t> bytes = sampleArchive(c.version);
        c.apply(bytes);
        // An exact-size copy, so a read past the end would show under ASan.
        std::vector<uint8_t> exact(bytes);
        exact.shrink_to_fit();
        auto read = parseArchive(exact, exact.size());
        EXPECT_FALSE(read.ok());
        EXPECT_NE(read.problem().what, "");
        EXPECT_NE(read.problem().text().find(c.reason), std::string::npos) << read.problem().text();
        // Damage in the entries or the data can leave the header usable, so a head size may still
        // be given. It must then stay within the file, since a caller would read that many bytes.
        auto head = archiveHeadSize(exact, exact.size());
        if (head)
            EXPECT_LE(head.value(), exact.size());
    }
}

TEST(data_format, EveryByteOfTheMagicCounts)
{
    for (ArchiveVersion version : kVersions) {
        for (size_t i = 0; i < kArchiveMagicSize; ++i) {
            std::vector<uint8_t> bytes = sampleArchive(version);
            // Flipping one bit guarantees that the byte differs from the original. The archive is
            // rebuilt for each position, so exactly one byte is wrong at a time.
            bytes[i] ^= 0x20;
            auto read = parseArchive(bytes, bytes.size());
            EXPECT_FALSE(read.ok()) << "version " << static_cast<int>(version) << " byte " << i;
            // The text is the same for every position, because the magic is refused as a whole
            // before any other field matters.
            EXPECT_EQ(read.problem().text(), "offset 0: unknown magic");
        }
    }
}

TEST(data_format, HeadSizeIsHeaderAndIndexBoundedByTheFile)
{
    std::vector<uint8_t> v1 = sampleArchive(ArchiveVersion::V1);
    // V1 has a closing entry after the four members, hence 5 entries of 8 bytes: 28 + 40 = 68. V3
    // stores sizes and needs no such entry: 28 + 64 = 92.
    EXPECT_EQ(archiveHeadSize(v1, v1.size()).value(), 28u + 5 * 8);
    std::vector<uint8_t> v3 = sampleArchive(ArchiveVersion::V3);
    // The 28 header bytes are enough to work out the head size; the file's full length is passed
    // separately. A reader can thus fetch the header first and then the rest of the index.
    EXPECT_EQ(archiveHeadSize(std::span(v3).first(28), v3.size()).value(), 28u + 4 * 16);
    // The same header claiming a file shorter than its index.
    EXPECT_FALSE(archiveHeadSize(std::span(v3).first(28), 28 + 4 * 16 - 1).ok());
    // A head shorter than the index it announces is a short read.
    EXPECT_FALSE(parseArchive(std::span(v3).first(40), v3.size()).ok());
}

TEST(data_format, WriterRefusesWhatNoReaderCouldUse)
{
    std::vector<ArchiveInput> none;
    // The parser refuses a count of 0, so the writer reports an error for an empty list instead of
    // producing such a file.
    EXPECT_NE(buildArchive(ArchiveVersion::V3, none).error, "");
    // Equal keys have equal hashes in every version, so the second member could not be told from
    // the first. The error has to name the key.
    std::vector<ArchiveInput> twice = {{"a.png", bytesOf("1")}, {"a.png", bytesOf("2")}};
    for (ArchiveVersion version : kVersions)
        EXPECT_NE(buildArchive(version, twice).error.find("a.png"), std::string::npos);
    // "plumless" and "buckeroo" share their CRC-32: fine for V3, not V1/V2.
    ASSERT_EQ(base::nameHash("plumless"), base::nameHash("buckeroo"));
    std::vector<ArchiveInput> collide = {{"plumless", bytesOf("1")}, {"buckeroo", bytesOf("2")}};
    EXPECT_NE(buildArchive(ArchiveVersion::V2, collide).error, "");
    EXPECT_EQ(buildArchive(ArchiveVersion::V3, collide).error, "");
}

} // namespace
} // namespace quoril::data
