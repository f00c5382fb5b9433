// The archive file format: header, the three index versions, and the checks
// every reader of an archive makes before trusting it.
#pragma once

#include "base/parse_result.h"
#include "platform/file_system.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quoril::data {

// Header: 16-byte magic, signed 32-bit member count, two words nobody reads.
inline constexpr size_t kArchiveHeaderSize = 28;
inline constexpr size_t kArchiveMagicSize = 16;
// Magics are 15 characters and a zero byte, compared as 16 bytes.
inline constexpr std::string_view kArchiveMagicV1{"QuorilArcV1.000\0", 16};
inline constexpr std::string_view kArchiveMagicV2{"QuorilArcV2.000\0", 16};
inline constexpr std::string_view kArchiveMagicV3{"QuorilArcV3.000\0", 16};

enum class ArchiveVersion : int { V1 = 1, V2 = 2, V3 = 3 };

// Index entry sizes: V1 {hash, offset} (count + 1 of them, the last one
// only giving the end of the last member), V2 {hash, offset, size}, V3
// {64-bit hash low word first, offset, size}.
inline constexpr size_t kV1EntrySize = 8;
inline constexpr size_t kV2EntrySize = 12;
inline constexpr size_t kV3EntrySize = 16;

// One member as the lookup keeps it. V1 and V2 hashes are CRC-32 values
// (high word zero); V3 hashes are NameHash64 values.
struct ArchiveMember {
    uint64_t hash = 0;
    uint32_t offset = 0; // absolute offset of the first byte in the archive
    uint32_t size = 0;
};

struct ArchiveIndex {
    ArchiveVersion version = ArchiveVersion::V3;
    std::array<uint8_t, kArchiveHeaderSize> header{};
    // Sorted by ascending hash (unsigned), equal hashes in stored order.
    std::vector<ArchiveMember> members;
    // Where the member data ends; always equal to the archive's length.
    uint64_t dataEnd = 0;
};

// How many bytes from the start of the archive parseArchive needs (header
// and index), from the first bytes of the file and the file's length. Fails
// with the problem for a short header, an unknown magic, a count that is
// not positive, or an index that would not fit in the file; so a reader
// never allocates from a count it has not bounded by the file's length.
// Problems are "offset N: what" in plain English for tools and logs.
base::ParseResult<uint64_t> archiveHeadSize(std::span<const uint8_t> start, uint64_t fileLength);

// Reads header and index from `head` (the first bytes of the archive, at
// least archiveHeadSize() of them; the whole file is fine) and checks them
// against the file's length: magic, a positive count, an index inside the
// file, V1 offsets that never decrease, hashes in ascending order, every
// member inside the file, and a file length equal to the data end. Never
// reads outside `head`.
base::ParseResult<ArchiveIndex> parseArchive(std::span<const uint8_t> head, uint64_t fileLength);

// Reads and checks header and index of an open archive file (from its
// start; afterwards the position is wherever the reads left it). Only the header and the
// index are read, never more than the file holds.
base::ParseResult<ArchiveIndex> readArchiveIndex(platform::InputFile& file);

// The first member with `hash` in a sorted index, or nullptr.
const ArchiveMember* findArchiveMember(std::span<const ArchiveMember> members, uint64_t hash);

// Hash of a member key for the given version.
uint64_t archiveKeyHash(ArchiveVersion version, std::string_view key);

} // namespace quoril::data
