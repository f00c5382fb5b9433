// Archive header and index parsing with every length and offset checked.
#include "data/archive_format.h"

#include "base/byte_reader.h"
#include "base/name_hash.h"

#include <algorithm>
#include <cstring>

namespace quoril::data {

namespace {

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

std::string at(uint64_t offset, std::string_view what) { return "offset " + std::to_string(offset) + ": " + std::string(what); }

} // namespace

ArchiveHeadSize archiveHeadSize(std::span<const uint8_t> start, uint64_t fileLength)
{
    ArchiveHeadSize out;
    uint64_t available = std::min<uint64_t>(start.size(), fileLength);
    if (available < kArchiveHeaderSize) {
        out.problem = at(0, "header is " + std::to_string(available) + " bytes, needs " +
            std::to_string(kArchiveHeaderSize));
        return out;
    }
    auto version = versionOfMagic(start.first(kArchiveMagicSize));
    if (!version) {
        out.problem = at(0, "unknown magic");
        return out;
    }
    base::ByteReader reader(start.subspan(kArchiveMagicSize, 4));
    int32_t count = reader.readInt32LE();
    if (count <= 0) {
        out.problem = at(kArchiveMagicSize, "member count " + std::to_string(count) + " is not positive");
        return out;
    }
    // At most (2^31) * 16 bytes: no overflow in 64 bits.
    uint64_t end = kArchiveHeaderSize + indexBytes(*version, count);
    if (end > fileLength) {
        out.problem = at(kArchiveHeaderSize, "the index of " + std::to_string(count) + " members ends at " +
            std::to_string(end) + ", past the end of the file (" + std::to_string(fileLength) + " bytes)");
        return out;
    }
    out.bytes = end;
    return out;
}

ArchiveRead parseArchive(std::span<const uint8_t> head, uint64_t fileLength)
{
    ArchiveRead out;
    ArchiveHeadSize size = archiveHeadSize(head, fileLength);
    if (size.bytes == 0) {
        out.problem = std::move(size.problem);
        return out;
    }
    if (head.size() < size.bytes) {
        out.problem = at(head.size(), "index is cut short");
        return out;
    }

    ArchiveIndex index;
    std::copy_n(head.begin(), kArchiveHeaderSize, index.header.begin());
    index.version = *versionOfMagic(head.first(kArchiveMagicSize));
    base::ByteReader reader(head.first(size.bytes));
    reader.skip(kArchiveMagicSize);
    int32_t count = reader.readInt32LE();
    reader.skip(kArchiveHeaderSize - kArchiveMagicSize - 4);
    index.members.resize(static_cast<size_t>(count));

    switch (index.version) {
    case ArchiveVersion::V1: {
        uint32_t hash = reader.readUint32LE();
        uint32_t offset = reader.readUint32LE();
        for (int32_t i = 0; i < count; ++i) {
            uint32_t nextHash = reader.readUint32LE();
            uint32_t nextOffset = reader.readUint32LE();
            if (nextOffset < offset) {
                out.problem = at(kArchiveHeaderSize + (static_cast<uint64_t>(i) + 1) * kV1EntrySize + 4,
                    "member offsets decrease, so member " + std::to_string(i) + " has no size");
                return out;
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
            index.dataEnd = std::max<uint64_t>(index.dataEnd, uint64_t{member.offset} + member.size);
        }
        break;
    }
    if (reader.failed()) {
        out.problem = at(reader.size(), "index is cut short");
        return out;
    }

    size_t entrySize = index.version == ArchiveVersion::V1 ? kV1EntrySize
        : index.version == ArchiveVersion::V2              ? kV2EntrySize
                                                           : kV3EntrySize;
    for (size_t i = 0; i < index.members.size(); ++i) {
        const ArchiveMember& m = index.members[i];
        uint64_t entryOffset = kArchiveHeaderSize + i * entrySize;
        // Lookups binary-search the index; an unsorted one would hide members.
        if (i > 0 && m.hash < index.members[i - 1].hash) {
            out.problem = at(entryOffset, "index is not sorted by hash at member " + std::to_string(i));
            return out;
        }
        // Both terms are 32-bit, so the sum cannot overflow 64 bits.
        if (uint64_t{m.offset} + m.size > fileLength) {
            out.problem = at(entryOffset, "member " + std::to_string(i) + " (offset " + std::to_string(m.offset) +
                ", size " + std::to_string(m.size) + ") runs past the end of the file (" + std::to_string(fileLength) +
                " bytes)");
            return out;
        }
    }
    // The engine's end check: the last data byte is readable and is the last
    // byte of the file, so the length equals the data end (and is not 0).
    if (index.dataEnd == 0 || index.dataEnd != fileLength) {
        out.problem = at(fileLength, "archive length " + std::to_string(fileLength) +
            " does not equal the end of the member data (" + std::to_string(index.dataEnd) + ")");
        return out;
    }
    out.index = std::move(index);
    return out;
}

ArchiveRead readArchiveIndex(platform::InputFile& file)
{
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
    ArchiveRead out;
    int64_t length = -1;
    if (file.seek(0, platform::SeekOrigin::End))
        length = file.tell();
    if (length < 0 || !file.seek(0, platform::SeekOrigin::Begin)) {
        out.problem = "cannot find the file's length";
        return out;
    }
    uint64_t fileLength = static_cast<uint64_t>(length);
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(fileLength, kArchiveHeaderSize)));
    head.resize(readFully(head));
    ArchiveHeadSize needed = archiveHeadSize(head, fileLength);
    if (needed.bytes != 0) {
        // Bounded by the file's length, so no count can make this huge.
        size_t have = head.size();
        head.resize(static_cast<size_t>(needed.bytes));
        head.resize(have + readFully(std::span(head).subspan(have)));
    }
    return parseArchive(head, fileLength);
}

const ArchiveMember* findArchiveMember(std::span<const ArchiveMember> members, uint64_t hash)
{
    auto it = std::lower_bound(members.begin(), members.end(), hash,
        [](const ArchiveMember& m, uint64_t h) { return m.hash < h; });
    return it != members.end() && it->hash == hash ? &*it : nullptr;
}

uint64_t archiveKeyHash(ArchiveVersion version, std::string_view key)
{
    return version == ArchiveVersion::V3 ? base::nameHash64(key) : base::nameHash(key);
}

} // namespace quoril::data
