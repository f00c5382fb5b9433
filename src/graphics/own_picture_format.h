// The engine's own picture formats: ".rc8" (8-bit indexed) and ".rct"
// (true colour, plain or scrambled, with or without a base picture), their
// headers and the neighbour tables of their LZ commands.
//
// Layout (little-endian): 8-byte signature; i32 width; i32 height; i32 data
// size. 8-bit: 768 bytes of palette (blue, green, red per entry), then the
// data. True colour "01" variants: u16 length L, then L bytes of base name
// with its closing zero, then the data. The data starts with one literal
// pixel; commands follow (see own_picture_decoder.cpp).
#pragma once

#include "base/parse_result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quoril::graphics {

enum class OwnFormat {
    Indexed,        // "六丁8_00"
    TrueColour,     // "六丁TC00"
    Scrambled,      // "六丁TS00"
    Difference,     // "六丁TC01"
    ScrambledDifference, // "六丁TS01"
};

inline constexpr size_t kSignatureSize = 8;
// The two Shift-JIS characters 六丁 and four ASCII characters.
inline constexpr std::array<uint8_t, 8> kIndexedSignature {0x98, 0x5A, 0x92, 0x9A, '8', '_', '0', '0'};
inline constexpr std::array<uint8_t, 8> kTrueColourSignature {0x98, 0x5A, 0x92, 0x9A, 'T', 'C', '0', '0'};
inline constexpr std::array<uint8_t, 8> kScrambledSignature {0x98, 0x5A, 0x92, 0x9A, 'T', 'S', '0', '0'};
inline constexpr std::array<uint8_t, 8> kDifferenceSignature {0x98, 0x5A, 0x92, 0x9A, 'T', 'C', '0', '1'};
inline constexpr std::array<uint8_t, 8> kScrambledDifferenceSignature {0x98, 0x5A, 0x92, 0x9A, 'T', 'S', '0', '1'};

inline constexpr size_t kFixedHeaderSize = 20;
inline constexpr size_t kIndexedHeaderSize = 20 + 768;
// A base name with its closing zero; longer names are not valid.
inline constexpr size_t kMaxBaseNameBytes = 260;
// The last two bytes of a scrambled picture's data after descrambling; the
// writer appends them and the reader decodes only when they match.
inline constexpr std::array<uint8_t, 2> kCheckMark {0x52, 0xC8};

// Pictures larger than this are refused before any memory is taken: they
// are damaged headers, not pictures a game shows.
inline constexpr int64_t kMaxPicturePixels = int64_t(1) << 26;
inline constexpr int32_t kMaxPictureSide = 1 << 15;

struct OwnHeader {
    OwnFormat format = OwnFormat::Indexed;
    int32_t width = 0;
    int32_t height = 0;
    int32_t dataSize = 0;
    std::string baseName;  // CP932, without the zero; "01" variants only
    size_t dataOffset = 0; // where the compressed data starts
    std::array<uint8_t, 768> palette {};

    bool trueColour() const { return format != OwnFormat::Indexed; }
    bool scrambled() const { return format == OwnFormat::Scrambled || format == OwnFormat::ScrambledDifference; }
};

// Which of the five signatures the bytes start with; false for none.
bool ownFormatOf(std::span<const uint8_t> bytes, OwnFormat& format);

// Reads and checks the header (signature, sizes within limits, the base
// name, the data within the bytes), or says what is wrong and where.
base::ParseResult<OwnHeader> parseOwnHeader(std::span<const uint8_t> bytes);

// A neighbour of the pixel being written, and how far back it lies in the
// packed picture: -dy * width - dx pixels.
struct Neighbour {
    int8_t dx;
    int8_t dy;
    int64_t back(int32_t width) const { return -int64_t(dy) * width - dx; }
};

inline constexpr std::array<Neighbour, 16> kIndexedNeighbours {{
    {-1, 0}, {-2, 0}, {-3, 0}, {-4, 0},
    {3, -1}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1},
    {2, -2}, {1, -2}, {0, -2}, {-1, -2}, {-2, -2},
}};

inline constexpr std::array<Neighbour, 32> kTrueColourNeighbours {{
    {-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {-5, 0}, {-6, 0},
    {3, -1}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1},
    {3, -2}, {2, -2}, {1, -2}, {0, -2}, {-1, -2}, {-2, -2}, {-3, -2},
    {3, -3}, {2, -3}, {1, -3}, {0, -3}, {-1, -3}, {-2, -3}, {-3, -3},
    {2, -4}, {1, -4}, {0, -4}, {-1, -4}, {-2, -4},
}};

} // namespace quoril::graphics

namespace quoril::graphics {

// Width and height from the first bytes of an own-format file (the fixed
// header is enough); false for any other signature or a size out of range.
bool readOwnSize(std::span<const uint8_t> bytes, int32_t& width, int32_t& height);

} // namespace quoril::graphics
