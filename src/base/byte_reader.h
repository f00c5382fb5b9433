// Bounded little-endian reader over a byte span with a sticky error flag.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace quoril::base {

// Every read past the end yields zeros and sets failed(); a parser reads its
// fields, then checks failed() once and reports where the data ran short.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t offset() const { return m_offset; }
    size_t size() const { return m_bytes.size(); }
    size_t remaining() const { return m_failed ? 0 : m_bytes.size() - m_offset; }
    bool failed() const { return m_failed; }

    bool skip(size_t n)
    {
        if (!has(n))
            return fail();
        m_offset += n;
        return true;
    }

    // Returns a view of the next n bytes (empty and failed when short).
    std::span<const uint8_t> take(size_t n)
    {
        if (!has(n)) {
            fail();
            return {};
        }
        auto out = m_bytes.subspan(m_offset, n);
        m_offset += n;
        return out;
    }

    // A reader over [offset, offset + length) of the same bytes.
    ByteReader sub(size_t offset, size_t length) const
    {
        if (offset > m_bytes.size() || length > m_bytes.size() - offset) {
            ByteReader bad({});
            bad.m_failed = true;
            return bad;
        }
        return ByteReader(m_bytes.subspan(offset, length));
    }

    uint8_t readUint8()
    {
        if (!has(1)) {
            fail();
            return 0;
        }
        return m_bytes[m_offset++];
    }
    uint16_t readUint16LE() { return static_cast<uint16_t>(readLE(2)); }
    uint32_t readUint32LE() { return static_cast<uint32_t>(readLE(4)); }
    int32_t readInt32LE() { return static_cast<int32_t>(readUint32LE()); }
    uint64_t readUint64LE() { return readLE(8); }

private:
    bool has(size_t n) const { return !m_failed && n <= m_bytes.size() - m_offset; }
    bool fail()
    {
        m_failed = true;
        return false;
    }
    uint64_t readLE(size_t n)
    {
        if (!has(n)) {
            fail();
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(m_bytes[m_offset + i]) << (8 * i);
        m_offset += n;
        return v;
    }

    std::span<const uint8_t> m_bytes;
    size_t m_offset = 0;
    bool m_failed = false;
};

// Unaligned little-endian loads and stores on raw memory (code operands).
inline uint16_t loadUint16LE(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t loadUint32LE(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t loadInt32LE(const uint8_t* p) { return static_cast<int32_t>(loadUint32LE(p)); }
inline float loadFloatLE(const uint8_t* p)
{
    uint32_t bits = loadUint32LE(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline void storeUint16LE(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void storeUint32LE(uint8_t* p, uint32_t v)
{
    // One store where the machine is little-endian (compilers do not merge
    // the byte stores of a loop like this one every time).
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, 4);
    } else {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

} // namespace quoril::base
