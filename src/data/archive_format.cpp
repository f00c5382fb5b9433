// Archive header and index parsing with every length and offset checked.
#include "data/archive_format.h"

#include "base/byte_reader.h"
#include "base/name_hash.h"

#include <algorithm>
#include <cstring>

namespace quoril::data {

namespace {

// Compares all 16 bytes, the closing zero byte included, without checking the span's length. Both
// callers therefore pass the first 16 bytes of a header whose size has been checked.
std::optional<ArchiveVersion> versionOfMagic(std::span<const uint8_t> magic)
{
    auto is = [&](std::string_view m) { return std::memcmp(magic.data(), m.data(), kArchiveMagicSize) == 0; };
    if (is(kArchiveMagicV1))
        return ArchiveVersion::V1;
    if (is(kArchiveMagicV2))
        return ArchiveVersion::V2;
    if (is(kArchiveMagicV3))
        return ArchiveVersion::V3;
    return std::nullopt;
}

// The count must already be known to be positive, because a negative one would turn into a huge
// unsigned value here. For 3 members V1 needs 4 * 8 = 32 bytes, V2 3 * 12 = 36 and V3 3 * 16 = 48.
uint64_t indexBytes(ArchiveVersion version, int32_t count)
{
    uint64_t n = static_cast<uint64_t>(count);
    switch (version) {
    case ArchiveVersion::V1:
        return (n + 1) * kV1EntrySize;
    case ArchiveVersion::V2:
        return n * kV2EntrySize;
    case ArchiveVersion::V3:
        break;
    }
    return n * kV3EntrySize;
}

base::ParseProblem at(uint64_t offset, std::string what) { return base::parseProblem(offset, std::move(what)); }

} // namespace

base::ParseResult<uint64_t> archiveHeadSize(std::span<const uint8_t> start, uint64_t fileLength)
{
    // The buffer and the stated file length may differ, so the smaller one decides whether a full
    // header is present.
    uint64_t available = std::min<uint64_t>(start.size(), fileLength);
    if (available < kArchiveHeaderSize) {
        return at(0, "header is " + std::to_string(available) + " bytes, needs " +
            std::to_string(kArchiveHeaderSize));
    }
    auto version = versionOfMagic(start.first(kArchiveMagicSize));
    if (!version) {
        return at(0, "unknown magic");
    }
    base::ByteReader reader(start.subspan(kArchiveMagicSize, 4));
    int32_t count = reader.readInt32LE();
    // The count is read as signed, so a stored value of 0x80000000 or more arrives negative and is
    // refused together with 0.
    if (count <= 0) {
        return at(kArchiveMagicSize, "member count " + std::to_string(count) + " is not positive");
    }
    // At most (2^31) * 16 bytes: no overflow in 64 bits.
    uint64_t end = kArchiveHeaderSize + indexBytes(*version, count);
    // An index that ends exactly at the end of the file passes here; whether the member data fits
    // is left to parseArchive.
    if (end > fileLength) {
        return at(kArchiveHeaderSize, "the index of " + std::to_string(count) + " members ends at " +
            std::to_string(end) + ", past the end of the file (" + std::to_string(fileLength) + " bytes)");
    }
    return end;
}

base::ParseResult<ArchiveIndex> parseArchive(std::span<const uint8_t> head, uint64_t fileLength)
{
    base::ParseResult<uint64_t> size = archiveHeadSize(head, fileLength);
    // Running the head check first is what makes the fixed-size copy, the version lookup and the
    // resize below valid.
    if (!size)
        return size.problem();
    // readArchiveIndex can arrive here with less than the full index when the file gave fewer
    // bytes than its length promised.
    if (head.size() < size.value())
        return at(head.size(), "index is cut short");

    ArchiveIndex index;
    std::copy_n(head.begin(), kArchiveHeaderSize, index.header.begin());
    // Dereferenced without a test because archiveHeadSize has already refused an unknown magic.
    index.version = *versionOfMagic(head.first(kArchiveMagicSize));
    // The reader ends where the index ends, so member data that follows in `head` cannot be taken
    // for entries.
    base::ByteReader reader(head.first(size.value()));
    reader.skip(kArchiveMagicSize);
    int32_t count = reader.readInt32LE();
    reader.skip(kArchiveHeaderSize - kArchiveMagicSize - 4);
    index.members.resize(static_cast<size_t>(count));

    switch (index.version) {
    case ArchiveVersion::V1: {
        // V1 stores no sizes, so the loop stays one entry ahead and takes each size from the next
        // offset. With 2 members and stored offsets 52, 152 and 202 the sizes are 100 and 50, and
        // the data ends at 202.
        uint32_t hash = reader.readUint32LE();
        uint32_t offset = reader.readUint32LE();
        for (int32_t i = 0; i < count; ++i) {
            uint32_t nextHash = reader.readUint32LE();
            uint32_t nextOffset = reader.readUint32LE();
            // Equal offsets are allowed and give an empty member. A smaller next offset would make
            // the unsigned subtraction below wrap to a huge size.
            if (nextOffset < offset) {
                // Points at the offset field of the following entry, the one that is too small:
                // for member 0 that is 28 + 8 + 4 = 40.
                return at(kArchiveHeaderSize + (static_cast<uint64_t>(i) + 1) * kV1EntrySize + 4,
                    "member offsets decrease, so member " + std::to_string(i) + " has no size");
            }
            index.members[static_cast<size_t>(i)] = {hash, offset, nextOffset - offset};
            hash = nextHash;
            offset = nextOffset;
        }
        // The extra final entry's offset is where the data ends.
        index.dataEnd = offset;
        break;
    }
    case ArchiveVersion::V2:
    case ArchiveVersion::V3:
        for (auto& member : index.members) {
            member.hash = index.version == ArchiveVersion::V2 ? reader.readUint32LE() : reader.readUint64LE();
            member.offset = reader.readUint32LE();
            member.size = reader.readUint32LE();
            // Entries are in hash order, which says nothing about the order of the data, so the
            // end is the largest end seen and not that of the last entry.
            index.dataEnd = std::max<uint64_t>(index.dataEnd, uint64_t{member.offset} + member.size);
        }
        break;
    }
    if (reader.failed()) {
        return at(reader.size(), "index is cut short");
    }

    // Used only to give the position of a bad entry in the messages below.
    size_t entrySize = index.version == ArchiveVersion::V1 ? kV1EntrySize
        : index.version == ArchiveVersion::V2              ? kV2EntrySize
                                                           : kV3EntrySize;
    for (size_t i = 0; i < index.members.size(); ++i) {
        const ArchiveMember& m = index.members[i];
        uint64_t entryOffset = kArchiveHeaderSize + i * entrySize;
        // Lookups binary-search the index; an unsorted one would hide members.
        if (i > 0 && m.hash < index.members[i - 1].hash) {
            return at(entryOffset, "index is not sorted by hash at member " + std::to_string(i));
        }
        // Both terms are 32-bit, so the sum cannot overflow 64 bits.
        if (uint64_t{m.offset} + m.size > fileLength) {
            return at(entryOffset, "member " + std::to_string(i) + " (offset " + std::to_string(m.offset) +
                ", size " + std::to_string(m.size) + ") runs past the end of the file (" + std::to_string(fileLength) +
                " bytes)");
        }
    }
    // The engine's end check: the last data byte is readable and is the last
    // byte of the file, so the length equals the data end (and is not 0).
    if (index.dataEnd == 0 || index.dataEnd != fileLength) {
        // Each member's end was checked against the file length above, so this catches extra bytes
        // after the data, such as data ending at 202 in a file of 210 bytes.
        return at(fileLength, "archive length " + std::to_string(fileLength) +
            " does not equal the end of the member data (" + std::to_string(index.dataEnd) + ")");
    }
    return index;
}

base::ParseResult<ArchiveIndex> readArchiveIndex(platform::InputFile& file)
{
    // A read may return less than was asked for, so this repeats until the span is full or a read
    // gives nothing, and returns the bytes obtained.
    auto readFully = [&](std::span<uint8_t> out) {
        size_t done = 0;
        while (done < out.size()) {
            size_t n = file.read(out.subspan(done));
            if (n == 0)
                break;
            done += n;
        }
        return done;
    };
    int64_t length = -1;
    if (file.seek(0, platform::SeekOrigin::End))
        length = file.tell();
    if (length < 0 || !file.seek(0, platform::SeekOrigin::Begin))
        return at(0, "cannot find the file's length");
    uint64_t fileLength = static_cast<uint64_t>(length);
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(fileLength, kArchiveHeaderSize)));
    // Shrinks the buffer to what was really read, so that a short read is reported as a short
    // header and not parsed as zero bytes.
    head.resize(readFully(head));
    base::ParseResult<uint64_t> needed = archiveHeadSize(head, fileLength);
    // A failure is not returned here: parseArchive below repeats the same check on the same bytes
    // and returns the problem.
    if (needed) {
        // Bounded by the file's length, so no count can make this huge.
        size_t have = head.size();
        head.resize(static_cast<size_t>(needed.value()));
        // The read continues behind the header already held. If it comes up short, the smaller
        // buffer makes parseArchive report a cut index.
        head.resize(have + readFully(std::span(head).subspan(have)));
    }
    return parseArchive(head, fileLength);
}

const ArchiveMember* findArchiveMember(std::span<const ArchiveMember> members, uint64_t hash)
{
    // Gives the first entry not below `hash`, which may be a larger one when the hash is absent,
    // hence the equality test. With equal hashes the earliest entry wins.
    auto it = std::lower_bound(members.begin(), members.end(), hash,
        [](const ArchiveMember& m, uint64_t h) { return m.hash < h; });
    return it != members.end() && it->hash == hash ? &*it : nullptr;
}

uint64_t archiveKeyHash(ArchiveVersion version, std::string_view key)
{
    return version == ArchiveVersion::V3 ? base::nameHash64(key) : base::nameHash(key);
}

} // namespace quoril::data
