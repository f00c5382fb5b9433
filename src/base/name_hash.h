// The two CRCs that name everything: NameHash (32-bit) and NameHash64.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quoril::base {

namespace detail {

constexpr std::array<uint32_t, 256> makeCrc32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t x = i;
        for (int k = 0; k < 8; ++k)
            x = (x & 1) ? (x >> 1) ^ 0xEDB88320u : x >> 1;
        table[i] = x;
    }
    return table;
}

constexpr std::array<uint64_t, 256> makeCrc64Table()
{
    std::array<uint64_t, 256> table{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t x = i;
        for (int k = 0; k < 8; ++k)
            x = (x & 1) ? (x ^ 0x85E1C3D753D46D27ull) >> 1 : x >> 1;
        table[i] = x;
    }
    return table;
}

inline constexpr auto kCrc32Table = makeCrc32Table();
inline constexpr auto kCrc64Table = makeCrc64Table();

} // namespace detail

// CRC-32 (reflected 0xEDB88320, initial all ones, final complement) of the
// bytes exactly as given: variables, functions and system calls are named by
// it, sigil and group suffix included; V1/V2 archives index members by it.
constexpr uint32_t nameHash(std::string_view bytes)
{
    uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes)
        c = (c >> 8) ^ detail::kCrc32Table[(c ^ static_cast<uint8_t>(ch)) & 0xFF];
    return ~c;
}

// Table-driven reflected 64-bit CRC used by V3 archives and folder indexes.
constexpr uint64_t nameHash64(std::string_view bytes)
{
    uint64_t c = ~0ull;
    for (char ch : bytes)
        c = (c >> 8) ^ detail::kCrc64Table[(c ^ static_cast<uint8_t>(ch)) & 0xFF];
    return ~c;
}

static_assert(nameHash("abc") == 0x352441C2u);
static_assert(nameHash64("abc") == 0xE11E20057089DB01ull);
static_assert(nameHash64("") == 0);

} // namespace quoril::base
