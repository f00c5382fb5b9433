// The compiled script object file: parsing, writing and code scrambling.
//
// Layout (little-endian): 16-byte magic "QuorilObjV1.000\0" (plain) or
// "QuorilObjX1.000\0" (scrambled code); u32 entry (0xFFFFFFFF: none);
// u32 read-mark count; i32 function count F; F x {u32 hash, u32 offset};
// u32 code size S; S bytes of code. Nothing after the code is read.
#pragma once

#include "base/parse_result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quoril::runtime {

inline constexpr char kPlainObjectMagic[16] = "QuorilObjV1.000";
inline constexpr char kScrambledObjectMagic[16] = "QuorilObjX1.000";
inline constexpr uint32_t kNoEntry = 0xFFFFFFFFu;

struct FunctionEntry {
    uint32_t hash;
    uint32_t offset;
};

// 256 little-endian words XORed over the code of scrambled objects.
using ScrambleKey = std::array<uint32_t, 256>;

// The key built into this runtime (our own values). A game may replace it
// with a 1024-byte key file.
const ScrambleKey& builtInScrambleKey();

// Reads a key from the 1024 bytes of a key file; false when the size is wrong.
bool scrambleKeyFromBytes(std::span<const uint8_t> bytes, ScrambleKey& out);

// Scrambling is an XOR, so the same call scrambles and unscrambles: whole
// 1024-byte blocks word by word, the rest byte by byte against the key's
// first bytes in little-endian word order.
void scrambleCode(std::span<uint8_t> code, const ScrambleKey& key);

struct ObjectImage {
    bool scrambled = false;
    uint32_t entry = kNoEntry;
    int32_t readMarkCount = 0;
    std::vector<FunctionEntry> functions;
    std::vector<uint8_t> code; // always plain in memory
};

// Parses an object file; on failure says what is wrong and at which offset.
base::ParseResult<ObjectImage> parseObject(std::span<const uint8_t> bytes, const ScrambleKey& key);

// Writes an object file (scrambling the code when image.scrambled is set).
std::vector<uint8_t> writeObject(const ObjectImage& image, const ScrambleKey& key);

} // namespace quoril::runtime
